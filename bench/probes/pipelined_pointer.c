/* LD_PRELOAD probe: each XQueryPointer sends a query and answers with the
   reply to the previous call's query, which has long arrived by then, so
   the caller never sleeps waiting on the server. The position shown is one
   tick old. */
#include <X11/Xlib.h>
#include <stdlib.h>
#include <xcb/xcb.h>

/* From <X11/Xlib-xcb.h>, which libx11-dev does not ship. */
xcb_connection_t* XGetXCBConnection(Display* display);

static xcb_query_pointer_cookie_t pending;
static int has_pending;
static int last_x, last_y;

Bool XQueryPointer(Display* display, Window window, Window* root, Window* child, int* root_x,
                   int* root_y, int* window_x, int* window_y, unsigned int* mask) {
  xcb_connection_t* connection = XGetXCBConnection(display);
  if (has_pending) {
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection, pending, NULL);
    if (reply != NULL) {
      last_x = reply->root_x;
      last_y = reply->root_y;
      free(reply);
    }
  }
  pending = xcb_query_pointer(connection, (xcb_window_t)window);
  has_pending = 1;
  xcb_flush(connection);
  *root = window;
  *child = None;
  *root_x = *window_x = last_x;
  *root_y = *window_y = last_y;
  *mask = 0;
  return True;
}
