// The desktop's global keys (platform/global_keys.h) heard in Qt's event
// loop through a socket notifier: while they are held, each press runs a
// command as a button's click does, whichever program has the focus.
#pragma once

#include <functional>
#include <memory>

#include "platform/global_keys.h"

class QObject;

namespace toolkit {

// Hears the keys for as long as the returned object lives, without taking
// any: while HoldGlobalKeys(true) is in force, runs on_press once for each
// press, as a user's command (what it throws goes to the error box). The
// desktop's keys are opened once the event loop runs, or at the first
// HoldGlobalKeys(true) if that comes sooner; says once on standard error
// then why no key is heard. Needs the application.
std::unique_ptr<QObject> HearGlobalKeys(std::function<void(platform::GlobalKey)> on_press);

// Takes the keys from other programs (true) or gives them back (false);
// the value already in force does nothing, and so does either while no
// keys are heard. Says on standard error when a take finds a key another
// program holds.
void HoldGlobalKeys(bool hold);

// Whether the keys are held now.
bool GlobalKeysHeld();

// Whether the last take found `key` held by another program, which then
// hears it too; false while no keys are heard or none were taken yet.
bool KeyHeldByAnother(platform::GlobalKey key);

// Whether the last take found `key` heard only while an X window has the
// focus; false while no keys are heard or none were taken yet.
bool KeyHeardInXWindowsOnly(platform::GlobalKey key);

}  // namespace toolkit
