// X11 back end of the pointer and button services: the pointer is read with
// Xlib on the back end's own connection, apart from Qt's; moves and presses
// leave through the route's sink (XTest on an X11 session).
#include "platform/input.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/input_route.h"
#include "platform/routes/input_routes.h"
#include "platform/x11/x_connection.h"

namespace platform {

bool OpenInput(std::string* error) {
  std::string message;
  bool ok = x11::ConnectDisplay(&message);
  // The route is chosen once the display is known: without one the program
  // has no windows to run in, whatever the route.
  if (ok) ok = routes::OpenChosenRoute(&message);
  if (ok && ChosenInputRoute() == InputRoute::X11 && !x11::DisplayHasXTest()) {
    message = x11::LacksXTest();
    ok = false;
  }
  if (error != nullptr) *error = ok ? std::string() : message;
  return ok;
}

bool GetCursorPos(TPoint* point) {
  Display* display = x11::UseDisplay();
  if (display == nullptr) return false;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  x11::RememberRequest(display, "XQueryPointer(root)");
  // False also means "pointer on another screen" with valid coordinates;
  // only a failed reply leaves root unset.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x,
                &window_y, &mask);
  if (root == 0) {
    std::fprintf(stderr, "clickchain: XQueryPointer(root) failed\n");
    return false;
  }
  point->x = root_x;
  point->y = root_y;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  // Every route clamps to the X screen: its coordinates are those of the
  // read-out and the step table.
  Display* display = x11::UseDisplay();
  if (display == nullptr) return false;
  // The root's current size, not the one cached at connection time: RandR
  // resizes the root window without telling a client that does not ask.
  Window root = 0;
  int origin_x = 0, origin_y = 0;
  unsigned int width = 1, height = 1, border = 0, depth = 0;
  if (!XGetGeometry(display, DefaultRootWindow(display), &root, &origin_x, &origin_y, &width,
                    &height, &border, &depth)) {
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
  }
  // Coordinates are INT16 on the wire and the server clamps only after the
  // cut: 100000 arrives as -31072 and lands on 0, not on the far edge.
  const int32_t clamped_x = std::clamp<int32_t>(x, 0, static_cast<int32_t>(width) - 1);
  const int32_t clamped_y = std::clamp<int32_t>(y, 0, static_cast<int32_t>(height) - 1);
  return routes::ActiveSink().MoveTo(clamped_x, clamped_y);
}

void mouse_event(uint32_t flags, uint32_t /*dx*/, uint32_t /*dy*/, uint32_t /*data*/,
                 uintptr_t /*extra_info*/) {
  struct ButtonBit {
    uint32_t flag;
    routes::PointerButton button;
    bool press;
  };
  static constexpr ButtonBit kOrder[] = {
      {MOUSEEVENTF_LEFTDOWN, routes::PointerButton::Left, true},
      {MOUSEEVENTF_LEFTUP, routes::PointerButton::Left, false},
      {MOUSEEVENTF_RIGHTDOWN, routes::PointerButton::Right, true},
      {MOUSEEVENTF_RIGHTUP, routes::PointerButton::Right, false},
  };
  for (const ButtonBit& bit : kOrder) {
    if ((flags & bit.flag) != 0) routes::ActiveSink().SetButton(bit.button, bit.press);
  }
}

}  // namespace platform
