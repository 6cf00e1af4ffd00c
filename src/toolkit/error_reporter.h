// Decides when a failed event handler gets an error box: every failure of a
// user's command is shown, one box at a time, and a timer that fails at every
// tick never buries the windows: its repeats are counted in the open box, and
// after the user closes a box timers wait a pause before the next one.
#pragma once

#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace toolkit {

// Puts a box on screen. The reporter never asks for a second box before the
// presenter has called ErrorReporter::BoxClosed for the first.
class ErrorBoxPresenter {
 public:
  virtual ~ErrorBoxPresenter() = default;
  virtual void ShowBox(const QString& text) = 0;
  virtual void UpdateBox(const QString& text) = 0;
};

// The reporter's sense of time, so that the pause can be driven by a test.
class ErrorReporterClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ErrorReporterClock() = default;
  virtual TimePoint Now() const = 0;
  // Calls ErrorReporter::TimeReached once `when` has come; a later call
  // replaces an earlier one that has not fired yet.
  virtual void WakeAt(TimePoint when) = 0;
};

class ErrorReporter {
 public:
  // Long enough to reach Stop or mend a field after closing a box.
  static constexpr std::chrono::milliseconds kPauseAfterBox{2000};

  // Whether a timer will run its failed handler again. A failure that no
  // longer goes on when its turn comes gets no box.
  using GoesOn = std::function<bool()>;

  ErrorReporter(ErrorBoxPresenter* presenter, ErrorReporterClock* clock)
      : presenter_(presenter), clock_(clock) {}

  // `source` identifies the handler (a timer, a button); only its identity is used.
  // A user's command: its failure always gets a box of its own.
  void CommandFailed(const void* source, const QString& message);
  // A timer's tick. Without `goes_on` the failure is taken to go on until
  // the handler runs once without failure.
  void TickFailed(const void* source, const QString& message, GoesOn goes_on = {});
  void TickSucceeded(const void* source);
  void BoxClosed();
  void TimeReached();

  bool BoxOpen() const { return open_.has_value(); }
  size_t PendingBoxes() const { return queue_.size(); }

  // The message with a full stop when its last character sorts after ".",
  // and how often it repeated while it was waiting or on screen.
  static QString BoxText(const QString& message, int repeats);

 private:
  struct Report {
    const void* source = nullptr;
    QString message;
    bool command = false;
    // Failures this box stands for; 0 for a timer's failure held over from
    // a closed box until the timer fails again.
    int failures = 1;
    GoesOn goes_on;

    bool StillGoesOn() const { return !goes_on || goes_on(); }
  };

  void ShowNext();
  Report* Find(const void* source, const QString& message);

  ErrorBoxPresenter* presenter_;
  ErrorReporterClock* clock_;
  std::optional<Report> open_;
  // Commands first, then timers, each in the order they failed.
  std::deque<Report> queue_;
  // No timer's box before this: the last box closed at least a pause ago.
  ErrorReporterClock::TimePoint timers_wait_until_{};
};

}  // namespace toolkit
