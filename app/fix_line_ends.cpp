/*
 * Rewrites pattern files in place with CR LF line ends, one after another. Each name is first
 * resolved to the file behind it, which is opened and tested for reasons to refuse; its bytes then
 * go block by block through a conversion into a replacement. The replacement is committed only
 * after the whole input was converted and written, and is discarded when nothing had to change. A
 * file that fails is reported with its reason, and the loop goes on to the next.
 */
#include "app/fix_line_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/pattern_files.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"

namespace {

std::string counted(long long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? " line end" : " line ends");
}

// The file a name stands for: a symbolic link's target (as `shown`, said in the report).
bool resolvedName(const std::string& name, std::string& target, std::string& shown, std::string& reason) {
  target = name;
  shown = name;
  struct stat status {};
  // A name that cannot be looked up passes as it is; opening it then gives the reason.
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
  // realpath allocates the result here, hence the free below. A link whose target is missing fails
  // with ENOENT.
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) {
    reason = "it is a link to " + std::string(errno == ENOENT ? "no file" : fileProblem(errno));
    return false;
  }
  target = resolved;
  std::free(resolved);
  shown = name + " (a link; its target " + target + " is rewritten)";
  return true;
}

// Why a plain file open as `in` may not be rewritten in place, or "".
std::string refusedInPlace(const std::string& name, int in, struct stat& status) {
  if (::fstat(in, &status) != 0) return fileProblem(errno);
  if (status.st_nlink > 1) {
    const auto others = status.st_nlink - 1;
    return "it has " + std::to_string(others) +
           (others == 1 ? " other name (a hard link), which would" : " other names (hard links), which would") +
           " keep the old bytes";
  }
  // Both tests are needed: access lets root write a file that has no write bit at all.
  if ((status.st_mode & 0222u) == 0 || ::access(name.c_str(), W_OK) != 0) return "it is read-only";
  PatternCharacters characters;
  if (!countPatternCharacters(in, characters)) return "it cannot be read (" + fileProblem(errno) + ")";
  if (!characters.patternFile()) return characters.refusal();
  // Back to the start after the count, since convertInto reads from the same descriptor.
  if (::lseek(in, 0, SEEK_SET) != 0) return fileProblem(errno);
  return "";
}

// The file converted into `out`; false with the reason.
bool convertInto(int in, ReplacedFile& out, CrLfConversion& conversion, std::string& reason) {
  std::string converted;
  char block[65536];
  for (;;) {
    const ssize_t got = readSome(in, block, sizeof block);
    if (got < 0) {
      reason = "it cannot be read (" + fileProblem(errno) + ")";
      return false;
    }
    converted.clear();
    if (got == 0) {
      // The end of input still goes through the write below, so whatever finish adds reaches the
      // file.
      conversion.finish(converted);
    } else {
      conversion.convert(std::string_view(block, static_cast<std::size_t>(got)), converted);
    }
    if (!out.write(converted, reason)) return false;
    if (got == 0) return true;
  }
}

// False with the reason when the file could not be fixed; it is then as it was.
bool fixLineEnds(const std::string& name, std::string& shown, std::string& said, std::string& reason) {
  std::string target;
  if (!resolvedName(name, target, shown, reason)) return false;
  const int in = openPlainFile(target, reason);
  if (in < 0) return false;
  struct stat seen {};
  // An empty reason means the file may be rewritten; the chain below stops at the first step that
  // fails.
  reason = refusedInPlace(target, in, seen);
  ReplacedFile out;
  CrLfConversion conversion;
  const bool fine = reason.empty() && out.open(target, reason) && convertInto(in, out, conversion, reason);
  ::close(in);
  if (!fine) return false;
  const LineEnds& changed = conversion.changed;
  // Known only once the whole file has been converted.
  if (changed.allCrLf()) {
    out.discard();
    said = "already CR LF, left as it was";
    return true;
  }
  if (!out.commitUnchanged(seen, reason)) return false;
  // With 3 LF and 1 CR this reads "3 LF line ends and 1 CR line end made CR LF".
  said = changed.carriageReturns == 0 ? counted(changed.lineFeeds, "LF")
         : changed.lineFeeds == 0     ? counted(changed.carriageReturns, "CR")
                                      : counted(changed.lineFeeds, "LF") + " and " +
                                        counted(changed.carriageReturns, "CR");
  said += " made CR LF";
  return true;
}

}  // namespace

// Returns 2 without files, 1 when at least one was not fixed, otherwise 0.
int runFixLineEnds(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fprintf(stderr, "--fix-line-ends needs the pattern files to fix\n");
    return 2;
  }
  int code = 0;
  for (const std::string& name : files) {
    std::string shown, said, reason;
    if (fixLineEnds(name, shown, said, reason)) {
      std::printf("%s: %s\n", shown.c_str(), said.c_str());
    } else {
      std::fprintf(stderr, "%s: not fixed: %s; the file is left as it was\n", shown.c_str(), reason.c_str());
      code = 1;
    }
  }
  return code;
}
