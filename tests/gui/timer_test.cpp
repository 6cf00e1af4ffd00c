// Window timer semantics: unchanged writes do nothing, changes restart the
// countdown, 0 never ticks, long intervals are clamped instead of wrapping.
#include "toolkit/timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <chrono>
#include <memory>

#include "forms_fixture.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"

namespace {

using toolkit::TTimer;

class TimerTest : public ::testing::Test {
 protected:
  void TearDown() override { toolkit::ResetApplication(); }
  QObject owner;
  int ticks = 0;
  TTimer* MakeTimer(uint32_t interval, bool enabled = true) {
    auto* timer = new TTimer(&owner, "Timer1");
    timer->SetEnabled(enabled);
    timer->SetInterval(interval);
    timer->SetOnTimer([this] { ++ticks; });
    return timer;
  }
};

TEST_F(TimerTest, DefaultsToEnabledWithOneSecondButNeedsAHandlerToRun) {
  TTimer timer(&owner, "Timer1");
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(timer.Running());
  timer.SetOnTimer([] {});
  EXPECT_TRUE(timer.Running());
  EXPECT_EQ(timer.PlatformInterval(), 1000);
}

// The countdowns wait 300 ms between writes and allow half of that for the
// machine to be slow: a restart and a kept countdown stay 150 ms apart.
TEST_F(TimerTest, UnchangedWritesKeepTheCountdownAndChangesRestartIt) {
  TTimer* timer = MakeTimer(5000);
  QTest::qWait(300);
  timer->SetInterval(5000);
  timer->SetEnabled(true);
  EXPECT_LE(timer->RemainingMs(), 4700) << "an unchanged write restarted the countdown";

  timer->SetInterval(6000);
  EXPECT_GE(timer->RemainingMs(), 5850);
  QTest::qWait(300);
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Running());
  timer->SetEnabled(true);
  EXPECT_GE(timer->RemainingMs(), 5850) << "re-enabling must count from the start";
}

TEST_F(TimerTest, IntervalZeroNeverTicksEvenWhenEnabled) {
  TTimer* timer = MakeTimer(0);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_FALSE(timer->Running());
  QTest::qWait(30);
  EXPECT_EQ(ticks, 0);
  timer->SetInterval(1);
  ASSERT_SOON(ticks > 0);
}

TEST_F(TimerTest, IntervalsBeyondTheUnderlyingTimerAreClampedNotWrapped) {
  // Handed to QTimer unchanged, 2^31 turns negative (never fires) and 2^32-1
  // turns into -1; 2^32 would be 0 and fire continuously.
  for (uint32_t interval : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFC18u /* -1000 as unsigned */}) {
    TTimer* timer = MakeTimer(interval);
    EXPECT_EQ(timer->Interval(), interval);
    EXPECT_TRUE(timer->Running()) << interval;
    EXPECT_EQ(timer->PlatformInterval(), int(TTimer::kMaxPlatformInterval)) << interval;
  }
  TTimer* exact = MakeTimer(0x7FFFFFFFu);
  EXPECT_EQ(exact->PlatformInterval(), 0x7FFFFFFF);
  QTest::qWait(20);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, AFailingHandlerKeepsTheTimerTicking) {
  auto* timer = new TTimer(&owner, "Timer1");
  timer->SetInterval(1);
  timer->SetOnTimer([this] {
    ++ticks;
    throw std::runtime_error("tick failed");
  });
  ASSERT_SOON(ticks >= 20);
  EXPECT_TRUE(timer->Running());
  EXPECT_TRUE(toolkit::Application().Errors().BoxOpen());
}

}  // namespace

namespace {

TEST_F(TimerTest, AProgramStatePollerSleepsWhileNothingHappensAndRunsAtOnceWhenSomethingDoes) {
  auto* poller = new TTimer(&owner, "Timer3", toolkit::TPolls::ProgramState);
  poller->SetInterval(1);
  poller->SetOnTimer([this] { ++ticks; });
  auto* sampler = new TTimer(&owner, "Timer1", toolkit::TPolls::OutsideWorld);
  sampler->SetInterval(5);
  int samples = 0;
  sampler->SetOnTimer([&] { ++samples; });

  ASSERT_SOON(poller->Sleeping());
  const int asleep_at = ticks;
  // Samples of the outside world go on meanwhile, and are no activity.
  const int samples_at = samples;
  ASSERT_SOON(samples >= samples_at + 5);
  EXPECT_LE(ticks, asleep_at + 1) << "an idle program must not be woken every millisecond";

  // An ordinary handler (a button, a step timer) may change what it mirrors.
  QObject button;
  toolkit::Application().RunHandler(&button, [] {});
  // Asleep, it would never tick again: any tick at all shows the wake-up.
  ASSERT_SOON(ticks > asleep_at);
  ASSERT_SOON(poller->Sleeping());

  // So may any event, such as the user's click or key.
  const int before_event = ticks;
  QCoreApplication::postEvent(&button, new QEvent(QEvent::User));
  ASSERT_SOON(ticks > before_event);
  delete sampler;
}

TEST_F(TimerTest, APollerWhoseTickSetsOffAHandlerKeepsTicking) {
  QObject stop_button;
  auto* watcher = new TTimer(&owner, "Timer3", toolkit::TPolls::ProgramState);
  watcher->SetInterval(2);
  watcher->SetOnTimer([&] {
    ++ticks;
    toolkit::Application().RunHandler(&stop_button, [] {});
  });
  ASSERT_SOON(ticks >= 20);
  EXPECT_FALSE(watcher->Sleeping());
}

}  // namespace

namespace {

TEST_F(TimerTest, AnOutsideWorldSamplerSlowsDownAfterAQuietSecondAndSpeedsUpOnActivity) {
  auto* sampler = new TTimer(&owner, "Timer1", toolkit::TPolls::OutsideWorld);
  sampler->SetInterval(20);
  sampler->SetOnTimer([this] { ++ticks; });
  ASSERT_SOON(sampler->SlowedDown());
  EXPECT_EQ(sampler->PlatformInterval(), 100);
  EXPECT_EQ(sampler->Interval(), 20u);

  // The event wakes it as it is delivered: due now, at its own rate again.
  const int before = ticks;
  QObject target;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&target, &event);
  EXPECT_FALSE(sampler->SlowedDown());
  EXPECT_EQ(sampler->PlatformInterval(), 20);
  EXPECT_LE(sampler->RemainingMs(), 0);
  ASSERT_SOON(ticks > before);
}

}  // namespace

namespace {

// Holds the event loop up as a slow handler would.
void Busy(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST_F(TimerTest, ACountdownStartedInATickCountsFromThatTicksDueTimeUnlessAPeriodHasPassed) {
  auto* next = new TTimer(&owner, "Timer2");
  next->SetEnabled(false);
  next->SetInterval(30);
  next->SetOnTimer([] {});
  int left_on_time = -1, left_after_stall = -1;
  auto* first = new TTimer(&owner, "Timer1");
  first->SetInterval(20);
  first->SetOnTimer([&] {
    ++ticks;
    Busy(std::chrono::milliseconds(ticks == 1 ? 15 : 80));
    next->SetEnabled(true);
    (ticks == 1 ? left_on_time : left_after_stall) = next->RemainingMs();
    next->SetEnabled(false);
  });
  ASSERT_SOON(ticks >= 2);
  delete first;
  // 15 ms of the 30 had gone by in the handler of the tick that armed it.
  EXPECT_LE(left_on_time, 16);
  // Held up well beyond the whole period: no catch-up, a full countdown
  // (counting from the due time would leave nothing).
  EXPECT_GE(left_after_stall, 20);
}

}  // namespace
