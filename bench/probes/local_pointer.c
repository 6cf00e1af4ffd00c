/* LD_PRELOAD probe: XQueryPointer answered without asking the server, to
   price the round trip of the pointer read-out. The read-out then shows a
   fixed (640, 512). */
#include <X11/Xlib.h>

Bool XQueryPointer(Display* display, Window window, Window* root, Window* child, int* root_x,
                   int* root_y, int* window_x, int* window_y, unsigned int* mask) {
  (void)display;
  *root = window;
  *child = None;
  *root_x = *window_x = 640;
  *root_y = *window_y = 512;
  *mask = 0;
  return True;
}
