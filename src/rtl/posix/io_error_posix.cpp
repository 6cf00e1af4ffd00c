// The user's messages for Linux's error codes; see text_file.h.
#include <cerrno>

#include "rtl/system_file.h"
#include "rtl/text_file.h"

namespace rtl {

QString InOutErrorMessage(int error, bool directory_missing) {
  switch (error) {
    // ENOENT comes back alike for a missing file and a missing directory on its path, so only the
    // caller's flag tells them apart.
    case ENOENT:
      return directory_missing ? QStringLiteral("Invalid filename")
                               : QStringLiteral("File not found");
    case ENOTDIR:
      return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return QStringLiteral("File access denied");
    default:
      return QStringLiteral("I/O error %1").arg(error);
  }
}

// InOutErrorMessage has no case of its own for EFBIG, so there it reads "I/O error 27".
int FileTooLargeError() {
  return EFBIG;
}

}  // namespace rtl
