#include "app/pattern_editor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/console.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"
#include "screens/command_screens.h"
#include "screens/key_wait.h"

PatternEditing::PatternEditing(PatternList patterns) : patterns_(std::move(patterns)) {
  if (patterns_.empty()) patterns_.emplace_back();
}

void PatternEditing::remember() {
  undo_.push_back(Snapshot{patterns_, current_, row_, column_, changed_});
  changed_ = true;
}

void PatternEditing::move(int rows, int columns) {
  const int last = static_cast<int>(patterns_.size()) - 1;
  int row = row_ + rows, column = column_ + columns, current = current_;
  if (row < 0 || column < 0) {
    if (current == 0) return;
    --current;
  } else if (row > 7 || column > 7) {
    if (current == last) return;
    ++current;
  }
  current_ = current;
  row_ = (row + 8) % 8;
  column_ = (column + 8) % 8;
}

void PatternEditing::page(int pages) {
  const int last = static_cast<int>(patterns_.size()) - 1;
  const int target = current_ + pages * kPerPage;
  current_ = target < 0 ? 0 : target > last ? last : target;
}

void PatternEditing::toggle() {
  remember();
  bool& cell = patterns_[current_].on[row_][column_];
  cell = !cell;
}

void PatternEditing::insertEmpty() {
  remember();
  patterns_.insert(patterns_.begin() + current_ + 1, Pattern{});
  ++current_;
}

void PatternEditing::insertCopy() {
  remember();
  const Pattern copy = patterns_[current_];
  patterns_.insert(patterns_.begin() + current_ + 1, copy);
  ++current_;
}

void PatternEditing::remove() {
  remember();
  if (patterns_.size() == 1) {
    patterns_[0] = Pattern{};
    return;
  }
  patterns_.erase(patterns_.begin() + current_);
  if (current_ == static_cast<int>(patterns_.size())) --current_;
}

void PatternEditing::shift(int by) {
  const int target = current_ + by;
  if (target < 0 || target >= static_cast<int>(patterns_.size())) return;
  remember();
  std::swap(patterns_[current_], patterns_[target]);
  current_ = target;
}

void PatternEditing::invert() {
  remember();
  for (auto& cells : patterns_[current_].on) {
    for (bool& cell : cells) cell = !cell;
  }
}

void PatternEditing::clear() {
  remember();
  patterns_[current_] = Pattern{};
}

void PatternEditing::undo() {
  if (undo_.empty()) return;
  Snapshot& last = undo_.back();
  patterns_ = std::move(last.patterns);
  current_ = last.current;
  row_ = last.row;
  column_ = last.column;
  changed_ = last.changed;
  undo_.pop_back();
}

namespace {

constexpr int kCellSide = 16;
constexpr int kSlotWidth = 154, kSlotHeight = 168;

// The editor of the one running program: the end of the key input needs to find it.
std::string editedFile;
PatternEditing* editing = nullptr;
// What the status line says instead of the pattern's place until the next key, in its
// colour: the line ends of the file read, "Saved", a save that failed.
std::string notice;
int noticeColour = kYellow;
bool saveFailed = false;  // since the last save that succeeded

[[noreturn]] void leave(const char* message, int exitCode) {
  closegraph();
  if (message != nullptr) {
    writeText(message);
    writeLineEnd();
  }
  stopProgram(exitCode);
}

// The end of the key input (or the window closed): the editor leaves without saving, as
// N at the question would; lost changes make the exit code 1.
void endOfKeys() {
  if (editing != nullptr && editing->changed()) leave("Left without saving.", 1);
  leave(nullptr, 0);
}

// A new file beside the old one, then a rename over it: the file is never written partly.
// A failure leaves the file and the drawing as they were and says why.
bool save(PatternEditing& state) {
  ReplacedFile file;
  // A file put in the place of the one opened, and holding no patterns, stays; the status
  // line says why in the words of the rule ("it holds a PNG picture, not patterns").
  std::string reason = refusedOutput(editedFile, OutputKind::kPatterns);
  const std::string said = editedFile + ": not written: ", kept = "; it is left as it was";
  if (reason.size() > said.size() + kept.size()) {
    reason = reason.substr(said.size(), reason.size() - said.size() - kept.size());
  }
  if (!reason.empty() || !file.open(editedFile, reason) || !file.write(patternFileText(state.patterns()), reason) ||
      !file.commit(reason)) {
    notice = "Not saved (" + reason + "). S: save again   Esc: leave";
    noticeColour = kLightRed;
    saveFailed = true;
    std::fprintf(stderr, "%s: not saved (%s)\n", editedFile.c_str(), reason.c_str());
    return false;
  }
  notice = "Saved " + editedFile;
  noticeColour = kLightGreen;
  saveFailed = false;
  state.saved();
  return true;
}

void drawEditor(const PatternEditing& state, bool asking) {
  setgraphmode(getgraphmode());
  settextstyle(0, 0, 1);
  std::string status;
  if (asking) {
    setcolor(kLightRed);
    status = "Save changes? Y/N   (Esc: back to the editor)";
  } else if (!notice.empty()) {
    setcolor(noticeColour);
    status = notice;
  } else {
    setcolor(kYellow);
    status = editedFile + ": pattern " + std::to_string(state.current() + 1) + " of " +
             std::to_string(state.patterns().size()) + ", page " + std::to_string(state.page() + 1) +
             " of " + std::to_string(state.pageCount()) + (state.changed() ? ", changed" : "");
  }
  showStatus(status.c_str());

  settextjustify(0, 2);
  const int first = state.page() * PatternEditing::kPerPage;
  for (int slot = 0; slot < PatternEditing::kPerPage; ++slot) {
    const int index = first + slot;
    if (index >= static_cast<int>(state.patterns().size())) break;
    const int x = 16 + (slot % 4) * kSlotWidth, y = 24 + (slot / 4) * kSlotHeight;
    const bool current = index == state.current();
    setcolor(current ? kLightGreen : kYellow);
    outtextxy(x, y, ("Pattern " + std::to_string(index + 1)).c_str());
    drawPatternGrid(state.patterns()[index], x, y + 14, kCellSide);
    if (!current) continue;
    setlinestyle(0, 0, 3);
    setcolor(kLightGreen);
    rectangle(x - 3, y + 11, x + 8 * kCellSide + 3, y + 14 + 8 * kCellSide + 3);
    setcolor(kLightRed);
    const int cellX = x + state.column() * kCellSide, cellY = y + 14 + state.row() * kCellSide;
    rectangle(cellX, cellY, cellX + kCellSide, cellY + kCellSide);
    setlinestyle(0, 0, 1);
  }

  setcolor(kLightBlue);
  outtextxy(16, 372, "Arrows: move the cursor      Space: turn the cell on or off");
  outtextxy(16, 390, "N: new pattern   C: copy   D: delete   < >: move it earlier, later");
  outtextxy(16, 408, "I: invert   X: clear   PgUp PgDn: page   U: undo");
  outtextxy(16, 426, "S: save   Esc: leave");
}

// Y saves and leaves, N leaves, Escape goes back; other keys are ignored.
void askBeforeLeaving(PatternEditing& state) {
  drawEditor(state, true);
  for (;;) {
    const char key = readKey();
    if (key == 'y' || key == 'Y') {
      if (save(state)) leave(("Saved " + editedFile + ".").c_str(), 0);
      return;  // back to the drawing, with the reason on the status line
    }
    if (key == 'n' || key == 'N') leave("Left without saving.", saveFailed ? 1 : 0);
    if (key == kKeyEscape) return;
    if (key == 0) readKey();  // the second half of an extended key
  }
}

void extendedKey(PatternEditing& state, int scan) {
  switch (scan) {
    case kScanUp: state.move(-1, 0); break;
    case kScanDown: state.move(1, 0); break;
    case kScanLeft: state.move(0, -1); break;
    case kScanRight: state.move(0, 1); break;
    case kScanPageUp: state.page(-1); break;
    case kScanPageDown: state.page(1); break;
    default: break;
  }
}

}  // namespace

bool editablePatternFile(const std::string& file, std::string& reason) {
  // A file that is there but cannot be read would open as an empty drawing, and a save
  // would put that in its place.
  reason = refusedPatternSource(file, false);
  if (reason.empty() && ::access(file.c_str(), F_OK) == 0 && !readablePatternFile(file.c_str())) {
    reason = file + ": cannot be opened (" + fileProblem(errno) + ")";
  }
  if (!reason.empty()) reason += "; it is left as it was";
  return reason.empty();
}

void runPatternEditor(const std::string& file) {
  editedFile = file;
  PatternList patterns;
  if (readablePatternFile(file.c_str())) {
    const PatternsForPeople read = readPatternsForTool(file.c_str());
    patterns = read.patterns;
    if (patterns.empty()) {
      std::fprintf(stderr, "%s holds no patterns: the drawing starts with one empty pattern\n",
                   file.c_str());
    }
    if (!read.ends.allCrLf()) {
      notice = "Line ends other than CR LF read as lines; S saves them as CR LF";
      noticeColour = kLightRed;
    }
  }
  PatternEditing state(std::move(patterns));
  editing = &state;
  setEndOfInputHandler(endOfKeys);

  int driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  checkGraphics(static_cast<std::int16_t>(graphresult()));
  // The status line and its frame are laid out from these, as for the program's screens.
  ::state.maxColour = static_cast<std::int16_t>(getmaxcolor());
  ::state.maxX = static_cast<std::int16_t>(getmaxx());
  ::state.maxY = static_cast<std::int16_t>(getmaxy());
  for (;;) {
    drawEditor(state, false);
    const char key = readKey();
    notice.clear();
    switch (key) {
      case 0: extendedKey(state, static_cast<unsigned char>(readKey())); break;
      case ' ': state.toggle(); break;
      case 'n': case 'N': state.insertEmpty(); break;
      case 'c': case 'C': state.insertCopy(); break;
      case 'd': case 'D': state.remove(); break;
      case '<': state.shift(-1); break;
      case '>': state.shift(1); break;
      case 'i': case 'I': state.invert(); break;
      case 'x': case 'X': state.clear(); break;
      case 'u': case 'U': state.undo(); break;
      case 's': case 'S': save(state); break;
      case kKeyEscape:
        if (!state.changed()) leave(nullptr, 0);
        askBeforeLeaving(state);
        break;
      default: break;
    }
  }
}
