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

  bool eventFilter(QObject*, QEvent* event) override {
    // Timer ticks are accounted for by the handlers they run.
    if (event->type() != QEvent::Timer) Note();
    return false;
  }
};

ActivityMonitor& Monitor() {
  static ActivityMonitor* monitor = new ActivityMonitor;  // outlives every timer
  monitor->Watch();
  return *monitor;
}

}  // namespace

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
