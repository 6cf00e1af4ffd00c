/*
 * Counts activity and wakes sleeping timers on it. Events seen by a filter on the application
 * object and direct NoteActivity calls both end in Note, which raises the counters and then wakes
 * the matching sleepers. All state sits in one monitor, and each access through Monitor() also
 * attaches the filter if an application exists, so events delivered before the first access go
 * uncounted.
 */
#include "toolkit/activity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

#include "toolkit/timer.h"

namespace toolkit {

namespace {

struct Sleeper {
  TTimer* timer;
  bool input_only;
};

class ActivityMonitor : public QObject {
 public:
  uint64_t count = 0;
  uint64_t input_count = 0;
  std::vector<Sleeper> sleepers;
  std::vector<const QObject*> ignored;
  QCoreApplication* watched = nullptr;

  void Note(ActivityKind kind) {
    ++count;
    if (kind == ActivityKind::Input) ++input_count;
    if (sleepers.empty()) return;
    std::vector<TTimer*> waking;
    // Entries leave the list before any Wake runs, so a timer that registers again while waking
    // waits for the next activity and cannot upset this pass.
    std::erase_if(sleepers, [&](const Sleeper& sleeper) {
      if (sleeper.input_only && kind != ActivityKind::Input) return false;
      waking.push_back(sleeper.timer);
      return true;
    });
    for (TTimer* timer : waking) timer->Wake();
  }

  // Installed lazily, and again if the application object was replaced.
  void Watch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == watched || !app) return;
    app->installEventFilter(this);
    watched = app;
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    // Timer ticks are accounted for by the handlers they run.
    if (event->type() == QEvent::Timer) return false;
    if (std::find(ignored.begin(), ignored.end(), receiver) != ignored.end()) return false;
    Note(event->isInputEvent() ? ActivityKind::Input : ActivityKind::Program);
    // False lets the event go on to its receiver.
    return false;
  }
};

ActivityMonitor& Monitor() {
  static ActivityMonitor* monitor = new ActivityMonitor;  // outlives every timer
  monitor->Watch();
  return *monitor;
}

}  // namespace

void IgnoreEventsTo(const QObject* receiver) {
  Monitor().ignored.push_back(receiver);
}

void StopIgnoringEventsTo(const QObject* receiver) {
  auto& ignored = Monitor().ignored;
  // Removes every entry for the receiver, so one call undoes repeated ignoring.
  ignored.erase(std::remove(ignored.begin(), ignored.end(), receiver), ignored.end());
}

uint64_t ActivityCount() {
  return Monitor().count;
}

uint64_t InputActivityCount() {
  return Monitor().input_count;
}

void NoteActivity(ActivityKind kind) {
  Monitor().Note(kind);
}

void WakeOnActivity(TTimer* timer, bool input_only) {
  // Dropping an earlier entry keeps one per timer, and the latest input_only holds.
  ForgetSleeper(timer);
  Monitor().sleepers.push_back({timer, input_only});
}

void ForgetSleeper(TTimer* timer) {
  std::erase_if(Monitor().sleepers,
                [timer](const Sleeper& sleeper) { return sleeper.timer == timer; });
}

}  // namespace toolkit
