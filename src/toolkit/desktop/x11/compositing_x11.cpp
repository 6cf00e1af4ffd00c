// X11: a compositing manager owns the selection _NET_WM_CM_S<screen> for as
// long as it runs (EWMH, "Compositing Managers"). XWayland's window managers
// in wlroots, Mutter and KWin own it too, and a Wayland compositor always
// composites.
#include <xcb/xcb.h>

#include <QByteArray>
#include <cstdlib>

#include "toolkit/desktop/compositing.h"
#include "toolkit/desktop/x11/qt_xcb.h"

namespace toolkit {

bool DesktopComposites() {
  xcb_connection_t* connection = QtXcbConnection();
  if (connection == nullptr) return true;
  // Qt connects to the screen DISPLAY names, as xcb_connect does.
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  const xcb_atom_t selection = InternAtom(connection, name.constData());
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
  std::free(reply);
  return owned;
}

}  // namespace toolkit
