// Text files of lines for the program's commands: read line by line, or
// written whole and then put in place, with the OS error code and the user's
// message for every operation that fails.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/exception.h"

namespace rtl {

class LineReader;

class EInOutError : public Exception {
 public:
  EInOutError(int error_code, QString message) : Exception(std::move(message)), code_(error_code) {}
  // The errno of the failed operation.
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// The message shown for a file operation that failed with `error`. Linux
// says ENOENT both for a missing file and for a missing directory on its
// path; `directory_missing` tells them apart.
QString InOutErrorMessage(int error, bool directory_missing = false);

// The system calls behind the text files, so that tests can make one of
// them fail where no real file system would fail on demand.
struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);

  static FileCalls& Current();
  static FileCalls System();
};

// Thrown by TextFileReader::ReadLine for the line that would take the lines
// read past the reader's limit; the code is EFBIG.
class ELimitPassed : public EInOutError {
 public:
  ELimitPassed();
};

// An existing regular file, or one a symbolic link leads to, opened for
// reading. Anything else is refused without being read, with the errors of
// InOutErrorMessage: a directory with EISDIR, a FIFO, a device or a socket
// with EACCES, since reading one could wait for ever or never end.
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
  int fd_ = -1;
  std::unique_ptr<LineReader> lines_;
  std::string line_;
};

// Writes a file so that the previous one survives every failure where that
// keeps the file what it was: the lines go to a temporary file beside the
// target, which Close() flushes to disk and renames over the target in one
// step, with the target's permissions, owner, group, ACL and extended
// attributes. Where a replace would make it another file, the target is
// written in place: a file with more than one hard link, an owner or group
// the temporary cannot be given (another user's file, unless the writer is
// root), extended attributes it cannot be given, a directory in which no
// file can be created. In place, no byte changes until Close() holds the
// room for all the lines, so a full disk leaves the file as it was (see
// in_place_rewrite.h). A symbolic link is written through to the file it
// names, which keeps its permissions and owner; a target that is not a
// regular file (a FIFO, a device) is written directly. A file without any
// write permission bit is read-only here even for root.
class TextFileWriter {
 public:
  explicit TextFileWriter(const QString& name);
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Writes the line followed by CR LF.
  void WriteLine(QByteArrayView line);
  void Close();

 private:
  // Closes the file and, unless Close() got through, removes the temporary.
  // A member, so that a constructor that throws cleans up too.
  struct Output {
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();
    int fd = -1;
    std::string temporary;  // empty when writing the target directly
  };

  // 0 once the temporary is open, else the errno of creating it.
  int CreateTemporary();
  // Gives the temporary the target's owner and group; false where the
  // system refuses.
  bool TakeOverOwner(const struct stat& target);
  void DiscardTemporary();
  void OpenInPlace();
  void Flush();

  std::string target_;
  Output out_;
  // A regular file written in place gets all its lines at Close(), once
  // their room is held; until then they wait in pending_.
  bool rewrite_at_close_ = false;
  std::string pending_;
};

}  // namespace rtl
