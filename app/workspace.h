// The desktop's start (--workspace): a folder of the user's with a copy of every installed
// example, a start screen that chooses one of its folders, and the program started there.
// Used by main; nothing of it runs without --workspace.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CommandLine;

// A folder of the workspace that can be started in.
struct WorkspaceEntry {
  std::string name;         // the subfolder's name
  std::string description;  // the first line of its DESCRIPTION file, or empty
};

// The answer of `xdg-user-dir DOCUMENTS`, taken only when it is an absolute path of an
// existing folder (a trailing line end removed); empty otherwise.
std::string acceptedDocumentsAnswer(std::string_view answer);
// DOCUMENTS/Zorvane from xdg-user-dir (run without a shell), else HOME/Zorvane.
std::string defaultWorkspaceFolder();
// The installed examples, relative to the program's own folder; in a build tree the
// source's examples. Empty when there are none.
std::string examplesFolder();

// Makes `folder` (and its parents) when missing and copies the examples of `examples`
// into it (copyExamples). False with the reason when the folder cannot be made, is no
// folder, or cannot be written (read-only), or when the examples could not be copied.
bool prepareWorkspace(const std::string& folder, const std::string& examples, std::string& error);
// Copies every example folder of `examples` into a subfolder of the same name, file by
// file where the file is missing: a file the user has is never replaced. A new example
// folder is made whole under a passing name and then renamed into place, so that a copy
// cut short (a full disk) leaves nothing; the files keep the examples' modes. What was
// copied is remembered in the workspace's state file, so that an example the user has
// deleted (a folder or a file) is not copied again. False with the reason when a copy
// failed: the copying stops there.
bool copyExamples(const std::string& folder, const std::string& examples, std::string& error);

// The folders a menu start tries in turn, when the command line names none: Zorvane in
// the documents folder, in the home folder, in the user's data folder ($XDG_DATA_HOME, or
// ~/.local/share), and /tmp/zorvane-UID (made for the user alone, mode 0700).
std::vector<std::string> workspaceCandidates();

// What the start of --workspace found: the folder taken (empty when none could be made),
// the folders tried before it with the reason each was not, and why the examples could
// not all be copied (empty when they were). The start screen tells them.
struct WorkspaceChoice {
  std::string folder;
  std::vector<std::pair<std::string, std::string>> refused;  // folder, reason
  std::string copyProblem;
};
// The first of `candidates` that can be made and written, prepared with the examples.
WorkspaceChoice chooseWorkspace(const std::vector<std::string>& candidates,
                                const std::string& examples);
// The workspace of --workspace: FOLDER (made absolute) when the command line named one,
// else the first candidate that serves; every refusal is told on standard error as well.
// Kept for startInWorkspace; returns the folder taken, or empty.
std::string prepareTheWorkspaceFolder(const std::string& named);
const WorkspaceChoice& workspaceChoice();

// The subfolders that hold an anninn1.dat or are examples, by name; hidden ones left out.
std::vector<WorkspaceEntry> workspaceEntries(const std::string& folder,
                                             const std::string& examples);

// The options of a folder's ARGS file, as words split at blanks and line ends. Only
// --set NAME=VALUE and --delay MS may stand there; anything else is refused with a reason.
struct FolderOptions {
  std::vector<std::pair<std::string, std::string>> settings;
  bool delayGiven = false;
  int delay = 0;
};
bool readFolderOptions(const std::string& folder, FolderOptions& options, std::string& error);

// The whole start: the start screen over the prepared workspace (or, when none could be
// made, a screen that says so, with each folder and its reason), then the chosen folder
// made the current one and its options merged into `cli` (the command line's own --set
// after those of ARGS, so they win; --delay from the command line, else ARGS, else 5).
// Ends the program as Escape at a key wait does when the user leaves.
void startInWorkspace(const std::string& folder, CommandLine& cli);

// The hint of the window's error box when a Run finds no anninn1.dat: the folder, and the
// way to the examples. Installed by main through setEndMessageNote.
void noteMissingTrainingSet(int errorNumber, std::string& note);
