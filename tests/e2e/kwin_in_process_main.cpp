// main() of the in-process end-to-end tests on a headless KWin: the desktop,
// then the input route opened as the program opens it (before Qt), then the
// QApplication on XWayland with the program's look, the session granted,
// then the tests. Without KWin every test skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "kwin_in_process.h"
#include "platform/input.h"
#include "platform/input_route.h"
#include "toolkit/see_through/look.h"

namespace {
e2e::HeadlessKWin* the_kwin = nullptr;
std::string the_missing;
}  // namespace

e2e::HeadlessKWin* e2e::InProcessKWin() {
  return the_kwin;
}

const std::string& e2e::KWinMissing() {
  return the_missing;
}

int main(int argc, char** argv) {
  // Static, so that it outlives the input back end's own connections,
  // which close at exit.
  static std::optional<e2e::HeadlessKWin> kwin;
  the_missing = e2e::HeadlessKWin::Missing();
  if (the_missing.empty()) {
    kwin.emplace(e2e::HeadlessKWin::Options{});
    the_kwin = &*kwin;
    for (const auto& [name, value] : kwin->ClientEnvironment()) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    // A remembered grant is kept inside the session, never in the tester's
    // home.
    setenv("XDG_STATE_HOME", (kwin->runtime_dir() + "/state").c_str(), 1);
    unsetenv("CLICKCHAIN_INPUT");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // As on mutter (mutter_in_process_main.cpp): XWayland announces a change
    // of its pointer device at each move of the portal's pointer and Qt 6.4
    // leaks what it sets up for each; the forms take no pointer input from
    // the desktop here.
    setenv("QT_XCB_NO_XI2", "1", 1);
    std::string error;
    if (!platform::OpenInput(&error)) {
      std::fprintf(stderr, "OpenInput: %s\n", error.c_str());
      return 1;
    }
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::ApplyLook(app);
  if (the_kwin != nullptr) {
    platform::StartInputRoute();
    std::string why;
    if (!QTest::qWaitFor([] { return platform::InputRouteReady(nullptr); }, 60000) &&
        !platform::InputRouteReady(&why)) {
      std::fprintf(stderr, "The desktop granted no pointer: %s\n%s\n", why.c_str(),
                   the_kwin->Log().c_str());
      return 1;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
