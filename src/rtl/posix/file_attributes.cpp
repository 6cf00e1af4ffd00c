// Extended attributes carried over to a replacing file; see file_attributes.h.
#include "rtl/posix/file_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "rtl/posix/file_calls.h"

namespace rtl {
namespace {

// The access ACL as the kernel shows it among the extended attributes;
// setting it sets the ACL, and the mode's group bits to its mask.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Reads a list or a value of unknown size into `out` by asking for the size
// first; the size may change between the two calls, so a value that grew
// meanwhile is asked for again. Returns 0 or the errno.
template <typename Get>
int ReadGrowing(Get get, std::string& out) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    out.assign(size_t(size), '\0');
    if (size == 0) return 0;
    const ssize_t got = get(out.data(), out.size());
    if (got >= 0) {
      out.resize(size_t(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

}  // namespace

int CopyExtendedAttributes(const std::string& from, int to) {
  const char* path = from.c_str();
  std::string names;
  if (const int error = ReadGrowing(
          [&](char* list, size_t size) { return listxattr(path, list, size); }, names)) {
    return error == ENOTSUP ? 0 : error;
  }
  bool has_acl = false;
  std::string value, present;
  for (size_t at = 0; at < names.size(); at += strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    const int error = ReadGrowing(
        [&](char* buffer, size_t size) { return getxattr(path, name, buffer, size); }, value);
    if (error == ENODATA) continue;  // removed since the list was read
    if (error != 0) return error;
    if (std::string_view(name) == kAccessAcl) has_acl = true;
    // A value the new file was given already, such as the security label
    // the system gives every new file there, needs no right to set again.
    const bool same =
        ReadGrowing([&](char* buffer, size_t size) { return fgetxattr(to, name, buffer, size); },
                    present) == 0 &&
        present == value;
    if (same) continue;
    if (FileCalls::Current().fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
      return errno;
    }
  }
  if (!has_acl && fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  return 0;
}

}  // namespace rtl
