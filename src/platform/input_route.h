// Which way the program's pointer moves and button presses reach the desktop.
// An X11 session takes them straight to the X server; on a Wayland session the
// X server (XWayland) reaches only X windows, so they go through the
// compositor instead. The route is chosen once, by OpenInput.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class InputRoute {
  // XTest on the X server the windows live on.
  X11,
  // The compositor's virtual pointer protocol (Sway, Hyprland, labwc, river).
  Wlroots,
  // The desktop's RemoteDesktop portal (GNOME, KDE Plasma).
  Portal,
  // The system's own input calls on Windows.
  Win32,
};

// The route's name as CLICKCHAIN_INPUT spells it: "x11", "wlroots", "portal"
// ("win32" for the Windows back end).
constexpr const char* InputRouteName(InputRoute route) {
  switch (route) {
    case InputRoute::X11:
      return "x11";
    case InputRoute::Wlroots:
      return "wlroots";
    case InputRoute::Portal:
      return "portal";
    case InputRoute::Win32:
      return "win32";
  }
  return "?";
}

// The route OpenInput chose; before it has run, the desktop's plain one.
InputRoute ChosenInputRoute();

// A sentence for standard error that names the chosen route and why it was
// chosen; empty on a plain X11 session, where nothing differs from before.
std::string DescribeInputRoute();

// Routes that must ask the desktop for permission start asking here. Called
// once the application's event loop exists; does nothing for the others.
// `parent_window`, the X window id of the program's main window (0: none),
// is the window the desktop's dialog is put above.
void StartInputRoute(std::uintptr_t parent_window = 0);

// Whether moves and presses can go out now. False, with a sentence for the
// user saying what to do, when the route was refused, is missing, or still
// waits for the desktop's answer.
bool InputRouteReady(std::string* why_not);

}  // namespace platform
