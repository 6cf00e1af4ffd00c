// A window timer as the forms use it: an unsigned 32-bit interval in
// milliseconds, an enabled flag and a handler, with writes of an unchanged
// value doing nothing and any change restarting the countdown.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>

namespace toolkit {

// What a timer's handler looks at, which decides when it needs to run.
enum class TPolls {
  // An ordinary timer: it ticks every interval and its handler counts as
  // activity (it may change what pollers look at).
  Nothing,
  // The handler only mirrors state that this program's own events and
  // handlers change. After a tick during which nothing else happened the
  // timer sleeps, and it runs at once when something happens: the state it
  // mirrors is as current as with ticking, without waking an idle program
  // every interval.
  ProgramState,
  // The handler samples the world outside (the pointer); its ticks are not
  // activity, but what they change on screen is. Where the desktop's input
  // listener tells of the outside world's changes (outside_world.h), it
  // runs at once at a motion heard, a move of the program's own or input to
  // its windows, then at most once a period while more comes, and sleeps
  // after a period without any: it samples at its own rate while the
  // pointer moves, not at all while it stands. Without a
  // listener it ticks at its own rate while anything happens, and after a
  // second in which nothing happened at all at a fifth of it.
  OutsideWorld,
};

// The timers' sense of time, so that a test can make a tick come late.
class TimerClock {
 public:
  virtual ~TimerClock() = default;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
};

class TTimer : public QObject {
 public:
  // QTimer takes an int: longer intervals are clamped to this, about 24.8 days.
  static constexpr uint32_t kMaxPlatformInterval = INT_MAX;
  using Clock = std::chrono::steady_clock;
  // How late a tick may come and still count as on time: a countdown
  // started in it counts from its due time, so that this much jitter never
  // adds up from step to step. Later ticks count from the moment of the
  // change, so that no wait is ever cut short by more than this.
  static constexpr std::chrono::milliseconds kJitter{2};

  // Every timer reads the time from `clock`; nullptr gives the steady clock.
  static void UseClock(const TimerClock* clock);

  TTimer(QObject* owner, const QString& name, TPolls polls = TPolls::Nothing);
  ~TTimer() override;

  // The setters throw "Not enough timers available" when the system has no
  // timer left to give.
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> handler);

  // Called on activity after this poller went to sleep or slowed down.
  void Wake();
  // Called by the input listener on news from outside: wakes a sleeping
  // sampler and keeps an awake one from falling asleep.
  void HearOutside();

  TPolls Polls() const { return polls_; }
  // What the underlying timer is doing, for diagnostics and tests.
  bool Running() const { return timer_.isActive(); }
  bool Sleeping() const { return sleeping_; }
  bool SlowedDown() const { return slowed_; }
  // The period the timer ticks at: its interval, clamped, or slowed down.
  int PlatformInterval() const { return int(period_); }
  // Milliseconds left by the timers' clock, rounded up; -1 when not running.
  int RemainingMs() const;

 private:
  void Restart();
  // Sets the next tick for one period after `start` (the due time of the
  // tick being handled, or now), or after now when `start` is more than
  // kJitter ago.
  void ArmFrom(Clock::time_point start);
  void Tick();
  void WaitForActivity();
  // Whether a sampler's tick where the listener is open has anything new to
  // sample; if not, the sampler goes to sleep.
  bool NewsToSample();

  QTimer timer_;
  uint32_t interval_ = 1000;
  uint32_t period_ = 1000;
  Clock::time_point due_;
  // Counts restarts and wake-ups, so that a tick can tell whether its
  // handler set the next one itself.
  uint64_t rearms_ = 0;
  bool enabled_ = true;
  TPolls polls_;
  bool sleeping_ = false;
  bool slowed_ = false;
  // Activity count at this sampler's last tick (input activity only where
  // the listener is open), and how long it has stood.
  uint64_t activity_seen_ = 0;
  int quiet_ticks_ = 0;
  bool heard_outside_ = false;
  std::function<void()> on_timer_;
};

}  // namespace toolkit
