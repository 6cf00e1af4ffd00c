#include "toolkit/see_through/tick_clearance.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "toolkit/timer.h"

namespace toolkit {

// The forms own their timers, hidden forms included. TTimer has no meta
// object of its own, so Qt's typed search would take every object for one.
std::optional<int> MsToNextTick() {
  std::optional<int> soonest;
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    for (const QObject* child : window->findChildren<QObject*>()) {
      const auto* timer = dynamic_cast<const TTimer*>(child);
      if (timer == nullptr || timer->Polls() != TPolls::Nothing || !timer->Running()) continue;
      const int left = std::max(0, timer->RemainingMs());
      if (!soonest || left < *soonest) soonest = left;
    }
  }
  return soonest;
}

}  // namespace toolkit
