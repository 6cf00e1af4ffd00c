// Clicks on GNOME: the forms run in this process on a headless mutter's
// XWayland, the session chooses GNOME's RemoteDesktop portal, its dialog is
// answered with a click on Share, and a native Wayland client covering each
// monitor records what reaches it through the compositor. Each way of losing
// the portal's session during a run is its own ctest entry: a lost session
// cannot be had back in the same process.
#include <gtest/gtest.h>

#include <signal.h>

#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "mutter_in_process.h"
#include "platform/input_route.h"
#include "portal_loss_run.h"
#include "sway_harness.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"

namespace {

using e2e::Milliseconds;
using e2e::MonitorRect;
using e2e::WaylandButtonEvent;

// Only a hang runs out of these.
constexpr int kHangMs = 20000;
constexpr int kWaitSeconds = 1;
constexpr int kClickDelayMs = 100;
constexpr int kStepMs = kWaitSeconds * 1000 + kClickDelayMs;

struct PlayedStep {
  int x, y;  // on the X screen, which spans the monitors' layout
  const char* button;
  size_t monitor;
};

// A button event and the monitor whose recorder got it.
struct Recorded {
  size_t monitor = 0;
  WaylandButtonEvent event;
  bool operator==(const Recorded&) const = default;
};
void PrintTo(const Recorded& recorded, std::ostream* out) {
  *out << recorded.event << " on monitor " << recorded.monitor + 1;
}

class GnomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::InProcessMutter() == nullptr) GTEST_SKIP() << e2e::MutterMissing();
    std::string why;
    ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
    ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Portal)
        << platform::DescribeInputRoute();
    for (const MonitorRect& monitor : Mutter().monitors()) {
      recorders_.push_back(
          // mutter 43 names no output: each is found by its corner.
          std::make_unique<e2e::WaylandRecorder>(
              Mutter().ClientEnvironment(),
              std::to_string(monitor.x) + "," + std::to_string(monitor.y)));
    }
    CreateForms();
    Form1->show();
    Form1->Edit4->SetText(QString::number(kClickDelayMs));
  }
  void TearDown() override {
    if (Form1 != nullptr) DestroyForms();
    toolkit::ResetApplication();
  }

  static e2e::HeadlessMutter& Mutter() { return *e2e::InProcessMutter(); }

  void SetSteps(const std::vector<PlayedStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const TForm2::Step& step = Form2->StepAt(int(i) + 1);
      step.Seconds->SetText(QString::number(kWaitSeconds));
      step.X->SetText(QString::number(steps[i].x));
      step.Y->SetText(QString::number(steps[i].y));
      (std::string(steps[i].button) == "right" ? step.Right : step.Left)->SetChecked(true);
    }
  }

  // Every recorder's events in the order they arrived.
  std::vector<Recorded> Merged() const {
    std::vector<Recorded> merged;
    for (size_t i = 0; i < recorders_.size(); ++i) {
      for (const WaylandButtonEvent& event : recorders_[i]->Events()) merged.push_back({i, event});
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Recorded& a, const Recorded& b) {
      return a.event.received_us < b.event.received_us;
    });
    return merged;
  }

  std::vector<std::unique_ptr<e2e::WaylandRecorder>> recorders_;
};

// Two steps on each monitor, near opposite corners, the buttons alternating:
// a move must land at the X screen's point on every monitor of the layout.
TEST_F(GnomeTest, EveryStepPressesItsButtonAtItsPointOnEveryMonitor) {
  std::vector<PlayedStep> steps;
  for (size_t i = 0; i < Mutter().monitors().size(); ++i) {
    const MonitorRect& monitor = Mutter().monitors()[i];
    steps.push_back({monitor.x + 40, monitor.y + 30, steps.size() % 2 ? "right" : "left", i});
    steps.push_back({monitor.x + monitor.width - 50, monitor.y + monitor.height - 20,
                     steps.size() % 2 ? "right" : "left", i});
  }
  SetSteps(steps);
  Form1->Button1->Click();
  const size_t wanted = 2 * steps.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Merged().size() >= wanted; },
                              kHangMs + int(steps.size()) * kStepMs))
      << "the recorders got " << Merged().size() << " of " << wanted << " button events";
  Form1->Button2->Click();
  QTest::qWait(2 * kStepMs);

  std::vector<Recorded> expected;
  for (const PlayedStep& step : steps) {
    const MonitorRect& monitor = Mutter().monitors()[step.monitor];
    for (bool press : {true, false}) {
      expected.push_back({step.monitor,
                          {.press = press,
                           .button = step.button,
                           .x = step.x - monitor.x,
                           .y = step.y - monitor.y}});
    }
  }
  std::vector<Recorded> recorded = Merged();
  for (Recorded& each : recorded) each.event.received_us = each.event.event_time_ms = 0;
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(Form1->Label10->Caption(), QString::number(steps.size()));
  EXPECT_FALSE(toolkit::Application().Errors().BoxOpen());
}

// A run of one step on the first monitor, the session lost after its first
// press (portal_loss_run.h).
class GnomeLossTest : public GnomeTest {
 protected:
  void RunThenLose(const std::function<void()>& lose, const std::string& said) {
    const MonitorRect& monitor = Mutter().monitors().front();
    e2e::RunThenLose({.x = monitor.x + 100,
                      .y = monitor.y + 150,
                      .wait_seconds = kWaitSeconds,
                      .hang_ms = kHangMs,
                      .presses = [this] { return Merged().size(); }},
                     lose, said);
  }
};

TEST_F(GnomeLossTest, TheBackEndDies) {
  RunThenLose([] { kill(Mutter().back_end()->pid(), SIGKILL); },
              "(org.freedesktop.impl.portal.desktop.gnome) ended");
}

TEST_F(GnomeLossTest, TheFrontEndDies) {
  RunThenLose([] { kill(Mutter().front_end()->pid(), SIGKILL); },
              "(org.freedesktop.portal.Desktop) ended");
}

// mutter ends the session itself when its screen streams break, as when the
// user stops sharing: the portal says so with its session's Closed signal.
TEST_F(GnomeLossTest, TheDesktopClosesTheSession) {
  RunThenLose([] { kill(Mutter().session().pipewire().pid(), SIGKILL); }, "The desktop ended");
}

}  // namespace
