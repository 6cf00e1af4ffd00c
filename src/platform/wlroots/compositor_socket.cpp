/*
 * Turns the environment's WAYLAND_DISPLAY and XDG_RUNTIME_DIR into a socket path and connects to
 * it. ConnectCompositorSocket reads the variables and leaves the checks to CompositorSocketPath,
 * whose empty result means *error is already filled in. Both write through error unconditionally,
 * so it must not be null.
 */
#include "platform/wlroots/compositor_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/escaped_text.h"

namespace platform::wlroots {

namespace {

constexpr const char* kWhatToDo =
    "start clickchain from within the Wayland session, or set CLICKCHAIN_INPUT=x11 on an X11 "
    "session.";

}  // namespace

std::string CompositorSocketPath(const char* wayland_display, const char* runtime_dir,
                                 std::string* error) {
  if (wayland_display == nullptr || *wayland_display == '\0') {
    *error = std::string("The Wayland compositor cannot be reached: WAYLAND_DISPLAY is not set; ") +
             kWhatToDo;
    return "";
  }
  std::string path = wayland_display;
  if (path.front() != '/') {
    if (runtime_dir == nullptr || *runtime_dir == '\0') {
      *error = "The Wayland compositor's socket '" + EscapeControlBytes(path) +
               "' (WAYLAND_DISPLAY) cannot be found: XDG_RUNTIME_DIR is not set; " + kWhatToDo;
      return "";
    }
    // For example, wayland-1 with /run/user/1000 gives /run/user/1000/wayland-1. An absolute path
    // skips this and needs no runtime directory.
    path = std::string(runtime_dir) + "/" + path;
  }
  // Equal length is refused too, as the terminating zero needs a byte: a 108-byte sun_path holds
  // 107 characters.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    *error = "The Wayland compositor's socket path '" + EscapeControlBytes(path) +
             "' is too long for a socket; " + kWhatToDo;
    return "";
  }
  return path;
}

int ConnectCompositorSocket(std::string* error) {
  const std::string path =
      CompositorSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"), error);
  if (path.empty()) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = "No socket for the Wayland compositor: " + std::string(std::strerror(errno)) + ".";
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The length check above guarantees that the path fits with its terminator.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept before close, which may overwrite errno.
    const int cause = errno;
    close(fd);
    *error = "The Wayland compositor cannot be reached at '" + EscapeControlBytes(path) +
             "' (named by WAYLAND_DISPLAY): " + std::strerror(cause) + "; " + kWhatToDo;
    return -1;
  }
  // The caller owns the descriptor; CompositorLink::Open hands it to libwayland.
  return fd;
}

}  // namespace platform::wlroots
