// The desktop's global keys (platform/global_keys.h) heard in Qt's event
// loop through a socket notifier: each press runs a command as a button's
// click does, whichever program has the focus.
#pragma once

#include <functional>
#include <memory>

#include "platform/global_keys.h"

class QObject;

namespace toolkit {

// Runs on_press once for each press of a global key while the returned
// object lives, as a user's command: what it throws goes to the error box.
// Says once on standard error which key another program holds, or why no
// key is heard; null then. Needs a running application.
std::unique_ptr<QObject> HearGlobalKeys(std::function<void(platform::GlobalKey)> on_press);

// Whether another program held `key` when the keys were opened, so that
// it hears the key too; false while no keys are heard.
bool KeyHeldByAnother(platform::GlobalKey key);

}  // namespace toolkit
