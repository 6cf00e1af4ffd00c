#include "toolkit/timer.h"

#include <algorithm>

#include "toolkit/application.h"

namespace toolkit {

TTimer::TTimer(QObject* owner, const QString& name) : QObject(owner) {
  setObjectName(name);
  // The default coarse timer may fire 5 % late; clicks are scheduled to the
  // millisecond.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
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
  timer_.stop();
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  timer_.start(int(std::min(interval_, kMaxPlatformInterval)));
}

void TTimer::Tick() {
  Application().RunHandler(this, on_timer_);
}

}  // namespace toolkit
