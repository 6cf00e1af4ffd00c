// The user's messages for Windows' error codes (GetLastError()); see
// text_file.h. The four named ones are the codes Windows gives for each
// case; every other code, a sharing conflict (32) or a full disk (112, 39)
// among them, is shown by its number.
#include "rtl/system_file.h"
#include "rtl/text_file.h"
#include "rtl/win32/file_calls.h"

namespace rtl {

QString InOutErrorMessage(int error, bool) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return QStringLiteral("File not found");
    case ERROR_PATH_NOT_FOUND:
      return QStringLiteral("Invalid filename");
    case ERROR_TOO_MANY_OPEN_FILES:
      return QStringLiteral("Too many open files");
    case ERROR_ACCESS_DENIED:
      return QStringLiteral("File access denied");
    default:
      return QStringLiteral("I/O error %1").arg(error);
  }
}

int FileTooLargeError() {
  return ERROR_FILE_TOO_LARGE;
}

}  // namespace rtl
