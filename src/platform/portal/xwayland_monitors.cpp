// RandR's monitors on a connection of its own, opened and closed per call:
// it is asked once per granted session. Plain XCB: Qt's own X11 plugin
// already loads its RandR library, where Xlib's would be two more to load at
// every start, on every desktop.
#include "platform/portal/xwayland_monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/x11/x_resources.h"

namespace platform::portal {

namespace {

using x11::ReplyPtr;
using x11::XcbPtr;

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
  int screen_number = 0;
  const XcbPtr connection(xcb_connect(nullptr, &screen_number));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) return monitors;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && screens.rem > 1; ++i) xcb_screen_next(&screens);
  // Monitors came with RandR 1.5; the version is asked first, as the
  // extension wants, in the same round trip.
  const xcb_randr_query_version_cookie_t version_asked = xcb_randr_query_version(c, 1, 5);
  const xcb_randr_get_monitors_cookie_t monitors_asked =
      xcb_randr_get_monitors(c, screens.data->root, 1);
  const ReplyPtr<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(c, version_asked, nullptr), &std::free);
  const ReplyPtr<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(c, monitors_asked, nullptr), &std::free);
  if (!version || !reply) return monitors;
  std::vector<std::pair<xcb_randr_monitor_info_t, xcb_get_atom_name_cookie_t>> infos;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    infos.emplace_back(*it.data, xcb_get_atom_name(c, it.data->name));
  }
  const long count = long(infos.size());
  std::vector<std::pair<long, ScreenRect>> named;
  for (size_t i = 0; i < infos.size(); ++i) {
    const auto& [info, name_asked] = infos[i];
    const ReplyPtr<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, name_asked, nullptr),
                                                   &std::free);
    const long number =
        name ? TrailingNumber(std::string(xcb_get_atom_name_name(name.get()),
                                          size_t(xcb_get_atom_name_name_length(name.get()))))
             : -1;
    named.emplace_back(number < 0 ? count + long(i) : number,
                       ScreenRect{info.x, info.y, info.width, info.height});
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : named) monitors.push_back(entry.second);
  return monitors;
}

}  // namespace platform::portal
