// The desktop going away under the running program (the X server ended):
// whichever of the program's connections notices first, the program says so
// in one line of its own and ends with status 1. Each back end (X11, Win32,
// recording) implements exactly this interface in one file.
#pragma once

namespace platform {

// From now on, a connection of this back end that breaks ends the program
// with status 1 after SayDesktopLost(). Call once the toolkit has opened its
// own connection: it may take over the process-wide hook that this sets.
void EndRunWhenDesktopLost();

// Says on standard error, once per process whoever calls it, that the
// connection to the desktop was lost and the run ended. Safe in an exit hook.
void SayDesktopLost();

}  // namespace platform
