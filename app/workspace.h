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

// Makes `folder` (and its parents) when missing and copies every example folder of
// `examples` into a subfolder of the same name, file by file, where the file is missing:
// a file the user has is never replaced. False with the reason when the folder cannot be
// made; an example that cannot be copied is skipped.
bool prepareWorkspace(const std::string& folder, const std::string& examples, std::string& error);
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

// The whole start: the start screen over the prepared workspace, then the chosen folder
// made the current one and its options merged into `cli` (the command line's own --set
// after those of ARGS, so they win; --delay from the command line, else ARGS, else 5).
// Ends the program as Escape at a key wait does when the user leaves.
void startInWorkspace(const std::string& folder, CommandLine& cli);

// The hint of the window's error box when a Run finds no anninn1.dat: the folder, and the
// way to the examples. Installed by main through setEndMessageNote.
void noteMissingTrainingSet(int errorNumber, std::string& note);
