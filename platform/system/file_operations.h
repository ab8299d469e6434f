// The operations on files that the tools, the sweep, the workspace and the editor share:
// a copy, a file replaced through a temporary one, a folder removed; and the system's
// reads and writes retried when a signal interrupts them, so that no caller spells it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// read(2), pread(2) and write(2), each retried while a signal interrupts it.
ssize_t readSome(int fd, void* into, std::size_t most);
ssize_t readSomeAt(int fd, void* into, std::size_t most, off_t at);
ssize_t writeSome(int fd, const void* bytes, std::size_t count);
// Every byte, however many writes it takes; false with errno set (ENOSPC when the system
// took nothing more).
bool writeAll(int fd, std::string_view bytes);
// close(2), where an interruption counts as closed: the descriptor is gone then, and
// closing it again could close another file's.
bool closeFile(int fd);

// `bytes` as the new file `name` with `mode` (less the umask), never over a file that is
// there; one cut short is removed. False with errno set.
bool writeNewFile(const std::string& name, std::string_view bytes, mode_t mode);
// A copy of `from` as the new file `to`, never over a file that is there. It is made under
// a passing name beside `to` and linked into place whole, so that a copy cut short never
// stands as `to`; where the file system links nothing, it is written in place. False with
// the reason ("NAME: why").
bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::string& reason);
// The folder and the files in it; what it holds besides files (a folder, as a rule) keeps
// it there. A link is removed, never what it points to. False when the folder stays.
bool removeFolder(const std::string& folder);

// The files the pattern tools write: made beside the old one under a temporary name and
// renamed over it only when all of it was written, so that a failure leaves the old file
// (or no file) as it was; the new file keeps the old one's mode (and owner where allowed),
// and the temporary file goes on every way out, SIGINT, SIGTERM and SIGHUP included.
// Used by --output, --fix-line-ends, --export, --report and the editor.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile() { discard(); }

  // False with the reason when no file can be made beside `name` (or `name` is a folder).
  bool open(const std::string& name, std::string& reason);
  bool write(std::string_view bytes, std::string& reason);
  // The temporary file, for a writer that opens files by their name; it may be rewritten.
  const std::string& temporaryName() const { return temporary_; }
  // Closes and renames it over the file; on failure the temporary file is removed.
  bool commit(std::string& reason);
  // commit, but only when the file is still the one that was read (the same inode, size
  // and modification time as `seen`); otherwise false with the reason, the file as it is.
  bool commitUnchanged(const struct stat& seen, std::string& reason);
  void discard();  // the temporary file removed, the old file untouched
  // The system's error number of the last failure (for the run-time error's number).
  int lastError() const { return error_; }

 private:
  std::string name_, temporary_;
  int fd_ = -1;
  unsigned mode_ = 0;
  long long owner_ = -1, group_ = -1;  // -1: a new file, made by whoever runs
  int error_ = 0;
  bool fail(int systemError, std::string& reason);
};

// A system error as the tools say it: "no such folder", "permission denied", ...
std::string fileProblem(int systemError);
// Whether `name` is a folder (an existing one).
bool isFolder(const std::string& name);
