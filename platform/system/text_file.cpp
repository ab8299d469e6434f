// Text files on plain descriptors with the handle's own buffer: no stream library and
// nothing allocated. Every failure stops the program with a report that names what was
// being done, to which file and why.
#include "platform/system/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/system/file_operations.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

TextFile textFile1, textFile2, textFile3, textFile4, textFile5, textFile6;

namespace {

// Every open handle, so that any way out can flush and close them all.
constexpr int kMaxOpenFiles = 32;
// The first openFileCount entries are the open handles, in no fixed order.
TextFile* openFiles[kMaxOpenFiles];
int openFileCount = 0;

// When this returns false the handle is not listed and no closer would find it, so the caller must
// close its descriptor itself.
bool enlist(TextFile* file) {
  if (openFileCount == kMaxOpenFiles) return false;
  // Whatever way the program ends, what was written reaches the disk.
  setFileCloser(closeAllTextFiles);
  openFiles[openFileCount++] = file;
  return true;
}

void delist(TextFile* file) {
  for (int i = 0; i < openFileCount; ++i) {
    if (openFiles[i] == file) {
      // The last entry fills the gap, which keeps the list dense without moving the rest.
      openFiles[i] = openFiles[--openFileCount];
      return;
    }
  }
}

}  // namespace

// `otherwise` is the number for errors without one of their own: the read error when opening to
// read, the write error when opening to write.
int fileErrorNumber(int systemError, int otherwise) {
  switch (systemError) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kFileAccessDenied;
    default:
      return otherwise;
  }
}

// Callers have no path for going on afterwards and count on ioErrorStop not returning. The text is
// built in a static buffer, cut at 191 characters, as in "opening a.dat for reading (file not
// found)"; `detail` brings its own leading blank.
void TextFile::fail(int errorNumber, const char* operation, const char* detail) {
  static char location[192];
  std::snprintf(location, sizeof location, "%s %s%s (%s)", operation,
                name_[0] != '\0' ? name_ : "an unnamed file", detail,
                runtimeErrorName(errorNumber));
  ioErrorStop(errorNumber, location);
}

// Forgets the descriptor without closing it, so callers copy fd_ first. The name stays, for a
// failure reported afterwards.
void TextFile::release() {
  fd_ = -1;
  start_ = end_ = 0;
  eof_ = false;
  delist(this);
}

void TextFile::reset(const char* name) {
  // Before the name is replaced, so that a failure to write out the old file still names that one.
  if (isOpen()) close();
  std::snprintf(name_, sizeof name_, "%s", name);
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(fileErrorNumber(errno, kDiskReadError), "opening", " for reading");
  struct stat status {};
  // A folder opens for reading without an error; it is turned away here instead of at the first
  // read.
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    fail(kFileAccessDenied, "opening", " for reading");
  }
  if (!enlist(this)) {
    ::close(fd);
    fail(kTooManyOpenFiles, "opening", " for reading");
  }
  fd_ = fd;
  writing_ = false;
  start_ = end_ = 0;
  eof_ = false;
}

namespace {

constexpr int kMaxWrittenFiles = 16;
char writtenNames[kMaxWrittenFiles][64];
int writtenCount = 0;

// Keeps each name once, in the order of first writing, and closing a file does not remove it.
// Names after the sixteenth are not noted, though their files are written as usual.
void noteWritten(const char* name) {
  for (int i = 0; i < writtenCount; ++i) {
    if (std::strcmp(writtenNames[i], name) == 0) return;
  }
  if (writtenCount == kMaxWrittenFiles) return;
  std::snprintf(writtenNames[writtenCount++], sizeof writtenNames[0], "%s", name);
}

}  // namespace

int writtenFileCount() { return writtenCount; }
// `index` runs from 0 to writtenFileCount() - 1 and is not checked.
const char* writtenFileName(int index) { return writtenNames[index]; }

void TextFile::rewrite(const char* name) {
  if (isOpen()) close();
  std::snprintf(name_, sizeof name_, "%s", name);
  // O_TRUNC empties an existing file at once, before anything is written to it.
  openForWriting(::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

void TextFile::rewriteStandardOutput() {
  if (isOpen()) close();
  std::snprintf(name_, sizeof name_, "%s", "standard output");
  // A copy of the descriptor, so that closing the file leaves standard output open.
  openForWriting(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
}

void TextFile::openForWriting(int fd) {
  // errno still belongs to the call that made `fd`, so nothing that could change it may come
  // before this line.
  if (fd < 0) fail(fileErrorNumber(errno, kDiskWriteError), "opening", " for writing");
  if (!enlist(this)) {
    ::close(fd);
    fail(kTooManyOpenFiles, "opening", " for writing");
  }
  fd_ = fd;
  writing_ = true;
  start_ = end_ = 0;
  eof_ = false;
  noteWritten(name_);
}

void TextFile::close() {
  if (!isOpen()) fail(kFileNotOpen, "closing");
  // The order matters: the buffer goes out while the descriptor is open, and the handle is
  // released before any failure is reported, so that closing all files on the way out does not
  // meet it again. A failed write is reported ahead of a failed close.
  const bool written = !writing_ || writeOut();
  const bool wasWriting = writing_;
  const int fd = fd_;
  release();
  const bool closed = closeFile(fd);
  if (!written) fail(kDiskWriteError, "writing");
  // A file that was only read has nothing to lose when its close fails.
  if (!closed && wasWriting) fail(kDiskWriteError, "closing");
}

// Drops every failure instead of calling fail, since closeAllTextFiles uses it while the program
// is already ending.
void TextFile::closeQuietly() {
  if (!isOpen()) return;
  if (writing_) writeOut();
  const int fd = fd_;
  release();
  ::close(fd);
}

// ---------------------------------------------------------------------------------------
// Reading

void TextFile::checkReadable() {
  if (!isOpen()) fail(kFileNotOpen, "reading");
  if (writing_) fail(kFileNotOpenForInput, "reading");
}

void TextFile::fill() {
  // Once a read brought nothing, the end stays the end; the descriptor is not asked again until
  // the file is reopened.
  if (eof_) return;
  const ssize_t got = readSome(fd_, buffer_, kBufferSize);
  if (got < 0) fail(kDiskReadError, "reading");
  start_ = 0;
  end_ = static_cast<std::size_t>(got);
  eof_ = got == 0;
}

// Refills only when every byte is used up, because fill overwrites the buffer from its start.
bool TextFile::available() {
  if (start_ == end_) fill();
  return start_ < end_;
}

char TextFile::readChar() {
  checkReadable();
  // The same character may also stand in the file as a byte; atEnd tells the two apart, as it
  // looks only for bytes left.
  if (!available()) return kEndOfFileMark;
  return buffer_[start_++];
}

char TextFile::peekChar() {
  checkReadable();
  if (!available()) return kEndOfFileMark;
  return buffer_[start_];
}

bool TextFile::atEnd() {
  checkReadable();
  return !available();
}

void TextFile::skipLine() {
  checkReadable();
  while (available()) {
    const char byte = buffer_[start_];
    if (byte == kEndOfFileMark) return;  // an old end-of-file mark stays for the next read
    ++start_;
    if (byte == '\r') {
      // Asking available() again may refill the buffer, so a CR LF split between two reads is
      // still taken as one line end.
      if (available() && buffer_[start_] == '\n') ++start_;
      return;
    }
  }
}

bool TextFile::copyContents(char* out, std::size_t capacity, std::size_t& length) {
  checkReadable();
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > capacity) return false;
  length = 0;
  for (;;) {
    // One byte more than the file should hold: a file that grew is not taken.
    const std::size_t want = length < capacity ? capacity - length : 1;
    char extra;
    char* into = length < capacity ? out + length : &extra;
    const ssize_t got = readSomeAt(fd_, into, want, static_cast<off_t>(length));
    if (got < 0 || (got > 0 && length == capacity)) return false;
    if (got == 0) return true;
    length += static_cast<std::size_t>(got);
  }
}

// ---------------------------------------------------------------------------------------
// Writing

void TextFile::checkWritable() {
  if (!isOpen()) fail(kFileNotOpen, "writing");
  if (!writing_) fail(kFileNotOpenForOutput, "writing");
}

bool TextFile::writeOut() {
  const bool written = writeAll(fd_, std::string_view(buffer_, end_));
  // Emptied after a failure too, so that a later close does not send the same bytes again.
  end_ = 0;
  return written;
}

void TextFile::write(std::string_view text) {
  checkWritable();
  while (!text.empty()) {
    // Flushed only when more text needs the room: a buffer filled exactly waits for the next
    // write, flush or close, and a text longer than the buffer passes through in parts.
    if (end_ == kBufferSize) flush();
    const std::size_t room = kBufferSize - end_;
    const std::size_t part = text.size() < room ? text.size() : room;
    std::memcpy(buffer_ + end_, text.data(), part);
    end_ += part;
    text.remove_prefix(part);
  }
}

void TextFile::writeChar(char character) { write(std::string_view(&character, 1)); }

// Written with the carriage return because skipLine ends a line there and runs past a line feed
// alone.
void TextFile::writeLineEnd() { write("\r\n"); }

void TextFile::flush() {
  // Does nothing on a closed handle or one being read, where write would stop the program.
  if (isOpen() && writing_ && !writeOut()) fail(kDiskWriteError, "writing");
}

// Ends because closeQuietly takes each open handle off the list; a listed handle that was not open
// would keep the loop running for ever.
void closeAllTextFiles() {
  while (openFileCount > 0) openFiles[openFileCount - 1]->closeQuietly();
}
