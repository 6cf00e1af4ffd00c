// Window timer semantics: unchanged writes do nothing, changes restart the
// countdown, 0 never ticks, long intervals are clamped instead of wrapping.
#include "toolkit/timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>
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

// A clock that stands still unless the test moves it: the tick comes when
// the test says it does, however busy the machine.
class StillClock : public toolkit::TimerClock {
 public:
  TTimer::Clock::time_point Now() const override { return now; }
  TTimer::Clock::time_point now = TTimer::Clock::now();
};

struct LateTick {
  std::chrono::milliseconds late;
  // Left of a 5000 ms countdown the tick's handler starts, and of the
  // ticking timer's own 100 ms period, which its handler leaves alone.
  int started_left, own_left;
};

class LateTickTest : public TimerTest, public ::testing::WithParamInterface<LateTick> {
 protected:
  void SetUp() override { TTimer::UseClock(&clock); }
  void TearDown() override {
    TTimer::UseClock(nullptr);
    TimerTest::TearDown();
  }
  StillClock clock;
};

// The step's move or click happens in the tick; the wait after it is a
// minimum the user counts on (a page to load), which only timer jitter may
// shorten, and only by that much.
TEST_P(LateTickTest, JitterKeepsTheScheduleAndAnyLongerStallRestartsTheCountdownFromNow) {
  const auto armed_at = clock.now;
  auto* next = new TTimer(&owner, "Timer2");
  next->SetEnabled(false);
  next->SetInterval(5000);
  next->SetOnTimer([] {});
  int started_left = -1, own_left = -1;
  auto* step = new TTimer(&owner, "Timer1");
  step->SetInterval(100);
  step->SetOnTimer([&] {
    if (++ticks > 1) return;
    clock.now = armed_at + std::chrono::milliseconds(100) + GetParam().late;
    next->SetEnabled(true);
    started_left = next->RemainingMs();
    // Read once the tick is over and has set its own next one.
    QTimer::singleShot(0, &owner, [&] { own_left = step->RemainingMs(); });
  });
  ASSERT_SOON(own_left >= 0);
  EXPECT_EQ(started_left, GetParam().started_left);
  EXPECT_EQ(own_left, GetParam().own_left);
}

INSTANTIATE_TEST_SUITE_P(Stalls, LateTickTest,
                         ::testing::Values(LateTick{std::chrono::milliseconds(1), 4999, 99},
                                           LateTick{std::chrono::milliseconds(2), 4998, 98},
                                           LateTick{std::chrono::milliseconds(3), 5000, 100},
                                           LateTick{std::chrono::milliseconds(50), 5000, 100},
                                           LateTick{std::chrono::milliseconds(3000), 5000, 100}),
                         [](const auto& info) {
                           return std::to_string(info.param.late.count()) + "ms";
                         });

}  // namespace
