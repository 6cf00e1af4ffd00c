// main() of the in-process end-to-end tests on a headless mutter: the
// desktop, then the input route opened as the program opens it (before Qt),
// then the QApplication on XWayland with the program's look, the portal's
// dialog answered, then the tests. Without mutter every test skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "desktop_main.h"
#include "mutter_in_process.h"
#include "platform/input_route.h"

namespace {
e2e::HeadlessMutter* the_mutter = nullptr;
std::string the_missing;

std::vector<std::string> Split(const char* text) {
  std::vector<std::string> parts;
  std::istringstream stream(text != nullptr ? text : "");
  for (std::string part; std::getline(stream, part, ',');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<e2e::MonitorRect> Layout(const char* text) {
  std::vector<e2e::MonitorRect> layout;
  for (const std::string& part : Split(text)) {
    e2e::MonitorRect monitor;
    char connector[32] = {};
    if (std::sscanf(part.c_str(), "%31[^:]:%d:%d", connector, &monitor.x, &monitor.y) == 3) {
      monitor.connector = connector;
      layout.push_back(monitor);
    }
  }
  return layout;
}
}  // namespace

e2e::HeadlessMutter* e2e::InProcessMutter() {
  return the_mutter;
}

const std::string& e2e::MutterMissing() {
  return the_missing;
}

int main(int argc, char** argv) {
  // Static, so that it outlives the input back end's own connections,
  // which close at exit.
  static std::optional<e2e::HeadlessMutter> mutter;
  the_missing = e2e::HeadlessMutter::Missing();
  if (the_missing.empty()) {
    e2e::HeadlessMutter::Options options;
    if (auto monitors = Split(std::getenv("E2E_MUTTER_MONITORS")); !monitors.empty()) {
      options.monitors = monitors;
    }
    mutter.emplace(options);
    the_mutter = &*mutter;
    if (auto layout = Layout(std::getenv("E2E_MUTTER_LAYOUT")); !layout.empty()) {
      mutter->ApplyLayout(layout);
    }
  }
  std::optional<e2e::DesktopEntry> desktop;
  if (the_mutter != nullptr) {
    desktop = e2e::DesktopEntry{.environment = mutter->ClientEnvironment(), .without_qt_xi2 = true};
  }
  if (!e2e::EnterDesktop(desktop ? &*desktop : nullptr)) return 1;
  QApplication app(argc, argv);
  e2e::SetUpAsTheProgram(app);
  if (the_mutter != nullptr) {
    e2e::ChildProcess answer = the_mutter->AnswerShareDialog();
    platform::StartInputRoute();
    const bool granted = QTest::qWaitFor(
        [&] { return platform::InputRouteReady(nullptr) || answer.WaitExit(e2e::Milliseconds(0)); },
        90000);
    std::string why;
    if (!granted || !platform::InputRouteReady(&why)) {
      QTest::qWait(2000);
      std::fprintf(stderr, "The desktop granted no pointer: %s\nThe answerer said:\n%s\n",
                   why.c_str(), answer.Output().c_str());
      return 1;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
