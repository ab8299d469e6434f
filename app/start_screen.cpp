// The start screen of --workspace: the folders of the workspace, each with its
// description, chosen with Up, Down and Return or by its digit, on the program's own
// 640 x 480 surface with its font, colours and frame.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start_up.h"
#include "app/workspace.h"
#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/session/animation.h"
#include "platform/system/console.h"
#include "screens/command_screens.h"
#include "screens/key_wait.h"

namespace {

constexpr int kWatchableDelay = 5;  // milliseconds a step: a Run that can be followed

// The list: a row per folder, a marker box before the highlighted one, as on the menu.
constexpr int kListTop = 130;
constexpr int kRowStep = 15;
constexpr int kRows = 17;
constexpr int kDigitX = 24;
constexpr int kBoxLeft = 40, kBoxRight = 53;
constexpr int kNameX = 64;
constexpr int kNameColumns = 22;
constexpr int kDescriptionX = 248;
constexpr int kDescriptionColumns = 47;
// The notes below the list (in its place when the list is empty).
constexpr int kNotesTop = kListTop + kRows * kRowStep + 20;
constexpr int kNotesBottom = 430;
constexpr int kNoteStep = 12;
constexpr int kNoteColumns = 74;

// A text cut to `columns` characters, what the font cannot draw as '?'.
std::string fitted(const std::string& text, std::size_t columns) {
  std::string out;
  for (const char character : text) {
    const unsigned char code = static_cast<unsigned char>(character);
    out.push_back(code >= 32 && code <= 126 ? character : '?');
  }
  if (out.size() > columns) out = out.substr(0, columns - 3) + "...";
  return out;
}

struct StartScreen {
  const std::vector<WorkspaceEntry>& entries;
  std::string folder;
  int chosen = 0;  // index of the highlighted folder
  int first = 0;   // index of the top row

  void drawHeading() {
    setgraphmode(state.graphMode);
    settextstyle(0, 0, 1);
    setcolor(kYellow);
    outtextxy(202, 40, "Zorvane");
    setcolor(kLightGreen);
    outtextxy(150, 65, "Choose the folder to start in:");
    setcolor(kLightGrey);
    outtextxy(40, 90, fitted(folder, 72).c_str());
    if (entries.empty()) return;  // no columns to head: the notes stand there
    heading(kNameX, "Folder");
    heading(kDescriptionX, "What it holds");
  }

  // A column's heading in red on a white strip, as "Commands" stands over the menu.
  static void heading(int x, const char* text) {
    setfillstyle(kSolidFill, kWhite);
    bar(x - 8, 108, x + static_cast<int>(std::string(text).size()) * 8 + 7, 122);
    setcolor(kLightRed);
    outtextxy(x, 111, text);
  }

  void drawRows() {
    // Inside the frame, which stays.
    setviewport(1, kListTop - 2, state.maxX - 2, kListTop + kRows * kRowStep + 12, 1);
    clearviewport();
    setFullViewport();
    for (int row = 0; row < kRows && first + row < static_cast<int>(entries.size()); ++row) {
      const int index = first + row;
      const int y = kListTop + row * kRowStep;
      if (index < 9) {
        setcolor(kLightRed);
        outtextxy(kDigitX, y, std::to_string(index + 1).c_str());
      }
      setcolor(kLightGreen);
      setfillstyle(index == chosen ? kSolidFill : kEmptyFill, index == chosen ? kWhite : kBlack);
      bar3d(kBoxLeft, y, kBoxRight, y + 8, 2, 1);
      setcolor(kYellow);
      outtextxy(kNameX, y, fitted(entries[index].name, kNameColumns).c_str());
      setcolor(kWhite);
      outtextxy(kDescriptionX, y, fitted(entries[index].description, kDescriptionColumns).c_str());
    }
    // A longer list scrolls: how much of it lies beyond the rows shown.
    const int count = static_cast<int>(entries.size());
    if (count > kRows) {
      const std::string more = std::to_string(first) + " more above, " +
                               std::to_string(count - first - kRows) + " more below";
      setcolor(kLightGrey);
      outtextxy(kNameX, kListTop + kRows * kRowStep + 4, more.c_str());
    }
  }

  // What the start had to say about the workspace, below the list in light red: the
  // folders it could not take and why, and a copy of the examples that failed.
  void drawNotes(const WorkspaceChoice& choice, int top) {
    std::vector<std::string> notes;
    for (const auto& [tried, reason] : choice.refused) notes.push_back(tried + " " + reason + ".");
    if (!choice.copyProblem.empty()) notes.push_back(choice.copyProblem + ".");
    int y = top;
    setcolor(kLightRed);
    for (const std::string& note : notes) {
      for (std::size_t at = 0; at < note.size() && y <= kNotesBottom; at += kNoteColumns) {
        outtextxy(kDigitX, y, fitted(note.substr(at, kNoteColumns), kNoteColumns).c_str());
        y += kNoteStep;
      }
    }
  }

  void status(const char* text) {
    showStatus(text);
    setFullViewport();
    settextjustify(0, 2);
  }

  void move(int step) {
    const int last = static_cast<int>(entries.size()) - 1;
    const int next = std::clamp(chosen + step, 0, last);
    if (next == chosen) return;
    chosen = next;
    if (chosen < first) first = chosen;
    if (chosen >= first + kRows) first = chosen - kRows + 1;
    drawRows();
  }

  // Up, Down, Return or a digit; Escape leaves the program as at any key wait.
  int choose() {
    for (;;) {
      const char key = readKey();
      if (key == kKeyEscape) endAtKeyWait();
      if (key == kKeyReturn) return chosen;
      if (key >= '1' && key <= '9' && key - '1' < static_cast<int>(entries.size())) {
        move(key - '1' - chosen);
        return chosen;
      }
      if (key != 0) continue;
      const int scan = static_cast<unsigned char>(readKey());
      if (scan == kScanUp) move(-1);
      if (scan == kScanDown) move(+1);
      if (scan == kScanPageUp) move(-kRows);
      if (scan == kScanPageDown) move(+kRows);
      if (scan == kScanHome) move(-chosen);
      if (scan == kScanEnd) move(static_cast<int>(entries.size()));
    }
  }
};

// The graphics mode for the start screen, as startUp opens it; false when there is no
// display, so that the program's own start reports it.
bool openGraphics() {
  int driver = DETECT;
  int mode = 0;
  detectgraph(driver, mode);
  if (graphresult() != grOk) return false;
  initgraph(driver, mode, "");
  if (graphresult() != grOk) return false;
  state.graphMode = static_cast<std::int16_t>(mode);
  state.maxColour = static_cast<std::int16_t>(getmaxcolor());
  state.maxX = static_cast<std::int16_t>(getmaxx());
  state.maxY = static_cast<std::int16_t>(getmaxy());
  return true;
}

}  // namespace

void startInWorkspace(const std::string& folder, CommandLine& cli) {
  const std::string examples = examplesFolder();
  const std::vector<WorkspaceEntry> entries = workspaceEntries(folder, examples);
  FolderOptions options;
  // The pace a Run will have unless the chosen folder says otherwise, shown meanwhile.
  setAnimationDelay(cli.delayGiven ? cli.window.delay : kWatchableDelay);
  if (openGraphics()) {
    StartScreen screen{entries, folder.empty() ? "No workspace could be made:" : folder};
    screen.drawHeading();
    screen.drawRows();
    screen.drawNotes(workspaceChoice(), entries.empty() ? kListTop : kNotesTop);
    if (entries.empty()) {
      screen.status(folder.empty() ? "No workspace: the reasons are above. Escape ends."
                                   : "No folder with an anninn1.dat here. Escape ends.");
      for (;;) {
        if (readKey() == kKeyEscape) endAtKeyWait();
      }
    }
    screen.status("Up, Down and Return, or a digit. Escape ends.");
    for (;;) {
      const WorkspaceEntry& entry = entries[static_cast<std::size_t>(screen.choose())];
      const std::string chosen = folder + "/" + entry.name;
      std::string error;
      if (!readFolderOptions(chosen, options, error)) {
        screen.status(fitted(entry.name + ": " + error, 78).c_str());
      } else if (::chdir(chosen.c_str()) != 0) {
        screen.status(fitted(entry.name + ": the folder cannot be entered", 78).c_str());
      } else {
        break;
      }
    }
  }
  // The folder's settings first: the command line's own, after them, have the last word.
  std::vector<std::pair<std::string, std::string>> settings = options.settings;
  settings.insert(settings.end(), cli.settings.begin(), cli.settings.end());
  cli.settings = settings;
  setStartUpSettings(cli.settings);
  if (!cli.delayGiven) cli.window.delay = options.delayGiven ? options.delay : kWatchableDelay;
}
