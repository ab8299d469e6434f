#include "platform/system/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/ways_out.h"

namespace {

// A system call again while a signal interrupts it before it did anything.
template <typename Call>
ssize_t retried(Call call) {
  ssize_t done;
  do {
    done = call();
  } while (done < 0 && errno == EINTR);
  return done;
}

// Closes a new file, which is removed when it was cut short or its close failed; errno
// says why.
bool keptWhole(int fd, const std::string& name, bool written) {
  const int writeError = errno;
  const bool closed = closeFile(fd);
  if (written && closed) return true;
  const int error = written ? errno : writeError;
  ::unlink(name.c_str());
  errno = error;
  return false;
}

// The bytes of `from`, from where it stands to its end, as the new file `name`.
bool copyInto(int from, const std::string& name, mode_t mode) {
  const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) return false;
  char block[65536];
  ssize_t got = 0;
  bool written = true;
  while (written && (got = readSome(from, block, sizeof block)) > 0) {
    written = writeAll(out, std::string_view(block, static_cast<std::size_t>(got)));
  }
  return keptWhole(out, name, written && got == 0);
}

// The temporary file of the tool that is writing, removed on every way out of the program
// (a run-time error stops it without unwinding).
char liveTemporary[4096] = {};

void removeLiveTemporary() {
  if (liveTemporary[0] != '\0') ::unlink(liveTemporary);
  liveTemporary[0] = '\0';
}

// A signal that ends the process removes the temporary file first, then ends it as the
// signal would have.
void removedThenDie(int signalNumber) {
  if (liveTemporary[0] != '\0') ::unlink(liveTemporary);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

// The clean-ups of the temporary files, set up before the first one is made.
void watchForEnds() {
  static bool registered = false;
  if (registered) return;
  registerCleanUp(removeLiveTemporary);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (::sigaction(signalNumber, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
      ::signal(signalNumber, removedThenDie);
    }
  }
  registered = true;
}

// mkstemp with the ending signals held until the name is kept, so that none comes
// between the file's making and its clean-up's knowing of it.
int makeLiveTemporary(std::string& pattern) {
  watchForEnds();
  sigset_t ending {}, before {};
  sigemptyset(&ending);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signalNumber);
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  const int fd = ::mkstemp(pattern.data());
  const int error = errno;
  if (fd >= 0 && pattern.size() < sizeof liveTemporary) {
    std::memcpy(liveTemporary, pattern.c_str(), pattern.size() + 1);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return fd;
}

unsigned modeForNewFile() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

ssize_t readSome(int fd, void* into, std::size_t most) {
  return retried([&] { return ::read(fd, into, most); });
}

ssize_t readSomeAt(int fd, void* into, std::size_t most, off_t at) {
  return retried([&] { return ::pread(fd, into, most, at); });
}

ssize_t writeSome(int fd, const void* bytes, std::size_t count) {
  return retried([&] { return ::write(fd, bytes, count); });
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = writeSome(fd, bytes.data(), bytes.size());
    if (put == 0) errno = ENOSPC;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR; }

bool writeNewFile(const std::string& name, std::string_view bytes, mode_t mode) {
  const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  return out >= 0 && keptWhole(out, name, writeAll(out, bytes));
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::string& reason) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    reason = from + ": " + std::strerror(errno);
    return false;
  }
  const std::size_t slash = to.rfind('/');
  const std::string passing = to.substr(0, slash + 1) + ".zorvane-copy-" + std::to_string(::getpid()) + "-" +
                              to.substr(slash + 1);
  ::unlink(passing.c_str());
  bool copied = copyInto(in, passing, mode);
  if (copied) {
    copied = ::link(passing.c_str(), to.c_str()) == 0;
    const int linkError = errno;
    ::unlink(passing.c_str());
    errno = linkError;
    if (!copied && linkError != EEXIST && ::lseek(in, 0, SEEK_SET) == 0) copied = copyInto(in, to, mode);
  }
  if (!copied) reason = to + ": " + std::strerror(errno);
  ::close(in);
  return copied;
}

bool removeFolder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
  }
  return ::rmdir(folder.c_str()) == 0;
}

std::string fileProblem(int systemError) {
  switch (systemError) {
    case ENOENT: return "no such folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case EACCES: case EPERM: return "permission denied";
    case EISDIR: return "it is a folder";
    case ENOSPC: return "no space left on the disk";
    case EDQUOT: return "over the disk quota";
    case EROFS: return "a read-only file system";
    case ENAMETOOLONG: return "the name is too long";
    case EXDEV: return "the temporary file is on another file system";
    default: {
      std::string text = std::strerror(systemError);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
      return text;
    }
  }
}

bool isFolder(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ReplacedFile::fail(int systemError, std::string& reason) {
  error_ = systemError;
  reason = fileProblem(systemError);
  discard();
  return false;
}

bool ReplacedFile::open(const std::string& name, std::string& reason) {
  discard();
  if (name.empty()) return fail(ENOENT, reason);
  if (isFolder(name)) return fail(EISDIR, reason);
  name_ = name;
  struct stat status {};
  const bool there = ::stat(name.c_str(), &status) == 0;
  mode_ = there ? (status.st_mode & 07777u) : modeForNewFile();
  owner_ = there ? static_cast<long long>(status.st_uid) : -1;
  group_ = there ? static_cast<long long>(status.st_gid) : -1;
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  fd_ = makeLiveTemporary(pattern);
  if (fd_ < 0) return fail(errno, reason);
  temporary_ = pattern;
  return true;
}

bool ReplacedFile::write(std::string_view bytes, std::string& reason) {
  return writeAll(fd_, bytes) || fail(errno, reason);
}

bool ReplacedFile::commitUnchanged(const struct stat& seen, std::string& reason) {
  struct stat now {};
  if (::stat(name_.c_str(), &now) != 0 || now.st_ino != seen.st_ino || now.st_dev != seen.st_dev ||
      now.st_size != seen.st_size || now.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec) {
    discard();
    reason = "it was changed while it was being rewritten";
    return false;
  }
  return commit(reason);
}

bool ReplacedFile::commit(std::string& reason) {
  if (fd_ < 0) return fail(EBADF, reason);
  // The old owner where the system allows it (root, or a group of one's own); the mode
  // after it, since a change of owner may clear the set-id bits.
  if (owner_ >= 0 && ::fchown(fd_, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
    (void)::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group_));
  }
  const bool written = ::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 && ::fsync(fd_) == 0;
  const int writeError = errno;
  const bool closed = closeFile(fd_);
  const int closeError = errno;
  fd_ = -1;
  if (!written || !closed) return fail(!written ? writeError : closeError, reason);
  if (::rename(temporary_.c_str(), name_.c_str()) != 0) return fail(errno, reason);
  temporary_.clear();
  liveTemporary[0] = '\0';
  return true;
}

void ReplacedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  liveTemporary[0] = '\0';
}
