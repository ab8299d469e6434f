/*
 * Rewrites the named files with CR LF line ends, going on to the next when one fails. Each file is
 * read block by block through one converter into a ReplacedFile, which is committed after the
 * whole input has been converted and written. A file whose line ends are all CR LF is left alone.
 */
#include "app/fix_line_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/pattern_files.h"
#include "app/replaced_file.h"

namespace {

std::string counted(long long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? " line end" : " line ends");
}

// False with the reason when the file could not be fixed; it is then as it was.
bool fixLineEnds(const std::string& name, std::string& said, std::string& reason) {
  if (isFolder(name)) {
    reason = fileProblem(EISDIR);
    return false;
  }
  const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    reason = errno == ENOENT ? "no such file" : fileProblem(errno);
    return false;
  }
  struct stat status {};
  // Asked of the open descriptor, so the answer is about the very file that will be read.
  if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(in);
    reason = "not a plain file";
    return false;
  }
  ReplacedFile out;
  bool fine = out.open(name, reason);
  // Lives across the blocks, since a CR may end one block and its LF begin the next.
  CrLfConversion conversion;
  std::string converted;
  char block[65536];
  while (fine) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = "it cannot be read (" + fileProblem(errno) + ")";
      fine = false;
      break;
    }
    converted.clear();
    // At the end of the file, finish may still add text, so it is written before the loop is left.
    if (got == 0) {
      conversion.finish(converted);
    } else {
      conversion.convert(std::string_view(block, static_cast<std::size_t>(got)), converted);
    }
    fine = out.write(converted, reason);
    if (got == 0) break;
  }
  ::close(in);
  if (!fine) return false;
  const LineEnds& changed = conversion.changed;
  if (changed.allCrLf()) {
    out.discard();
    said = "already CR LF, left as it was";
    return true;
  }
  if (!out.commit(reason)) return false;
  // With 3 LF and 1 CR this says "3 LF line ends and 1 CR line end made CR LF".
  said = changed.carriageReturns == 0 ? counted(changed.lineFeeds, "LF")
         : changed.lineFeeds == 0     ? counted(changed.carriageReturns, "CR")
                                      : counted(changed.lineFeeds, "LF") + " and " +
                                        counted(changed.carriageReturns, "CR");
  said += " made CR LF";
  return true;
}

}  // namespace

int runFixLineEnds(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fprintf(stderr, "--fix-line-ends needs the pattern files to fix\n");
    return 2;
  }
  int code = 0;
  for (const std::string& name : files) {
    std::string said, reason;
    if (fixLineEnds(name, said, reason)) {
      std::printf("%s: %s\n", name.c_str(), said.c_str());
    } else {
      std::fprintf(stderr, "%s: not fixed: %s; the file is left as it was\n", name.c_str(), reason.c_str());
      // Stays 1 even when later files succeed.
      code = 1;
    }
  }
  return code;
}
