// RandR's monitors on a connection of its own, opened and closed per call:
// it is asked once per granted session.
#include "platform/portal/xwayland_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace platform::portal {

namespace {

// The number a monitor's name ends in; names without one sort last.
long TrailingNumber(const std::string& name) {
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) --digits;
  if (digits == name.size()) return -1;
  return std::stol(name.substr(digits));
}

}  // namespace

std::vector<ScreenRect> XWaylandMonitors() {
  std::vector<ScreenRect> monitors;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return monitors;
  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  std::vector<std::pair<long, ScreenRect>> named;
  for (int i = 0; i < count; ++i) {
    char* name = XGetAtomName(display, infos[i].name);
    const long number = name != nullptr ? TrailingNumber(name) : -1;
    if (name != nullptr) XFree(name);
    named.emplace_back(number < 0 ? long(count) + i : number,
                       ScreenRect{infos[i].x, infos[i].y, infos[i].width, infos[i].height});
  }
  if (infos != nullptr) XRRFreeMonitors(infos);
  XCloseDisplay(display);
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : named) monitors.push_back(entry.second);
  return monitors;
}

}  // namespace platform::portal
