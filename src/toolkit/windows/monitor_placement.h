// Where the program's top-level windows go on a desktop of several
// monitors: together, as designed, on one monitor where they fit there; one
// by one, clear of the main window, where they fit on none.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace toolkit {

// The new top-left corner for a window whose outer frame is `frame`, given
// the usable area of each monitor (the primary first): a window that lies
// within one monitor stays; any other is moved the shortest distance onto
// the monitor that holds most of it (none: the nearest). A window that fits
// a monitor lands wholly on it; one longer than the monitor along an axis
// starts at the monitor's edge there, so its title bar stays in view.
QPoint PlacedOnMonitors(const QRect& frame, const QList<QRect>& usable_areas);

// The new top-left corners for a group of windows whose outer frames are
// `frames` at their design places, the main window's first. The group moves
// as one, keeping the windows' places relative to one another, the shortest
// way onto the monitor that holds most of it among those it fits on whole.
// Where it fits on none, the main window is placed alone, and each other
// window in turn goes the shortest way to a place clear of the windows
// placed before it (else clear of the main window, else as if alone).
QList<QPoint> PlacedAsGroup(const QList<QRect>& frames, const QList<QRect>& usable_areas);

}  // namespace toolkit
