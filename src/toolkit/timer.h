// A window timer as the forms use it: an unsigned 32-bit interval in
// milliseconds, an enabled flag and a handler, with writes of an unchanged
// value doing nothing and any change restarting the countdown.
#pragma once

#include <QObject>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <functional>

namespace toolkit {

class TTimer : public QObject {
 public:
  // QTimer takes an int: longer intervals are clamped to this, about 24.8 days.
  static constexpr uint32_t kMaxPlatformInterval = INT_MAX;

  TTimer(QObject* owner, const QString& name);

  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> handler);

  // What the underlying timer is doing, for diagnostics and tests.
  bool Running() const { return timer_.isActive(); }
  int PlatformInterval() const { return timer_.interval(); }
  int RemainingMs() const { return timer_.remainingTime(); }

 private:
  void Restart();
  void Tick();

  QTimer timer_;
  uint32_t interval_ = 1000;
  bool enabled_ = true;
  std::function<void()> on_timer_;
};

}  // namespace toolkit
