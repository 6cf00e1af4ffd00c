// Where a top-level window goes on a desktop of several monitors: a window
// that lies within one monitor's usable area stays where it is; any other is
// moved the shortest distance onto one monitor.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace toolkit {

// The new top-left corner for a window whose outer frame is `frame`, given
// the usable area of each monitor (the primary first). A window that fits a
// monitor lands wholly on it; one longer than the monitor along an axis
// starts at the monitor's edge there, so its title bar stays in view.
QPoint PlacedOnMonitors(const QRect& frame, const QList<QRect>& usable_areas);

// Moves a top-level window whose frame's corner is at `frame_corner` onto
// the monitors Qt knows now, by its outer frame as far as the window manager
// has told it; returns the corner it is given.
QPoint PlaceOnMonitors(QWidget* window, QPoint frame_corner);

}  // namespace toolkit
