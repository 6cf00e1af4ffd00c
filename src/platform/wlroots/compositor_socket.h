// Finds and connects the Wayland compositor's socket the way Wayland clients
// do (WAYLAND_DISPLAY, relative to XDG_RUNTIME_DIR unless absolute), keeping
// the reason for the user when it cannot.
#pragma once

#include <string>

namespace platform::wlroots {

// The socket's path from the two variables' values (null when unset); empty,
// with a sentence in *error, when they do not name one.
std::string CompositorSocketPath(const char* wayland_display, const char* runtime_dir,
                                 std::string* error);

// A connected socket to this process's compositor, or -1 and a sentence for
// the user in *error.
int ConnectCompositorSocket(std::string* error);

}  // namespace platform::wlroots
