// Room for the file descriptors the program opens itself: the X
// connections, the event loop's wake-ups, D-Bus, fonts, a box, a step file.
// Without it a library deep inside Qt fails after lines that blame
// something else. Each back end (X11, Win32, recording) implements exactly
// this interface in one file.
#pragma once

#include <string>

namespace platform {

// True when the limit on open descriptors leaves that room beside the ones
// already open; otherwise false and one sentence in *problem naming the
// limit and the limit the program needs. Call first, before anything opens.
bool EnoughDescriptors(std::string* problem);

}  // namespace platform
