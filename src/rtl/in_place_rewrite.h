// Rewriting a regular file in place so that a full disk leaves it as it was:
// no byte of it changes until the room for the new contents is held.
#pragma once

#include <string_view>

namespace rtl {

// Makes the regular file open for writing on `fd` hold exactly `contents`.
// Returns 0, or the errno of the call that failed. A failure to find room
// (ENOSPC, EDQUOT, EFBIG) leaves the file as it was, byte for byte; a failure
// of the disk itself while the old bytes are overwritten can leave it part
// new. Where the file system copies on write (Btrfs), overwriting the old
// bytes takes fresh room that no reservation promises.
int RewriteInPlace(int fd, std::string_view contents);

}  // namespace rtl
