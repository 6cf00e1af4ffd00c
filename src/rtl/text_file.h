// Text files of lines for the program's commands: read line by line, or
// written whole and then put in place, with the OS error code and the user's
// message for every operation that fails. One back end per system
// (posix/text_file_posix.cpp, win32/text_file_win32.cpp) opens, moves the
// bytes and puts the written file in place.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/exception.h"

namespace rtl {

class LineReader;
class FileForReading;
class FileForWriting;

class EInOutError : public Exception {
 public:
  EInOutError(int error_code, QString message) : Exception(std::move(message)), code_(error_code) {}
  // The system's code of the failed operation: errno on Linux, GetLastError()
  // on Windows.
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// The message shown for a file operation that failed with the system's code
// `error`: "File not found", "Invalid filename" (no such directory on the
// path), "Too many open files", "File access denied", else "I/O error N".
// Linux says ENOENT both for a missing file and for a missing directory on
// its path; `directory_missing` tells them apart there. Windows has a code
// for each and ignores it.
QString InOutErrorMessage(int error, bool directory_missing = false);

// Thrown by TextFileReader::ReadLine for the line that would take the lines
// read past the reader's limit; the code is the system's for a file too
// large (EFBIG, ERROR_FILE_TOO_LARGE).
class ELimitPassed : public EInOutError {
 public:
  ELimitPassed();
};

// An existing regular file, or one a symbolic link leads to, opened for
// reading. Anything else is refused without being read, with the errors of
// InOutErrorMessage: a directory, a FIFO or pipe, a device or a socket as
// "File access denied", since reading one could wait for ever or never end.
class TextFileReader {
 public:
  // The lines read may take at most `limit` bytes of the file together,
  // line ends included.
  explicit TextFileReader(const QString& name, size_t limit = SIZE_MAX);
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // The next line without its end (see line_reader.h for the rules); empty
  // lines once the file has ended. Throws ELimitPassed past the limit.
  QByteArray ReadLine();
  void Close();

 private:
  std::unique_ptr<FileForReading> file_;
  std::unique_ptr<LineReader> lines_;
  std::string line_;
};

// Writes a file so that the previous one survives every failure where that
// keeps the file what it was: the lines go to a temporary file beside the
// target, which Close() flushes to disk and puts in place of the target in
// one step, with what the system keeps of the target's identity (Linux: its
// permissions, owner, group, ACL and extended attributes, which the
// temporary is given; Windows: ReplaceFileW, which keeps its attributes,
// ACL, creation time and streams). Where a replace would make it another
// file, or the system refuses it, the target is written in place: a file
// with more than one hard link, a symbolic link (Windows), rights or
// attributes the temporary cannot be given, a directory in which no file can
// be created. In place, no byte changes until Close() holds the room for all
// the lines, so a full disk leaves the file as it was (see
// in_place_rewrite.h). A target that is not a regular file (a FIFO, a pipe,
// a device) is written directly. A read-only file (no write permission bit,
// the read-only attribute) is refused, even for root or an administrator.
// A temporary never outlives a failed Close(), except where the system lost
// the target in a failed replace and the temporary holds the only whole copy.
class TextFileWriter {
 public:
  explicit TextFileWriter(const QString& name);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Writes the line followed by CR LF.
  void WriteLine(QByteArrayView line);
  void Close();

 private:
  std::unique_ptr<FileForWriting> file_;
  // Lines not yet handed to the file: a chunk's worth, or all of them where
  // the file takes its bytes only at Close().
  std::string pending_;
};

}  // namespace rtl
