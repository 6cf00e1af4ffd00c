// X11: Qt's xcb platform checks its connection after reading events and calls
// exit(1) when the server has gone; the exit hook finds the connection in
// error then. The application object still exists at that point, as exit()
// leaves the stack that holds it.
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/desktop_lost.h"
#include "toolkit/desktop/desktop_lost_report.h"
#include "toolkit/desktop/x11/qt_xcb.h"

namespace toolkit {
namespace {

void SayIfQtLostTheDesktop() {
  xcb_connection_t* connection = QtXcbConnection();
  if (connection == nullptr || xcb_connection_has_error(connection) == 0) return;
  platform::SayDesktopLost();
  // Nothing is left to tidy up, and the rest of exit() would close our own
  // connections to the gone server and tear down objects that still use it.
  std::fflush(stdout);
  _exit(1);
}

}  // namespace

void SayWhenQtLosesDesktop() {
  static const bool installed = std::atexit(SayIfQtLostTheDesktop) == 0;
  (void)installed;
}

}  // namespace toolkit
