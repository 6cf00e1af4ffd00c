// main() of the in-process end-to-end tests on a headless Sway: the
// compositor, then the input route opened as the program opens it (before
// Qt, from DISPLAY and WAYLAND_DISPLAY), then the QApplication on XWayland
// with the program's look, then the tests. Without Sway the QApplication
// runs offscreen and every test skips. A binary built with
// E2E_SWAY_SECOND_OUTPUT="WIDTHxHEIGHT" gets a second output right of the
// first (1280x1024).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "desktop_main.h"
#include "platform/input_route.h"
#include "sway_in_process.h"

namespace {
const e2e::HeadlessSway* the_sway = nullptr;
std::string the_missing;
}  // namespace

const e2e::HeadlessSway* e2e::InProcessSway() {
  return the_sway;
}

const std::string& e2e::SwayMissing() {
  return the_missing;
}

int main(int argc, char** argv) {
  // Static, so that it outlives the input back end's own connections,
  // which close at exit.
  static std::optional<e2e::HeadlessSway> sway;
  the_missing = e2e::HeadlessSway::Missing();
  if (the_missing.empty()) {
    e2e::HeadlessSway::Options options;
#ifdef E2E_SWAY_SECOND_OUTPUT
    int width = 0, height = 0;
    if (std::sscanf(E2E_SWAY_SECOND_OUTPUT, "%dx%d", &width, &height) == 2) {
      options.outputs.push_back({width, height});
    }
#endif
    sway.emplace(options);
    the_sway = &*sway;
  }
  std::optional<e2e::DesktopEntry> desktop;
  if (the_sway != nullptr) desktop = e2e::DesktopEntry{.environment = sway->ClientEnvironment()};
  if (!e2e::EnterDesktop(desktop ? &*desktop : nullptr)) return 1;
  QApplication app(argc, argv);
  e2e::SetUpAsTheProgram(app);
  if (the_sway != nullptr) platform::StartInputRoute();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
