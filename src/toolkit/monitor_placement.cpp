#include "toolkit/monitor_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace toolkit {

namespace {

int64_t OverlapArea(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
}

// The gap between two ranges [a0, a1] and [b0, b1] along one axis, 0 where
// they meet or overlap.
int64_t Gap(int a0, int a1, int b0, int b1) {
  if (a1 < b0) return int64_t(b0) - a1;
  if (b1 < a0) return int64_t(a0) - b1;
  return 0;
}

int64_t SquaredDistance(const QRect& a, const QRect& b) {
  const int64_t dx = Gap(a.left(), a.right(), b.left(), b.right());
  const int64_t dy = Gap(a.top(), a.bottom(), b.top(), b.bottom());
  return dx * dx + dy * dy;
}

// The monitor that holds most of the window; when none holds any of it, the
// nearest one. Ties go to the monitor listed first, so the primary wins and
// the choice does not hang on anything but the layout.
const QRect& TargetMonitor(const QRect& frame, const QList<QRect>& monitors) {
  const QRect* best = &monitors.front();
  int64_t best_overlap = OverlapArea(frame, *best);
  for (const QRect& monitor : monitors) {
    const int64_t overlap = OverlapArea(frame, monitor);
    if (overlap > best_overlap) {
      best = &monitor;
      best_overlap = overlap;
    }
  }
  if (best_overlap > 0) return *best;
  int64_t best_distance = SquaredDistance(frame, *best);
  for (const QRect& monitor : monitors) {
    const int64_t distance = SquaredDistance(frame, monitor);
    if (distance < best_distance) {
      best = &monitor;
      best_distance = distance;
    }
  }
  return *best;
}

// The nearest start along one axis at which a window of `length` lies on
// the monitor's [first, first + extent); a longer window starts at the
// monitor's first pixel.
int OntoRange(int start, int length, int first, int extent) {
  if (length >= extent) return first;
  return std::clamp(start, first, first + extent - length);
}

}  // namespace

QPoint PlacedOnMonitors(const QRect& frame, const QList<QRect>& usable_areas) {
  QList<QRect> monitors;
  for (const QRect& area : usable_areas) {
    if (!area.isEmpty()) monitors.append(area);
  }
  if (monitors.isEmpty()) return frame.topLeft();
  for (const QRect& monitor : monitors) {
    if (monitor.contains(frame)) return frame.topLeft();
  }
  const QRect& target = TargetMonitor(frame, monitors);
  return {OntoRange(frame.left(), frame.width(), target.left(), target.width()),
          OntoRange(frame.top(), frame.height(), target.top(), target.height())};
}

QPoint PlaceOnMonitors(QWidget* window, QPoint frame_corner) {
  QList<QRect> usable_areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) usable_areas.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) usable_areas.append(screen->availableGeometry());
  }
  // Before the window manager has framed the window the frame is the
  // client area.
  const QRect frame(frame_corner, window->frameGeometry().size());
  const QPoint placed = PlacedOnMonitors(frame, usable_areas);
  if (placed != frame_corner) window->move(placed);
  return placed;
}

}  // namespace toolkit
