/*
 * Turns a planned sweep into text: command lines on standard output, or a folder with the pattern
 * files, the grid and the scripts that make the Runs. writeSweepPlan reads the pattern files
 * first, then has the folder checked or made, builds every text in memory and only then writes. A
 * failed write takes back what was written before it. Words meant for a shell go through
 * shellQuoted, while the folder's path is limited to plain characters because job script lines
 * also hold it bare.
 */
#include "app/sweep_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/sweep_grid.h"
#include "platform/system/file_operations.h"
#include "platform/system/run_files.h"
#include "platform/system/ways_out.h"

namespace {

// writeSweepPlan pairs names and contents by this order. run-one spells both names out in its cp
// line, so they must change together.
constexpr const char* kPatternFiles[] = {kTrainingSetFile, kTestSetFile};

// An empty word is not plain, which is why shellQuoted gives '' for it instead of nothing.
bool plainWord(std::string_view word, const char* others) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [others](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr(others, c) != nullptr;
  });
}

std::string commandLine(const std::string& program, const std::vector<std::string>& words) {
  std::string line = shellQuoted(program);
  for (const std::string& word : words) line.append(" ").append(shellQuoted(word));
  return line;
}

// run-one: its one argument a Run's number, checked before anything else; the Run made
// in a fresh folder beside run-N/ and renamed to it whole, so a Run done twice, or on
// another machine with the same program, leaves the same files.
std::string runOneScript(const SweepPlan& plan, const std::string& folder,
                         const std::vector<std::string>& names, const std::vector<SweepRun>& runs) {
  const std::string count = std::to_string(runs.size());
  // The script compares the argument's length with that of the count before its value, so a huge
  // number never reaches the shell's arithmetic: with 120 Runs, 1000 is refused for its four
  // digits. A leading 0 is refused too, so 007 cannot stand for Run 7.
  std::string text =
      "#!/bin/sh\n"
      "# Run N of the sweep planned in this folder (N from 1 to " + count + "), made in run-N/:\n"
      "# the Run's files, its output in run.log and its exit code in exit, all there when it\n"
      "# ends and replaced whole when it is made again. Its exit code is the Run's.\n"
      "set -u\n"
      "plan=" + shellQuoted(folder) + "\n"
      "program=" + shellQuoted(plan.program) + "\n"
      "runs=" + count + "\n"
      "case \"${1-}\" in\n"
      "  '' | *[!0-9]* | 0*) echo \"usage: $0 N, N a Run from 1 to $runs\" >&2; exit 2 ;;\n"
      "esac\n"
      "if [ ${#1} -gt ${#runs} ] || [ \"$1\" -gt \"$runs\" ] || [ $# -ne 1 ]; then\n"
      "  echo \"usage: $0 N, N a Run from 1 to $runs\" >&2; exit 2\n"
      "fi\n"
      "n=$1\n"
      "case $n in\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string words;
    for (const std::string& word : sweepRunWords(plan.settings, names, runs[i])) words.append(" ").append(shellQuoted(word));
    // Each branch replaces the script's own arguments with the Run's words, which "$@" later hands
    // to the program. The number was saved in n before, as the folder's name still needs it.
    text += "  " + std::to_string(i + 1) + ") set --" + words + " ;;\n";
  }
  // The work folder lies inside the plan, so the final mv is a rename and run-N appears whole. The
  // signal traps turn a signal into an exit, which lets the EXIT trap remove the work folder; that
  // trap is dropped once the folder has its final name. The exit code is written before the
  // rename, so a run-N put there by this script has its exit file.
  text +=
      "esac\n"
      "work=$(mktemp -d \"$plan/.run-$n.XXXXXX\") || exit 1\n"
      "trap 'rm -rf \"$work\"' EXIT\n"
      "trap 'exit 129' HUP\n"
      "trap 'exit 130' INT\n"
      "trap 'exit 143' TERM\n"
      "cp \"$plan/anninn1.dat\" \"$plan/anntest1.dat\" \"$work/\" || exit 1\n"
      "(cd \"$work\" && exec \"$program\" \"$@\" </dev/null >run.log 2>&1)\n"
      "code=$?\n"
      "echo \"$code\" >\"$work/exit\" || exit 1\n"
      "rm -rf \"$plan/run-$n\" && mv -T \"$work\" \"$plan/run-$n\" || exit 1\n"
      "trap - EXIT\n"
      "exit \"$code\"\n";
  return text;
}

std::string slurmScript(const std::string& folder, std::size_t runs) {
  // sbatch reads the #SBATCH lines itself, so quotes would not be taken off there as a shell does;
  // only the exec line is quoted. Array numbers start at 1, as run-one's do, and %A_%a gives each
  // task an output file of its own.
  return "#!/bin/sh\n"
         "# The sweep planned in this folder as a job array: sbatch " + folder + "/slurm.sbatch\n"
         "#SBATCH --job-name=zorvane-sweep\n"
         "#SBATCH --array=1-" + std::to_string(runs) + "\n"
         "#SBATCH --ntasks=1\n"
         "#SBATCH --output=" + folder + "/slurm-%A_%a.out\n"
         "exec " + shellQuoted(folder + "/run-one") + " \"$SLURM_ARRAY_TASK_ID\"\n";
}

std::string gridText(const std::vector<std::string>& names, const std::vector<SweepRun>& runs) {
  auto joined = [](const std::vector<std::string>& words) {
    std::string line;
    // The comma depends on the line being non-empty, so the first word must not be empty. Nothing
    // is quoted, so no word may hold a comma.
    for (const std::string& word : words) line += (line.empty() ? "" : ",") + word;
    return line + "\n";
  };
  std::string text = joined(names);
  for (const SweepRun& run : runs) text += joined(run.values);
  return text;
}

// The folder, new or empty, by its absolute path.
// The job script names it in lines no shell reads, so its path holds only plain
// characters.
bool makePlanFolder(const std::string& given, std::string& folder, bool& created, std::string& reason) {
  // `created` tells the later failures whether the folder is theirs to remove; one that was there
  // before is left standing.
  created = ::mkdir(given.c_str(), 0755) == 0;
  if (!created && errno != EEXIST) {
    reason = given + ": " + std::strerror(errno);
    return false;
  }
  // Given a null buffer, realpath allocates the result, which must be freed here.
  char* resolved = ::realpath(given.c_str(), nullptr);
  if (resolved == nullptr) {
    reason = given + ": " + std::strerror(errno);
    return false;
  }
  folder = resolved;
  std::free(resolved);
  // Unlike shellQuoted's list this one has no %, which sbatch would expand in the --output line.
  if (!plainWord(folder, "_-+=.,:/@")) {
    if (created) ::rmdir(folder.c_str());
    reason = folder + ": the folder's path may hold only letters, digits and _-+=.,:/@";
    return false;
  }
  struct stat status {};
  // lstat also counts a symbolic link that leads nowhere. A folder just made holds none of these
  // names, so this return has nothing to remove.
  for (const char* name : {"grid.csv", "commands", "run-one", "slurm.sbatch", kTrainingSetFile}) {
    if (::lstat((folder + "/" + name).c_str(), &status) == 0) {
      reason = given + " holds a plan already (" + name + "): give a new or empty folder";
      return false;
    }
  }
  return true;
}

// Each Run's command line, to be run in a folder of its own with copies of the pattern
// files.
std::string planCommands(const SweepPlan& plan, const std::vector<std::string>& names,
                         const std::vector<SweepRun>& runs) {
  std::string text;
  for (const SweepRun& run : runs) {
    // run-one passes the same words without --summary.
    text += commandLine(plan.program, sweepRunWords(plan.settings, names, run)) + " --summary\n";
  }
  return text;
}

int printPlan(const SweepPlan& plan, const std::vector<std::string>& names, const std::vector<SweepRun>& runs) {
  std::fputs(planCommands(plan, names, runs).c_str(), stdout);
  // Output is buffered, so a full disk may show only at the flush; without it the plan could be
  // cut short and still return 0.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: --sweep-plan: standard output cannot be written (%s)\n", plan.programName,
               std::strerror(errno));
  noteStandardOutputFailureTold();
  return 1;
}

}  // namespace

std::string shellQuoted(std::string_view word) {
  if (plainWord(word, "_-+=.,:/@%")) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes: close them, add an escaped quote, open
      // them again. So it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

int writeSweepPlan(const SweepPlan& plan, const std::vector<std::string>& names,
                   const std::vector<SweepRun>& runs) {
  if (plan.folder == "-") return printPlan(plan, names, runs);
  std::string folder, reason;
  std::vector<std::string> patterns;
  // Read before the folder is made, so a missing pattern file leaves no empty folder behind.
  for (const char* name : kPatternFiles) {
    std::string text;
    if (::access(name, R_OK) != 0 || !readWholeFile(name, text)) {
      std::fprintf(stderr, "%s: --sweep-plan: %s cannot be read (%s): the Runs need it\n", plan.programName,
                   name, std::strerror(errno));
      return 1;
    }
    patterns.push_back(text);
  }
  bool created = false;
  if (!makePlanFolder(plan.folder, folder, created, reason)) {
    std::fprintf(stderr, "%s: --sweep-plan: %s\n", plan.programName, reason.c_str());
    return 1;
  }
  const std::pair<std::string, std::string> files[] = {
      {kPatternFiles[0], patterns[0]},
      {kPatternFiles[1], patterns[1]},
      {"grid.csv", gridText(names, runs)},
      {"commands", planCommands(plan, names, runs)},
      {"run-one", runOneScript(plan, folder, names, runs)},
      {"slurm.sbatch", slurmScript(folder, runs.size())},
  };
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const std::string name = folder + "/" + files[i].first;
    // run-one must be executable, since slurm.sbatch starts it by exec.
    if (writeNewFile(name, files[i].second, files[i].first == "run-one" ? 0755 : 0644)) continue;
    // Nothing half made stays: a plan is there whole or not at all.
    std::fprintf(stderr, "%s: --sweep-plan: %s: %s\n", plan.programName, name.c_str(), std::strerror(errno));
    // Only the files before the failed one are removed, and the message comes first because unlink
    // could change errno.
    for (std::size_t made = 0; made < i; ++made) ::unlink((folder + "/" + files[made].first).c_str());
    if (created) ::rmdir(folder.c_str());
    return 1;
  }
  // The summary goes to standard error, as the failures do; with a folder, standard output stays
  // empty.
  std::fprintf(stderr,
               "%s: %zu Runs planned in %s: make each by %s/run-one N (N from 1 to %zu), or all by "
               "sbatch %s/slurm.sbatch; then %s --gather %s\n",
               plan.programName, runs.size(), folder.c_str(), folder.c_str(), runs.size(), folder.c_str(),
               plan.programName, folder.c_str());
  return 0;
}
