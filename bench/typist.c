/*
 * typist: drives another program's windows with XTest, as a user would.
 *
 *   typist COMMAND... where COMMAND is one of
 *     focus        keyboard focus follows the pointer from now on
 *     click X Y    move the pointer to root (X, Y), press and release button 1
 *     keys CHORD   one chord of keysym names joined by "+" ("ctrl+a", "Tab")
 *     type TEXT    plain ASCII letters and digits, one key each
 *     pause MS     let the program catch up
 *
 * Commands run in order and each is waited for (XSync): the server has
 * queued every event for the program before the next command starts, and
 * the program reads them in that order, so text typed before a click on a
 * button is in its field when the button acts.
 * Exit status 0, or 2 on a usage or X error.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int Usage(void) {
  fprintf(stderr, "usage: typist [focus | click X Y | keys CHORD | type TEXT | pause MS]...\n");
  return 2;
}

static int PressChord(Display* display, const char* chord) {
  enum { kMaxKeys = 4 };
  KeyCode codes[kMaxKeys];
  int count = 0;
  char names[64];
  snprintf(names, sizeof names, "%s", chord);
  for (char* name = strtok(names, "+"); name != NULL; name = strtok(NULL, "+")) {
    if (strcmp(name, "ctrl") == 0) name = "Control_L";
    if (strcmp(name, "shift") == 0) name = "Shift_L";
    const KeySym symbol = XStringToKeysym(name);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0 || count == kMaxKeys) {
      fprintf(stderr, "typist: no key for \"%s\" in \"%s\"\n", name, chord);
      return 0;
    }
    codes[count++] = code;
  }
  for (int i = 0; i < count; ++i) XTestFakeKeyEvent(display, codes[i], True, CurrentTime);
  for (int i = count - 1; i >= 0; --i) XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
  XSync(display, False);
  return 1;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "typist: cannot open display \"%s\"\n", XDisplayName(NULL));
    return 2;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "typist: the server has no XTest\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const char* command = argv[i];
    const int left = argc - i - 1;
    if (strcmp(command, "focus") == 0) {
      /* No window manager moves the focus to the window clicked into; this
         is what a focus-follows-mouse manager would do. */
      XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
      XSync(display, False);
    } else if (strcmp(command, "click") == 0 && left >= 2) {
      const int x = atoi(argv[++i]);
      const int y = atoi(argv[++i]);
      XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XSync(display, False);
    } else if (strcmp(command, "keys") == 0 && left >= 1) {
      if (!PressChord(display, argv[++i])) return 2;
    } else if (strcmp(command, "type") == 0 && left >= 1) {
      for (const char* c = argv[++i]; *c != '\0'; ++c) {
        const char key[2] = {*c, '\0'};
        if (!PressChord(display, key)) return 2;
      }
    } else if (strcmp(command, "pause") == 0 && left >= 1) {
      const long ms = atol(argv[++i]);
      const struct timespec pause = {ms / 1000, ms % 1000 * 1000000L};
      nanosleep(&pause, NULL);
    } else {
      return Usage();
    }
  }
  XCloseDisplay(display);
  return 0;
}
