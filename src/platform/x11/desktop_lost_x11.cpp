// X11 back end of the lost desktop: Xlib's I/O error handler, which every
// Xlib connection of the process calls when its server goes away.
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop_lost.h"
#include "platform/escaped_text.h"

namespace platform {
namespace {

// Xlib ends the process itself if the handler returns; _exit, not exit, as
// the handler may run inside exit() already (a display closed by a static
// destructor after the server has gone), where a second exit() is undefined.
int EndRun(Display*) {
  SayDesktopLost();
  std::fflush(stdout);
  _exit(1);
}

}  // namespace

void EndRunWhenDesktopLost() {
  XSetIOErrorHandler(EndRun);
}

void SayDesktopLost() {
  static std::atomic_flag said = ATOMIC_FLAG_INIT;
  if (said.test_and_set()) return;
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "clickchain: lost the connection to the X server on %s; the run ended.\n",
               display != nullptr && display[0] != '\0' ? EscapeControlBytes(display).c_str()
                                                        : "(no DISPLAY)");
}

}  // namespace platform
