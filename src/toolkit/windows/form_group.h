// Keeps the program's forms together on the monitors: each goes where the
// group's placement (monitor_placement.h) puts it as forms are made, shown
// and framed by the window manager, unless the user has moved it.
#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

class QWidget;

namespace toolkit {

// Adds a form, not yet shown, whose frame's corner is designed at
// `design_corner`; `outer_size` is its frame's size where that is fixed
// whatever the window manager's frame. The first form added is the main
// window. Places it, and moves the forms added before as the group now
// asks.
void JoinFormGroup(QWidget* form, QPoint design_corner, std::optional<QSize> outer_size);
void LeaveFormGroup(QWidget* form);

// Before a form is shown from hidden: the monitors may have changed.
void PlaceFormForShow(QWidget* form);

// After a form has moved: once the window manager has framed a form that
// was placed before, the group is placed again with the frame's size.
void FormMoved(QWidget* form);

}  // namespace toolkit
