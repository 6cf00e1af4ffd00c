// X11 back end of the descriptor room: POSIX's limit on open files
// (RLIMIT_NOFILE, `ulimit -n`), which every Linux desktop has.
#include <fcntl.h>
#include <sys/resource.h>

#include <string>

#include "platform/descriptor_room.h"

namespace platform {

namespace {

// Measured at start-up with a session's accessibility bus and a box open:
// 14 of the program's own (descriptors 3 to 16). Twice that leaves room for
// what a desktop adds: an input method's bus, a Wayland route's socket,
// Save's temporary file beside the old one.
constexpr rlim_t kOwnDescriptors = 32;

bool IsOpen(rlim_t fd) {
  return fcntl(int(fd), F_GETFD) != -1;
}

}  // namespace

bool EnoughDescriptors(std::string* problem) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  // A new descriptor takes the lowest free number below the limit; the ones
  // inherited open take numbers too. Counting stops at the first that
  // suffice, so a large limit costs a few dozen calls.
  rlim_t unused = 0, open = 0;
  for (rlim_t fd = 0; fd < limit.rlim_cur && unused < kOwnDescriptors; ++fd) {
    if (IsOpen(fd)) {
      ++open;
    } else {
      ++unused;
    }
  }
  if (unused >= kOwnDescriptors) return true;
  *problem = "too few file descriptors: the limit on open files (ulimit -n) is " +
             std::to_string(limit.rlim_cur) + " and " + std::to_string(open) +
             " are open already; clickchain needs a limit of at least " +
             std::to_string(open + kOwnDescriptors) + ".";
  return false;
}

}  // namespace platform
