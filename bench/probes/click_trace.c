/* LD_PRELOAD probe: where the time of a step goes between its timer falling
   due and its pointer move or button press reaching the server.

   Appends one line per XTest pointer move or button event the program sends
   to the file named by $CLICK_TRACE:

     KIND CALL_US POLL_START_US POLL_TIMEOUT_US POLL_END_US

   KIND is M (move) or P / R (button press / release), CALL_US the
   CLOCK_MONOTONIC time of the call in microseconds, and the POLL fields
   describe the main thread's last poll() or ppoll() before it (glib's
   loop uses the first, Qt's own loop under QT_NO_GLIB=1 the second): when
   it began, the timeout the event loop asked for, and when it returned.
   The step's timer
   fired on the way out of that poll, so the three split the lateness into
   the timeout the loop asked for, the kernel's wake-up, and the work from
   the wake-up to the call. Polls without a timeout are Xlib waiting for a
   reply (the move asks for the root window's size first), not the event
   loop, and are left out, as are other threads' polls (Qt's X event
   reader). */
#define _GNU_SOURCE

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long NowUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

static long long poll_start_us, poll_timeout_us, poll_end_us;

static void Remember(long long start, long long timeout_us) {
  poll_start_us = start;
  poll_timeout_us = timeout_us;
  poll_end_us = NowUs();
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static int (*real)(struct pollfd*, nfds_t, int);
  if (real == NULL) real = (int (*)(struct pollfd*, nfds_t, int))dlsym(RTLD_NEXT, "poll");
  if (timeout < 0 || gettid() != getpid()) return real(fds, count, timeout);
  const long long start = NowUs();
  const int ready = real(fds, count, timeout);
  Remember(start, timeout * 1000LL);
  return ready;
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  static int (*real)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
  if (real == NULL) {
    real = (int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*))dlsym(
        RTLD_NEXT, "ppoll");
  }
  if (timeout == NULL || gettid() != getpid()) return real(fds, count, timeout, mask);
  const long long start = NowUs();
  const int ready = real(fds, count, timeout, mask);
  Remember(start, timeout->tv_sec * 1000000LL + timeout->tv_nsec / 1000);
  return ready;
}

static void Log(char kind, long long call_us) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("CLICK_TRACE");
    fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (fd < 0) return;
  char line[128];
  const int length = snprintf(line, sizeof line, "%c %lld %lld %lld %lld\n", kind, call_us,
                              poll_start_us, poll_timeout_us, poll_end_us);
  if (length > 0) (void)!write(fd, line, (size_t)length);
}

int XTestFakeMotionEvent(Display* display, int screen, int x, int y, unsigned long delay) {
  static int (*real)(Display*, int, int, int, unsigned long);
  if (real == NULL) {
    real =
        (int (*)(Display*, int, int, int, unsigned long))dlsym(RTLD_NEXT, "XTestFakeMotionEvent");
  }
  Log('M', NowUs());
  return real(display, screen, x, y, delay);
}

int XTestFakeButtonEvent(Display* display, unsigned int button, Bool press, unsigned long delay) {
  static int (*real)(Display*, unsigned int, Bool, unsigned long);
  if (real == NULL) {
    real = (int (*)(Display*, unsigned int, Bool, unsigned long))dlsym(RTLD_NEXT,
                                                                       "XTestFakeButtonEvent");
  }
  Log(press ? 'P' : 'R', NowUs());
  return real(display, button, press, delay);
}
