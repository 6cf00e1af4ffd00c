#include "toolkit/windows/monitor_placement.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace toolkit {

namespace {

int64_t OverlapArea(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
}

int64_t HeldArea(const QList<QRect>& frames, const QRect& monitor) {
  int64_t held = 0;
  for (const QRect& frame : frames) held += OverlapArea(frame, monitor);
  return held;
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

int64_t SquaredDistance(QPoint a, QPoint b) {
  const int64_t dx = int64_t(a.x()) - b.x(), dy = int64_t(a.y()) - b.y();
  return dx * dx + dy * dy;
}

QList<QRect> NonEmpty(const QList<QRect>& areas) {
  QList<QRect> monitors;
  for (const QRect& area : areas) {
    if (!area.isEmpty()) monitors.append(area);
  }
  return monitors;
}

QRect Bounds(const QList<QRect>& frames) {
  QRect bounds;
  for (const QRect& frame : frames) bounds |= frame;
  return bounds;
}

bool FitsOn(QSize size, const QRect& monitor) {
  return size.width() <= monitor.width() && size.height() <= monitor.height();
}

// The monitor that holds most of the frames; when none holds any of them,
// the one nearest to `bounds`. Ties go to the monitor listed first, so the
// primary wins and the choice does not hang on anything but the layout.
const QRect& TargetMonitor(const QList<QRect>& frames, const QRect& bounds,
                           const QList<QRect>& monitors) {
  const QRect* best = &monitors.front();
  int64_t best_held = HeldArea(frames, *best);
  for (const QRect& monitor : monitors) {
    const int64_t held = HeldArea(frames, monitor);
    if (held > best_held) {
      best = &monitor;
      best_held = held;
    }
  }
  if (best_held > 0) return *best;
  int64_t best_distance = SquaredDistance(bounds, *best);
  for (const QRect& monitor : monitors) {
    const int64_t distance = SquaredDistance(bounds, monitor);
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

QPoint OntoMonitor(const QRect& frame, const QRect& monitor) {
  return {OntoRange(frame.left(), frame.width(), monitor.left(), monitor.width()),
          OntoRange(frame.top(), frame.height(), monitor.top(), monitor.height())};
}

QPoint PlacedAlone(const QRect& frame, const QList<QRect>& monitors) {
  for (const QRect& monitor : monitors) {
    if (monitor.contains(frame)) return frame.topLeft();
  }
  return OntoMonitor(frame, TargetMonitor({frame}, frame, monitors));
}

// The place nearest to the frame's own corner where it lies wholly on a
// monitor and covers none of `kept_clear`; nothing when there is none. The
// nearest such place has each coordinate at the frame's own (as near as the
// monitor allows), at a monitor's edge or against an edge of a window kept
// clear, so those are all the places to try.
std::optional<QPoint> ClearPlace(const QRect& frame, const QList<QRect>& kept_clear,
                                 const QList<QRect>& monitors) {
  std::optional<QPoint> best;
  for (const QRect& monitor : monitors) {
    if (!FitsOn(frame.size(), monitor)) continue;
    const QPoint onto = OntoMonitor(frame, monitor);
    QList<int> xs = {onto.x(), monitor.left(), monitor.right() + 1 - frame.width()};
    QList<int> ys = {onto.y(), monitor.top(), monitor.bottom() + 1 - frame.height()};
    for (const QRect& other : kept_clear) {
      xs << other.left() - frame.width() << other.right() + 1;
      ys << other.top() - frame.height() << other.bottom() + 1;
    }
    for (const int x : xs) {
      for (const int y : ys) {
        const QRect candidate(QPoint(x, y), frame.size());
        if (!monitor.contains(candidate)) continue;
        if (std::any_of(kept_clear.begin(), kept_clear.end(),
                        [&](const QRect& other) { return candidate.intersects(other); })) {
          continue;
        }
        if (!best || SquaredDistance(candidate.topLeft(), frame.topLeft()) <
                         SquaredDistance(*best, frame.topLeft())) {
          best = candidate.topLeft();
        }
      }
    }
  }
  return best;
}

}  // namespace

QPoint PlacedOnMonitors(const QRect& frame, const QList<QRect>& usable_areas) {
  const QList<QRect> monitors = NonEmpty(usable_areas);
  if (monitors.isEmpty()) return frame.topLeft();
  return PlacedAlone(frame, monitors);
}

QList<QPoint> PlacedAsGroup(const QList<QRect>& frames, const QList<QRect>& usable_areas) {
  QList<QPoint> corners;
  for (const QRect& frame : frames) corners.append(frame.topLeft());
  const QList<QRect> monitors = NonEmpty(usable_areas);
  if (monitors.isEmpty() || frames.isEmpty()) return corners;
  const QRect bounds = Bounds(frames);
  for (const QRect& monitor : monitors) {
    if (monitor.contains(bounds)) return corners;
  }
  QList<QRect> roomy;
  for (const QRect& monitor : monitors) {
    if (FitsOn(bounds.size(), monitor)) roomy.append(monitor);
  }
  if (!roomy.isEmpty()) {
    const QPoint shift =
        OntoMonitor(bounds, TargetMonitor(frames, bounds, roomy)) - bounds.topLeft();
    for (QPoint& corner : corners) corner += shift;
    return corners;
  }
  // One by one: the windows after the main one keep out of its way, as it
  // holds the commands that end a run.
  QList<QRect> placed;
  for (const QRect& frame : frames) {
    const QRect alone(PlacedAlone(frame, monitors), frame.size());
    std::optional<QPoint> corner;
    const bool clear = std::none_of(placed.begin(), placed.end(),
                                    [&](const QRect& other) { return alone.intersects(other); });
    if (clear) corner = alone.topLeft();
    if (!corner) corner = ClearPlace(frame, placed, monitors);
    if (!corner) corner = ClearPlace(frame, {placed.front()}, monitors);
    placed.append(QRect(corner.value_or(alone.topLeft()), frame.size()));
  }
  for (qsizetype i = 0; i < frames.size(); ++i) corners[i] = placed[i].topLeft();
  return corners;
}

}  // namespace toolkit
