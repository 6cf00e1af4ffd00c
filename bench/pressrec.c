/*
 * pressrec: records the button presses that land on a full-screen window.
 *
 *   pressrec
 *
 * Maps an override-redirect window over the whole screen, prints "ready"
 * once the server shows it (presses sent earlier would go to the root
 * window), then one line "TIME BUTTON X Y" per ButtonPress: TIME is the
 * server's timestamp in ms (the host's CLOCK_MONOTONIC on Xvfb), X and Y
 * are root coordinates. Every line is flushed at once, so a reader polling
 * the output sees each press as it comes; it runs until killed or until
 * the server goes away.
 *
 * Start it before the program under test: a window mapped later lies above
 * it, so clicks on that program's own windows are not recorded, and those
 * landing anywhere else are.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "pressrec: cannot open display \"%s\"\n", XDisplayName(NULL));
    return 2;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes = {0};
  /* Nothing may move or shrink it: it has to catch presses anywhere. */
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = ButtonPressMask | ExposureMask;
  const Window window = XCreateWindow(
      display, RootWindow(display, screen), 0, 0, (unsigned)DisplayWidth(display, screen),
      (unsigned)DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "pressrec");
  XMapRaised(display, window);

  int exposed = 0;
  for (;;) {
    XEvent event;
    /* Timestamps come from the server, so how late we read does not matter. */
    XNextEvent(display, &event);
    if (event.type == Expose && !exposed) {
      exposed = 1;
      printf("ready\n");
      fflush(stdout);
    } else if (event.type == ButtonPress) {
      printf("%lu %u %d %d\n", (unsigned long)event.xbutton.time, event.xbutton.button,
             event.xbutton.x_root, event.xbutton.y_root);
      fflush(stdout);
    }
  }
}
