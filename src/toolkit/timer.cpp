#include "toolkit/timer.h"

#include <algorithm>

#include "rtl/exception.h"
#include "toolkit/activity.h"
#include "toolkit/application.h"

namespace toolkit {

TTimer::TTimer(QObject* owner, const QString& name, TPolls polls) : QObject(owner), polls_(polls) {
  setObjectName(name);
  // The default coarse timer may fire 5 % late; clicks are scheduled to the
  // millisecond.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TTimer::~TTimer() {
  if (sleeping_ || slowed_) ForgetSleeper(this);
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
  if (sleeping_ || slowed_) {
    sleeping_ = slowed_ = false;
    ForgetSleeper(this);
  }
  timer_.stop();
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  timer_.start(int(std::min(interval_, kMaxPlatformInterval)));
  // Qt only warns when the system has no timer left; the handler that asked
  // for one must not go on as if it ticked.
  if (!timer_.isActive()) throw rtl::Exception(QStringLiteral("Not enough timers available"));
}

void TTimer::Wake() {
  sleeping_ = slowed_ = false;
  // Run as soon as the event loop gets round to it: the activity that woke
  // the timer is still being handled.
  timer_.start(0);
}

void TTimer::Tick() {
  if (polls_ == TPolls::Nothing) {
    Application().RunHandler(this, on_timer_);
    return;
  }
  const int interval = int(std::min(interval_, kMaxPlatformInterval));
  if (timer_.interval() != interval && !slowed_) timer_.start(interval);  // woken
  const uint64_t before = ActivityCount();
  Application().RunHandler(this, on_timer_, /*is_activity=*/false);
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
  if (after != activity_seen_) {
    activity_seen_ = after;
    quiet_ticks_ = 0;
    return;
  }
  constexpr int kQuietSpellMs = 1000;
  constexpr uint32_t kSlowdown = 5;
  if (!slowed_ && ++quiet_ticks_ >= std::max(1, kQuietSpellMs / interval)) {
    timer_.start(int(std::min(interval_ * uint64_t(kSlowdown), uint64_t(kMaxPlatformInterval))));
    slowed_ = true;
    WaitForActivity();
  }
}

void TTimer::WaitForActivity() {
  quiet_ticks_ = 0;
  WakeOnActivity(this);
}

}  // namespace toolkit
