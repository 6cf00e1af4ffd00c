#include "toolkit/timer.h"

#include <algorithm>
#include <optional>

#include "rtl/exception.h"
#include "toolkit/activity.h"
#include "toolkit/application.h"
#include "toolkit/outside_world.h"

namespace toolkit {

namespace {

using Clock = TTimer::Clock;

const TimerClock* clock_in_use = nullptr;

Clock::time_point Now() {
  return clock_in_use ? clock_in_use->Now() : Clock::now();
}

// The moment the tick being handled was due, while its handler runs.
// Countdowns that the handler starts (a step's click delay, the next step's
// wait) count from it while it is no more than timer jitter ago, so that
// jitter does not add up from one step to the next.
std::optional<Clock::time_point> tick_due;

uint32_t ToPlatform(uint64_t milliseconds) {
  return uint32_t(std::min<uint64_t>(milliseconds, TTimer::kMaxPlatformInterval));
}

}  // namespace

void TTimer::UseClock(const TimerClock* clock) {
  clock_in_use = clock;
}

TTimer::TTimer(QObject* owner, const QString& name, TPolls polls) : QObject(owner), polls_(polls) {
  setObjectName(name);
  // The default coarse timer may fire 5 % late; clicks are scheduled to the
  // millisecond. Each tick arms the next one itself, to its due time.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  if (polls_ == TPolls::OutsideWorld) ListenForSampler(this);
}

TTimer::~TTimer() {
  if (sleeping_ || slowed_) ForgetSleeper(this);
  if (polls_ == TPolls::OutsideWorld) StopListeningFor(this);
}

void TTimer::SetInterval(uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
  on_timer_ = std::move(handler);
  Restart();
}

void TTimer::Restart() {
  ++rearms_;
  if (sleeping_ || slowed_) {
    sleeping_ = slowed_ = false;
    ForgetSleeper(this);
  }
  timer_.stop();
  // A sampler (re)started samples at its first tick, news or not.
  heard_outside_ = true;
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  period_ = ToPlatform(interval_);
  ArmFrom(tick_due.value_or(Now()));
}

void TTimer::ArmFrom(Clock::time_point start) {
  const Clock::time_point now = Now();
  // A tick a little late keeps its schedule: a chain of 1 ms pass-overs
  // takes 1 ms a step, not 1 ms plus each tick's lateness. Held up for
  // longer (a busy machine, a stopped process), the countdown starts now:
  // a wait is a minimum the user counts on (a page to load), and no burst
  // of ticks catches up.
  if (now - start > kJitter) start = now;
  due_ = start + std::chrono::milliseconds(period_);
  // Rounded up: a tick must never come before its time.
  const auto left =
      std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(due_ - now).count());
  timer_.start(int(std::min<int64_t>(left, kMaxPlatformInterval)));
  // Qt only warns when the system has no timer left; the handler that asked
  // for one must not go on as if it ticked.
  if (!timer_.isActive()) throw rtl::Exception(QStringLiteral("Not enough timers available"));
}

int TTimer::RemainingMs() const {
  if (!timer_.isActive()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - Now()).count();
  return int(std::clamp<int64_t>(left, 0, kMaxPlatformInterval));
}

void TTimer::Wake() {
  ++rearms_;
  sleeping_ = slowed_ = false;
  // What woke it is news to a sampler.
  heard_outside_ = true;
  period_ = ToPlatform(interval_);
  // Run as soon as the event loop gets round to it: the activity that woke
  // the timer is still being handled.
  due_ = Now();
  timer_.start(0);
}

void TTimer::HearOutside() {
  if (sleeping_) {
    ForgetSleeper(this);
    Wake();
    return;
  }
  heard_outside_ = true;
}

void TTimer::Tick() {
  const Clock::time_point due = due_;
  // A countdown that spans several platform maxima simply ticks at each.
  ArmFrom(due);
  const uint64_t rearms = rearms_;
  const auto run = [&](bool is_activity) {
    tick_due = due;
    Application().RunHandler(this, on_timer_, is_activity);
    tick_due.reset();
    // What the handler did (a step's move or click) gets the whole period
    // before the next tick, however long it ran or however late it began.
    if (rearms_ == rearms && timer_.isActive() && Now() - due > kJitter) ArmFrom(due);
  };
  if (polls_ == TPolls::Nothing) {
    run(/*is_activity=*/true);
    return;
  }
  if (polls_ == TPolls::OutsideWorld && OutsideWorldHeard()) {
    if (NewsToSample()) run(/*is_activity=*/false);
    return;
  }
  const uint64_t before = ActivityCount();
  run(/*is_activity=*/false);
  const uint64_t after = ActivityCount();
  if (polls_ == TPolls::ProgramState) {
    // A tick that set off nothing (no handler, no event) leaves nothing new
    // for the next one to see unless something else happens first.
    if (after == before && timer_.isActive()) {
      timer_.stop();
      sleeping_ = true;
      WaitForActivity();
    }
    return;
  }
  if (after != activity_seen_ || heard_outside_) {
    activity_seen_ = after;
    heard_outside_ = false;
    quiet_ticks_ = 0;
    return;
  }
  constexpr int kQuietSpellMs = 1000;
  constexpr uint64_t kSlowdown = 5;
  if (!slowed_ && timer_.isActive() &&
      ++quiet_ticks_ >= std::max<int64_t>(1, kQuietSpellMs / int64_t(period_))) {
    if (OutsideWorldHeard()) {
      timer_.stop();
      sleeping_ = true;
      WaitForActivity();
      return;
    }
    period_ = ToPlatform(uint64_t(period_) * kSlowdown);
    ArmFrom(due);
    slowed_ = true;
    WaitForActivity();
  }
}

bool TTimer::NewsToSample() {
  // The listener tells of every move of the pointer and the program of its
  // own, so a period without news leaves nothing new to sample. Input to
  // the program's windows (typing over the read-out) counts besides, but
  // not the program's own work, such as a run's ticks and their repaints.
  // The timer stays armed for one period after each sample, so that the
  // pointer moving on is sampled at most once a period, and its last
  // position always.
  const uint64_t input = InputActivityCount();
  if (input != activity_seen_ || heard_outside_) {
    activity_seen_ = input;
    heard_outside_ = false;
    return true;
  }
  if (timer_.isActive()) {
    timer_.stop();
    sleeping_ = true;
    quiet_ticks_ = 0;
    WakeOnActivity(this, /*input_only=*/true);
  }
  return false;
}

void TTimer::WaitForActivity() {
  quiet_ticks_ = 0;
  WakeOnActivity(this);
}

}  // namespace toolkit
