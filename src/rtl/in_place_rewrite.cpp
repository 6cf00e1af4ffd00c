// Rewriting a file in place; see in_place_rewrite.h.
#include "rtl/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rtl/text_file.h"

namespace rtl {
namespace {

int WriteAt(int fd, off_t offset, std::string_view bytes) {
  if (lseek(fd, offset, SEEK_SET) < 0) return errno;
  while (!bytes.empty()) {
    const ssize_t wrote = FileCalls::Current().write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    bytes.remove_prefix(size_t(wrote));
  }
  return 0;
}

}  // namespace

int RewriteInPlace(int fd, std::string_view contents) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  const off_t old_size = st.st_size;
  const off_t new_size = off_t(contents.size());
  // Holds the blocks of the whole new contents without changing the file's
  // size or bytes (a failed reservation changes neither), so that the writes
  // below find their room. glibc's posix_fallocate would fake it on file
  // systems without fallocate by writing into the file.
  if (new_size > 0 && FileCalls::Current().fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size) != 0) {
    const int error = errno;
    // Without a reservation the growth is written first, where it changes no
    // old byte and can be taken back; overwriting blocks the file already
    // has takes no room.
    if (error != EOPNOTSUPP && error != ENOSYS) return error;
  }
  if (new_size > old_size) {
    if (const int error = WriteAt(fd, old_size, contents.substr(size_t(old_size)))) {
      // Whatever part of the growth got written goes again. The error the
      // user sees is the write's, whether or not this succeeds.
      [[maybe_unused]] const int taken_back = ftruncate(fd, old_size);
      return error;
    }
  }
  if (const int error = WriteAt(fd, 0, contents.substr(0, size_t(std::min(old_size, new_size))))) {
    return error;
  }
  // The old tail goes only once the new contents are all there.
  if (new_size < old_size && ftruncate(fd, new_size) != 0) return errno;
  return 0;
}

}  // namespace rtl
