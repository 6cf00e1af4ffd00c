// The global keys on a Wayland session that clicks through the desktop's
// portal: the X11 grab, which hears F8 while an X window has the focus, and
// beside it the desktop's GlobalShortcuts portal where the desktop has one,
// which hears it whatever has the focus. Free of Qt's headers, for the X11
// back end's file. WithDesktopShortcutOn (portal_shortcut.h) takes the bus.
#pragma once

#include <memory>

#include "platform/global_keys.h"

namespace platform::portal {

// On the desktop session's bus, saying on standard error.
std::unique_ptr<GlobalKeys> WithDesktopShortcut(std::unique_ptr<GlobalKeys> x11_keys);

}  // namespace platform::portal
