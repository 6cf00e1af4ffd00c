// Keys of the program's own windows: a key bound here runs its command
// while any of the program's windows has the keyboard focus, and nothing
// is taken from other programs, which get the key while they have the focus.
#pragma once

#include <QKeySequence>
#include <functional>

class QWidget;

namespace toolkit {

// Runs `command` once for each press of `key` (its repeats while held are no
// presses) while one of the program's windows is active, as a user's command:
// what it throws goes to the error box. Lives as long as `owner`.
void BindWindowKey(QWidget* owner, const QKeySequence& key, std::function<void()> command);

}  // namespace toolkit
