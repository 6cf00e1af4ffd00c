// Clicks on a wlroots Wayland desktop: the forms run in this process on a
// headless Sway's XWayland, the session chooses the compositor's virtual
// pointer, and a native Wayland client covering the output records what
// reaches it through the compositor. The real program names its route on
// standard error.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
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

struct PlayedStep {
  int x, y;
  const char* button;
};
// Apart from each other and from the corners, both buttons, on the one
// output the recorder covers (1280x1024).
constexpr PlayedStep kSteps[] = {
    {200, 150, "left"},
    {1000, 800, "right"},
    {640, 400, "left"},
};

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
  e2e::WaylandRecorder recorder(*e2e::InProcessSway());
  ASSERT_EQ(recorder.width(), 1280);
  ASSERT_EQ(recorder.height(), 1024);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Events().size() >= 6; }, kHangMs + 3 * kStepMs))
      << "the recorder got " << recorder.Events().size() << " of 6 button events";
  Form1->Button2->Click();
  // Step 1 would come round again one step later.
  QTest::qWait(2 * kStepMs);

  std::vector<WaylandButtonEvent> expected;
  for (const PlayedStep& step : kSteps) {
    expected.push_back({.press = true, .button = step.button, .x = step.x, .y = step.y});
    expected.push_back({.press = false, .button = step.button, .x = step.x, .y = step.y});
  }
  std::vector<WaylandButtonEvent> events = recorder.Events();
  for (WaylandButtonEvent& event : events) event.received_us = event.event_time_ms = 0;
  EXPECT_EQ(events, expected);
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
