/*
 * Holds the files a command line names for writing against those it reads and against one another.
 * refusedDestination gathers both sets, passes each named output to refusedOutput together with
 * the inputs, then compares it with the outputs after it; the first refusal ends the search.
 */
#include "app/output_checks.h"

#include <vector>

#include "platform/system/file_rules.h"

namespace {

// The operands of a tool: the words after the program's name that are no option.
std::vector<std::string> operands(const CommandLine& cli) {
  std::vector<std::string> words;
  for (std::size_t i = 1; i < cli.arguments.size(); ++i) words.emplace_back(cli.arguments[i]);
  return words;
}

// What the command reads besides the Run's files, which the session's records may never
// replace anyway.
std::vector<std::string> inputs(const CommandLine& cli) {
  std::vector<std::string> read;
  if (!cli.tool.file.empty()) read.push_back(cli.tool.file);
  // The operands of --import are its inputs, and they replace the list instead of joining it.
  if (cli.tool.tool == PatternTool::kImport) read = operands(cli);
  if (!cli.learning.replayFile.empty()) {
    read.push_back(cli.learning.replayFile);
    read.push_back(cli.learning.replayFile + ".args");
  }
  return read;
}

}  // namespace

std::string refusedDestination(const CommandLine& cli) {
  const std::vector<std::string> read = inputs(cli);
  struct Named {
    // A reference, so the string must outlive the list: those of cli do, and the operands are kept
    // in a local for the same reason.
    const std::string& file;
    OutputKind kind;
  };
  std::vector<Named> written = {{cli.tool.output, OutputKind::kPatterns},
                                {cli.learning.reportFile, OutputKind::kReport},
                                {cli.learning.sweepPicture, OutputKind::kPng},
                                {cli.gifFile, OutputKind::kGif},
                                {cli.recordFile, OutputKind::kRecording}};
  const std::vector<std::string> pictures = operands(cli);
  // Only a lone operand is added as a picture to be written; with none or several the list stays
  // as it is.
  if (cli.tool.tool == PatternTool::kExport && pictures.size() == 1) {
    written.push_back({pictures[0], OutputKind::kPng});
  }
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::string& file = written[i].file;
    if (file.empty()) continue;
    std::string refused = refusedOutput(file, written[i].kind, read);
    if (!refused.empty()) return refused;
    // Starting after i compares each pair once.
    for (std::size_t j = i + 1; j < written.size(); ++j) {
      if (!written[j].file.empty() && sameFile(file, written[j].file)) {
        return file + ": not written: the command names it for two of its files; it is left as it was";
      }
    }
  }
  return "";
}
