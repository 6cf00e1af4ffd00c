// The real program read as a screen reader reads it, over AT-SPI: the main
// window's counters and a step's fields found by their accessible names, in
// English and, after a user's choice of Czech in the options window, in
// Czech. Runs under dbus-run-session, with the accessibility bus started here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "screen_layout.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;
using Values = std::map<std::string, std::string>;

// The Czech choice inside the options window.
constexpr int kCzechChoiceX = kOptionsLeft + 72 + 20, kCzechChoiceY = kOptionsTop + 48 + 16 + 8;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer.WatchMaps();
    program.emplace(server.Start({CLICKCHAIN_BINARY}, {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}));
    ASSERT_TRUE(observer.WaitForMaps(2)) << program->Output();
  }

  // What the controls of these names hold, read by a separate AT-SPI client.
  Values Read(const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"/usr/bin/python3", CLICKCHAIN_ACCESSIBLE_NAMES_READER, "read",
                                     std::to_string(program->pid()), "30"};
    argv.insert(argv.end(), names.begin(), names.end());
    e2e::ChildProcess reader = server.Start(argv);
    const std::optional<int> status = reader.WaitExit(60s);
    EXPECT_EQ(status, 0) << reader.Output();
    Values values;
    std::istringstream lines(reader.Output());
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
  }

  void ChooseCzech() {
    observer.Click(kSpecialOptionsX, kSpecialOptionsY);
    ASSERT_TRUE(observer.WaitForMaps(3)) << program->Output();
    observer.Click(kCzechChoiceX, kCzechChoiceY);
  }

  e2e::XvfbServer server;
  // Started before the program, on its display, as a desktop session does.
  e2e::ChildProcess bus =
      server.Start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
  e2e::XObserver observer{server.display()};
  std::optional<e2e::ChildProcess> program;
};

TEST_F(AccessibilityTest, CountersAndStepFieldsAreReadByNameInEnglishThenCzech) {
  observer.ReplaceText(SecondsField(3).x, SecondsField(3).y, "5");
  observer.ReplaceText(XField(3).x, XField(3).y, "123");
  observer.ReplaceText(YField(3).x, YField(3).y, "456");
  observer.Click(RightChoice(3).x, RightChoice(3).y);

  EXPECT_EQ(Read({"Total clicks", "Time elapsed", "Click 3 wait", "Click 3 X", "Click 3 Y",
                  "Click 3 Left", "Click 3 Right"}),
            (Values{{"Total clicks", "0"},
                    {"Time elapsed", "0"},
                    {"Click 3 wait", "5"},
                    {"Click 3 X", "123"},
                    {"Click 3 Y", "456"},
                    {"Click 3 Left", "unchecked"},
                    {"Click 3 Right", "checked"}}));

  ChooseCzech();
  // The reader waits for the names, which change with the next caption poll.
  EXPECT_EQ(Read({"Celkem kliků", "Uplynulo času", "Klik 3 čekání", "Klik 3 X", "Klik 3 Y",
                  "Klik 3 Levé", "Klik 3 Pravé"}),
            (Values{{"Celkem kliků", "0"},
                    {"Uplynulo času", "0"},
                    {"Klik 3 čekání", "5"},
                    {"Klik 3 X", "123"},
                    {"Klik 3 Y", "456"},
                    {"Klik 3 Levé", "unchecked"},
                    {"Klik 3 Pravé", "checked"}}));
}

// The caption poll writes every name twice a second, and the counters and
// the status line are written as a run goes; screen readers hear of a name
// or a value only when it changes: were each write of a name told, they
// would hear over 200 name changes a poll.
TEST_F(AccessibilityTest, ScreenReadersHearOfChangesOnly) {
  const auto count_events = [&](const std::string& type, const std::string& source) {
    return server.Start({"/usr/bin/python3", CLICKCHAIN_ACCESSIBLE_NAMES_READER, "events",
                         std::to_string(program->pid()), type, source, "1.5", "30"});
  };
  e2e::ChildProcess names = count_events("object:property-change:accessible-name", "");
  e2e::ChildProcess status = count_events("object:text-changed", "Status message");
  for (e2e::ChildProcess* listener : {&names, &status}) {
    ASSERT_TRUE(
        e2e::WaitUntil([&] { return listener->Output().find("quiet") != std::string::npos; }, 30s))
        << listener->Output();
  }

  // The status listener looks the source up by its English name: Czech
  // waits until it has heard.
  observer.Click(kStopX, kStopY);  // writes its message while no run goes
  ASSERT_EQ(status.WaitExit(60s), 0) << status.Output();
  EXPECT_EQ(Read({"Status message"}), (Values{{"Status message", "Clicks Stoped"}}));
  ChooseCzech();
  ASSERT_EQ(names.WaitExit(60s), 0) << names.Output();
  for (e2e::ChildProcess* listener : {&names, &status}) {
    EXPECT_THAT(listener->Output(), ::testing::HasSubstr("quiet 0\n")) << "heard while idle";
    EXPECT_THAT(listener->Output(), ::testing::Not(::testing::HasSubstr("then 0")))
        << "the Stop message or the switch to Czech was not heard";
  }
}

}  // namespace
