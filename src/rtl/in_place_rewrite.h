// Rewriting a regular file in place so that a full disk leaves it as it was:
// no byte of it changes until the room for the new contents is held. The
// order of the steps is the same on every system; each back end gives the
// calls on its open file.
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl {

// A regular file open for writing, in the system's calls; each returns 0 or
// the system's error code.
class RewritableFile {
 public:
  // Reserve()'s answer where the file system cannot hold room ahead of the
  // writes.
  static constexpr int kCannotReserve = -1;

  virtual int Size(int64_t& size) = 0;
  // Holds the blocks of the first `size` bytes without changing the file's
  // size or bytes; a failed reservation changes neither.
  virtual int Reserve(int64_t size) = 0;
  virtual int WriteAt(int64_t offset, std::string_view bytes) = 0;
  // Cuts or extends the file to `size` bytes.
  virtual int Resize(int64_t size) = 0;

 protected:
  ~RewritableFile() = default;
};

// Makes `file` hold exactly `contents`. Returns 0, or the error code of the
// call that failed. A failure to find room (a full disk, a quota, a size
// limit) leaves the file as it was, byte for byte; a failure of the disk
// itself while the old bytes are overwritten can leave it part new. Where
// the file system copies on write (Btrfs), overwriting the old bytes takes
// fresh room that no reservation promises.
int RewriteInPlace(RewritableFile& file, std::string_view contents);

}  // namespace rtl
