// The system calls behind the text files on Linux, so that tests can make
// one of them fail where no real file system would fail on demand.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace rtl {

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

}  // namespace rtl
