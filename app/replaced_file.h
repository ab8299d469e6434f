// The files the pattern tools write: made beside the old one under a temporary name and
// renamed over it only when all of it was written, so that a failure leaves the old file
// (or no file) as it was; the new file keeps the old one's mode (and owner where allowed),
// and the temporary file goes on every way out, SIGINT, SIGTERM and SIGHUP included.
// Used by --output, --fix-line-ends, --export and the editor.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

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
