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

#include "platform/input.h"
#include "platform/input_route.h"
#include "sway_in_process.h"
#include "toolkit/see_through/look.h"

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
    for (const auto& [name, value] : sway->ClientEnvironment())
      setenv(name.c_str(), value.c_str(), 1);
    // The session chooses, as on a user's desktop.
    unsetenv("CLICKCHAIN_INPUT");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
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
  if (the_sway != nullptr) platform::StartInputRoute();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
