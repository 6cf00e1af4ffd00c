// What the main() of the in-process tests on a headless desktop (Sway, KWin,
// mutter) does the same way for each: the input route opened as the program
// opens it, before Qt and in the desktop's environment, or the offscreen
// platform where there is no desktop; then the application with the
// program's look.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QApplication;

namespace e2e {

struct DesktopEntry {
  // The desktop's client environment (DISPLAY, WAYLAND_DISPLAY, the bus).
  std::vector<std::pair<std::string, std::string>> environment;
  // XWayland under a portal announces a change of its pointer device at
  // each move of the portal's pointer, and Qt 6.4 leaks what it sets up for
  // each one (QXcbConnection::xi2SetupSlavePointerDevice), which the
  // sanitizer build reports. The forms take no pointer input from the
  // desktop in these tests, so Qt's XInput 2 can be left out.
  bool without_qt_xi2 = false;
};

// With a desktop: its environment set, the session choosing the route (as on
// a user's desktop) and Qt on XWayland; false, having said why, when the
// route does not open. Without one (null): Qt offscreen, so every test can
// skip. Call before the QApplication exists.
bool EnterDesktop(const DesktopEntry* desktop);

// The application as the program sets it up.
void SetUpAsTheProgram(QApplication& app);

}  // namespace e2e
