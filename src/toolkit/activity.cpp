#include "toolkit/activity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

#include "toolkit/timer.h"

namespace toolkit {

namespace {

class ActivityMonitor : public QObject {
 public:
  uint64_t count = 0;
  std::vector<TTimer*> sleepers;
  std::vector<const QObject*> ignored;
  QCoreApplication* watched = nullptr;

  void Note() {
    ++count;
    if (sleepers.empty()) return;
    std::vector<TTimer*> waking;
    waking.swap(sleepers);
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
    Note();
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
  ignored.erase(std::remove(ignored.begin(), ignored.end(), receiver), ignored.end());
}

uint64_t ActivityCount() {
  return Monitor().count;
}

void NoteActivity() {
  Monitor().Note();
}

void WakeOnActivity(TTimer* timer) {
  auto& sleepers = Monitor().sleepers;
  if (std::find(sleepers.begin(), sleepers.end(), timer) == sleepers.end()) {
    sleepers.push_back(timer);
  }
}

void ForgetSleeper(TTimer* timer) {
  auto& sleepers = Monitor().sleepers;
  sleepers.erase(std::remove(sleepers.begin(), sleepers.end(), timer), sleepers.end());
}

}  // namespace toolkit
