/*
 * bare_clicker: the floor bench/peers sets clickchain beside, a bare XTest
 * loop that plays a table of steps as clickchain does: per step, wait its
 * time, move the pointer to its point, wait the click delay, press and
 * release its button; then the next step, and from the last back to the
 * first, for the given number of loops. Each wait counts from when the one
 * before was due, so the loop keeps its schedule to the end.
 *
 *   bare_clicker LOOPS DELAY_MS [LINGER_MS] < TABLE
 *
 * TABLE holds lines "WAIT_MS X Y BUTTON", as many as the bench needs:
 * bench/click_timing hands it every press of its run as one loop.
 * LINGER_MS keeps the process after the last press, for a bench to read
 * its counters.
 *
 * Every wait is one clock_nanosleep to an absolute time on CLOCK_MONOTONIC,
 * so the loop sleeps until its next event and wakes for nothing else.
 * Exit status 0, or 2 on a usage, table or X error.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

struct Step {
  long wait_ms;
  int x, y;
  unsigned button;
};

/* Sleeps until MS after the time in AT, which becomes the new time. */
static void SleepFrom(struct timespec* at, long ms) {
  at->tv_sec += ms / 1000;
  at->tv_nsec += (ms % 1000) * 1000000L;
  if (at->tv_nsec >= 1000000000L) {
    at->tv_nsec -= 1000000000L;
    ++at->tv_sec;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, at, NULL) != 0) {
  }
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: bare_clicker LOOPS DELAY_MS [LINGER_MS] < TABLE\n");
    return 2;
  }
  const int loops = atoi(argv[1]);
  const long delay_ms = atol(argv[2]);
  struct Step* steps = NULL;
  int count = 0, capacity = 0;
  struct Step step;
  while (scanf("%ld %d %d %u", &step.wait_ms, &step.x, &step.y, &step.button) == 4) {
    if (count == capacity) {
      capacity = capacity ? 2 * capacity : 64;
      struct Step* grown = realloc(steps, (size_t)capacity * sizeof *steps);
      if (grown == NULL) {
        fprintf(stderr, "bare_clicker: out of memory\n");
        return 2;
      }
      steps = grown;
    }
    steps[count++] = step;
  }
  if (!feof(stdin)) {
    fprintf(stderr, "bare_clicker: line %d of the table is not WAIT_MS X Y BUTTON\n", count + 1);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL || count == 0) {
    fprintf(stderr, "bare_clicker: no display or no steps\n");
    return 2;
  }
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (int loop = 0; loop < loops; ++loop) {
    for (int i = 0; i < count; ++i) {
      SleepFrom(&at, steps[i].wait_ms);
      XTestFakeMotionEvent(display, -1, steps[i].x, steps[i].y, CurrentTime);
      XFlush(display);
      SleepFrom(&at, delay_ms);
      XTestFakeButtonEvent(display, steps[i].button, True, CurrentTime);
      XTestFakeButtonEvent(display, steps[i].button, False, CurrentTime);
      XFlush(display);
    }
  }
  XSync(display, False);
  if (argc == 4) SleepFrom(&at, atol(argv[3]));
  XCloseDisplay(display);
  free(steps);
  return 0;
}
