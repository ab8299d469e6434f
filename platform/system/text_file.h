// TextFile: a text-file handle with its own fixed buffer (nothing is allocated while a
// Run runs). Every operation is checked: a failure stops the program through
// ioErrorStop, naming the operation and the file.
#pragma once

#include <cstddef>
#include <string_view>

class TextFile {
 public:
  static constexpr char kEndOfFileMark = 26;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { closeQuietly(); }

  void reset(const char* name);    // open for reading
  void rewrite(const char* name);  // create or truncate, for writing
  void rewriteStandardOutput();    // for writing, to where standard output goes
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const char* name() const { return name_; }

  // The next byte; at the physical end the mark 26, without moving.
  char readChar();
  // Past the next carriage return (and a line feed right after it); stops in front of a
  // byte 26 or at the end.
  void skipLine();
  // The byte readChar would give, without moving (26 at the end).
  char peekChar();
  // At the physical end of the file (a byte 26 in the file is not the end).
  bool atEnd();

  // The whole contents of an open regular file, read without moving the read position;
  // false (nothing to rely on) for any other kind of file, one longer than `capacity`, or a
  // failed read, which the ordinary reads then meet and report.
  bool copyContents(char* out, std::size_t capacity, std::size_t& length);

  void write(std::string_view text);
  void writeChar(char character);
  void writeLineEnd();  // carriage return, line feed

  // Writes out what the buffer holds; used by close and by the clean-up on every way out.
  void flush();
  // Flushes and closes without reporting errors: the last step of a stop.
  void closeQuietly();

 private:
  void openForWriting(int fd);  // fd < 0: the open failed, errno says why
  void fill();
  bool available();  // a byte is there to read (fills the buffer when it is used up)
  bool writeOut();   // the held bytes to the file; false on failure (they are dropped)
  void checkReadable();
  void checkWritable();
  void release();  // forgets the descriptor and leaves the registry of open files
  [[noreturn]] void fail(int errorNumber, const char* operation, const char* detail = "");
  // A weight dump (24 KB) goes to its file in one write: in the page every write is a call
  // out of the module, and a file that grows in steps is copied at each.
  static constexpr std::size_t kBufferSize = 32768;
  int fd_ = -1;
  bool writing_ = false;
  char name_[64] = {};
  char buffer_[kBufferSize];
  std::size_t start_ = 0, end_ = 0;  // reading: unread bytes; writing: end_ bytes held
  bool eof_ = false;
};

extern TextFile textFile1, textFile2, textFile3, textFile4, textFile5, textFile6;

// Flushes and closes every open text file (part of every way out).
void closeAllTextFiles();

// The run-time error number of a failed open or create, from the system's reason (an
// errno value); `otherwise` for a reason that has no number of its own.
int fileErrorNumber(int systemError, int otherwise);

// The files opened for writing since the start, each name once, in the order of their
// first opening (the first 16), for the report at the end of a batch run.
int writtenFileCount();
const char* writtenFileName(int index);
