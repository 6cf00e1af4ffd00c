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

#include "desktop_main.h"
#include "kwin_in_process.h"
#include "platform/input_route.h"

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
    // A remembered grant is kept inside the session, never in the tester's
    // home.
    setenv("XDG_STATE_HOME", (kwin->runtime_dir() + "/state").c_str(), 1);
  }
  std::optional<e2e::DesktopEntry> desktop;
  if (the_kwin != nullptr) {
    desktop = e2e::DesktopEntry{.environment = kwin->ClientEnvironment(), .without_qt_xi2 = true};
  }
  if (!e2e::EnterDesktop(desktop ? &*desktop : nullptr)) return 1;
  QApplication app(argc, argv);
  e2e::SetUpAsTheProgram(app);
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
