// Rewriting a file in place; see in_place_rewrite.h.
#include "rtl/in_place_rewrite.h"

#include <algorithm>

namespace rtl {

int RewriteInPlace(RewritableFile& file, std::string_view contents) {
  int64_t old_size = 0;
  if (const int error = file.Size(old_size)) return error;
  const auto new_size = int64_t(contents.size());
  // With the room held, the writes below cannot run out of it.
  if (new_size > 0) {
    const int error = file.Reserve(new_size);
    // Without a reservation the growth is written first, where it changes no
    // old byte and can be taken back; overwriting blocks the file already
    // has takes no room.
    if (error != 0 && error != RewritableFile::kCannotReserve) return error;
  }
  if (new_size > old_size) {
    if (const int error = file.WriteAt(old_size, contents.substr(size_t(old_size)))) {
      // Whatever part of the growth got written goes again. The error the
      // user sees is the write's, whether or not this succeeds.
      file.Resize(old_size);
      return error;
    }
  }
  if (const int error = file.WriteAt(0, contents.substr(0, size_t(std::min(old_size, new_size))))) {
    return error;
  }
  // The old tail goes only once the new contents are all there.
  if (new_size < old_size) return file.Resize(new_size);
  return 0;
}

}  // namespace rtl
