// The system's side of the text files (text_file.h): opening with the
// checks the readers and writers promise, moving the bytes, and putting a
// written file in place. One implementation per system, chosen by CMake:
// posix/text_file_posix.cpp, win32/text_file_win32.cpp.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <string_view>

namespace rtl {

// Throws the EInOutError of the system's code `error` with its message.
[[noreturn]] void ThrowInOutError(int error, bool directory_missing = false);

// The system's code for a file too large to be read (ELimitPassed).
int FileTooLargeError();

// A regular file open for reading.
class FileForReading {
 public:
  virtual ~FileForReading() = default;
  // Fills up to `size` bytes: how many, 0 at the end, or minus the system's
  // error code (LineReader's source).
  virtual std::ptrdiff_t Read(char* buffer, size_t size) = 0;
  // Closes the file; throws EInOutError if the system reports a failure.
  virtual void Close() = 0;
};

// Opens `name` or throws EInOutError; see TextFileReader for what is refused.
std::unique_ptr<FileForReading> OpenForReading(const QString& name);

// Where the written bytes go: a temporary that Close() puts in place, or
// the target itself. Destroyed before Close() got through, it closes the
// file and removes the temporary.
class FileForWriting {
 public:
  virtual ~FileForWriting() = default;
  // True where the bytes must all wait for Close(): the file is rewritten
  // in place there once their room is held, or replaced with a way back to
  // writing in place.
  virtual bool TakesAllAtClose() const = 0;
  // Writes all of `bytes` or throws EInOutError.
  virtual void Write(std::string_view bytes) = 0;
  // Writes `rest`, flushes the file to disk and puts it in place; throws
  // EInOutError.
  virtual void Close(std::string_view rest) = 0;
};

// Opens the file (or its temporary) that will become `name`, or throws
// EInOutError; see TextFileWriter for the choices.
std::unique_ptr<FileForWriting> OpenForWriting(const QString& name);

}  // namespace rtl
