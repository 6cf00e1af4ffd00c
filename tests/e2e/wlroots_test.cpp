// Clicks on a wlroots Wayland desktop: the forms run in this process on a
// headless Sway's XWayland, the session chooses the compositor's virtual
// pointer, and a native Wayland client covering the output records what
// reaches it through the compositor. The real program names its route on
// standard error.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/input_route.h"
#include "sway_in_process.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"

namespace {

using e2e::Milliseconds;
using e2e::WaylandButtonEvent;

// Only a hang runs out of these.
constexpr int kHangMs = 10000;
constexpr int kWaitSeconds = 1;
constexpr int kClickDelayMs = 100;
constexpr int kStepMs = kWaitSeconds * 1000 + kClickDelayMs;

// The layout: HEADLESS-1 1280x1024 at (0, 0), HEADLESS-2 800x600 right of
// it (E2E_SWAY_SECOND_OUTPUT), a recorder fullscreen on each.
constexpr int kSecondOutputX = 1280;

struct PlayedStep {
  int x, y;  // on the X screen, which spans the output layout
  const char* button;
  int output;  // 0 or 1
};
// Apart from each other and from the corners, both buttons, both outputs:
// a move must land at the X screen's point across the whole layout.
constexpr PlayedStep kSteps[] = {
    {200, 150, "left", 0},
    {kSecondOutputX + 500, 300, "right", 1},
    {1000, 800, "left", 0},
};

// A button event and the output whose recorder got it.
struct Recorded {
  int output = 0;
  WaylandButtonEvent event;
  bool operator==(const Recorded&) const = default;
};
void PrintTo(const Recorded& recorded, std::ostream* out) {
  *out << recorded.event << " on output " << recorded.output + 1;
}

// Both recorders' events in the order they arrived.
std::vector<Recorded> Merged(const e2e::WaylandRecorder& first,
                             const e2e::WaylandRecorder& second) {
  std::vector<Recorded> merged;
  for (const WaylandButtonEvent& event : first.Events()) merged.push_back({0, event});
  for (const WaylandButtonEvent& event : second.Events()) merged.push_back({1, event});
  std::stable_sort(merged.begin(), merged.end(), [](const Recorded& a, const Recorded& b) {
    return a.event.received_us < b.event.received_us;
  });
  return merged;
}

class WlrootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::InProcessSway() == nullptr) GTEST_SKIP() << e2e::SwayMissing();
    std::string why;
    ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
    ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Wlroots)
        << platform::DescribeInputRoute();
  }
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    toolkit::ResetApplication();
  }
};

TEST_F(WlrootsTest, ThreeStepsPressTheirButtonsAtTheirPointsThroughTheCompositorAndStopEndsThem) {
  const e2e::HeadlessSway& sway = *e2e::InProcessSway();
  e2e::WaylandRecorder first(sway);
  sway.Command("focus output HEADLESS-2");
  e2e::WaylandRecorder second(sway);
  ASSERT_EQ(std::make_pair(first.width(), first.height()), std::make_pair(1280, 1024));
  ASSERT_EQ(std::make_pair(second.width(), second.height()), std::make_pair(800, 600));
  CreateForms();
  Form1->show();
  for (int n = 1; n <= 3; ++n) {
    const TForm2::Step& step = Form2->StepAt(n);
    const PlayedStep& played = kSteps[n - 1];
    step.Seconds->SetText(QString::number(kWaitSeconds));
    step.X->SetText(QString::number(played.x));
    step.Y->SetText(QString::number(played.y));
    (std::string(played.button) == "right" ? step.Right : step.Left)->SetChecked(true);
  }
  Form1->Edit4->SetText(QString::number(kClickDelayMs));

  Form1->Button1->Click();
  // Each press and its release: three steps, six events.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Merged(first, second).size() >= 6; }, kHangMs + 3 * kStepMs))
      << "the recorders got " << Merged(first, second).size() << " of 6 button events";
  Form1->Button2->Click();
  // Step 1 would come round again one step later.
  QTest::qWait(2 * kStepMs);

  std::vector<Recorded> expected;
  for (const PlayedStep& step : kSteps) {
    const int x = step.x - (step.output == 1 ? kSecondOutputX : 0);
    for (bool press : {true, false}) {
      expected.push_back(
          {step.output, {.press = press, .button = step.button, .x = x, .y = step.y}});
    }
  }
  std::vector<Recorded> recorded = Merged(first, second);
  for (Recorded& each : recorded) each.event.received_us = each.event.event_time_ms = 0;
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(Form1->Label10->Caption(), QStringLiteral("3"));
  EXPECT_FALSE(toolkit::Application().Errors().BoxOpen());
}

TEST_F(WlrootsTest, TheProgramNamesTheWlrootsRouteOnStandardError) {
  e2e::ChildProcess program =
      e2e::InProcessSway()->Start({CLICKCHAIN_BINARY}, {{"CLICKCHAIN_NO_GLOBAL_KEYS", "1"}});
  const bool said = QTest::qWaitFor(
      [&] {
        return program.Output().find(" route") != std::string::npos ||
               program.WaitExit(Milliseconds(0)).has_value();
      },
      kHangMs);
  const std::string output = program.Output();
  ASSERT_TRUE(said) << output;
  EXPECT_NE(output.find("clickchain: input goes through the wlroots route"), std::string::npos)
      << output;
}

}  // namespace
