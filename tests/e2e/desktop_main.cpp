/*
 * Puts the desktop's variables into this process's environment, drops any CLICKCHAIN_INPUT and
 * opens the input route, all before the QApplication is built, because Qt reads QT_QPA_PLATFORM at
 * that moment; the look is applied to the finished application.
 */
#include "desktop_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/input.h"
#include "toolkit/see_through/look.h"

namespace e2e {

bool EnterDesktop(const DesktopEntry* desktop) {
  if (desktop == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
  }
  for (const auto& [name, value] : desktop->environment) setenv(name.c_str(), value.c_str(), 1);
  unsetenv("CLICKCHAIN_INPUT");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (desktop->without_qt_xi2) setenv("QT_XCB_NO_XI2", "1", 1);
  std::string error;
  if (!platform::OpenInput(&error)) {
    std::fprintf(stderr, "OpenInput: %s\n", error.c_str());
    return false;
  }
  return true;
}

void SetUpAsTheProgram(QApplication& app) {
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::ApplyLook(app);
}

}  // namespace e2e
