/*
 * mapwait: starts a program and reports how long after its fork the named
 * top-level windows were mapped.
 *
 *   mapwait [-t TIMEOUT_MS] [-l LOG] [-k] -w NAME [-w NAME]... -- PROGRAM [ARG]...
 *
 * The root window's SubstructureNotify is selected before the fork, so no
 * map can slip by between starting the program and starting to watch; the
 * clock is read just before fork(), so the figure includes exec, dynamic
 * linking and everything the program does before its windows appear.
 *
 * Prints one line "TOTAL_MS PID", then one line "MS NAME" per window in the
 * order they were mapped. Without -k the program is killed once all windows
 * are up; with -k it is left running and mapwait waits for it to end (kill
 * it by PID), so it is still reaped by a parent that knows it.
 * Exit status: 0 when all windows were mapped, 1 on timeout or early exit
 * of the program, 2 on a usage or X error.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxNames = 8, kMaxSeen = 64 };

static double NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

/* A window may be destroyed between its MapNotify and our reading its name. */
static int IgnoreXError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

/* _NET_WM_NAME (UTF-8), else WM_NAME; "" when unnamed or gone. */
static void ReadName(Display* display, Window window, char* out, size_t size) {
  static Atom net_wm_name = None;
  static Atom utf8_string = None;
  if (net_wm_name == None) {
    net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    utf8_string = XInternAtom(display, "UTF8_STRING", False);
  }
  out[0] = '\0';
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8_string, &type,
                         &format, &count, &after, &data) == Success &&
      data != NULL && format == 8 && count > 0) {
    snprintf(out, size, "%.*s", (int)count, (const char*)data);
  }
  if (data != NULL) XFree(data);
  if (out[0] != '\0') return;
  char* name = NULL;
  if (XFetchName(display, window, &name) && name != NULL) {
    snprintf(out, size, "%s", name);
    XFree(name);
  }
}

static void KillAndReap(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, NULL, WNOHANG) == pid) return;
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
}

static int Usage(void) {
  fprintf(stderr,
          "usage: mapwait [-t TIMEOUT_MS] [-l LOG] [-k] -w NAME [-w NAME]... -- PROGRAM "
          "[ARG]...\n");
  return 2;
}

int main(int argc, char** argv) {
  const char* names[kMaxNames];
  int name_count = 0;
  double timeout_ms = 10000;
  const char* log_path = NULL;
  int keep = 0;
  int opt;
  while ((opt = getopt(argc, argv, "t:l:kw:")) != -1) {
    switch (opt) {
      case 't': timeout_ms = atof(optarg); break;
      case 'l': log_path = optarg; break;
      case 'k': keep = 1; break;
      case 'w':
        if (name_count == kMaxNames) return Usage();
        names[name_count++] = optarg;
        break;
      default: return Usage();
    }
  }
  if (name_count == 0 || optind >= argc) return Usage();

  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "mapwait: cannot open display \"%s\"\n", XDisplayName(NULL));
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t pid = fork();
  if (pid < 0) {
    perror("mapwait: fork");
    return 2;
  }
  if (pid == 0) {
    close(ConnectionNumber(display));
    if (log_path != NULL) {
      const int fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
      }
    }
    execvp(argv[optind], &argv[optind]);
    fprintf(stderr, "mapwait: cannot run %s: %s\n", argv[optind], strerror(errno));
    _exit(127);
  }

  double mapped_at[kMaxNames];
  int order[kMaxNames];
  int found = 0;
  for (int i = 0; i < name_count; ++i) mapped_at[i] = -1;
  /* Mapped top-level windows whose name did not match yet: a name set after
     the map arrives as a PropertyNotify. */
  Window seen[kMaxSeen];
  int seen_count = 0;

  while (found < name_count) {
    while (found < name_count && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const double at = NowMs();
      Window window = None;
      if (event.type == MapNotify && event.xmap.event == root) {
        window = event.xmap.window;
        if (seen_count < kMaxSeen) {
          seen[seen_count++] = window;
          XSelectInput(display, window, PropertyChangeMask);
        }
      } else if (event.type == PropertyNotify) {
        window = event.xproperty.window;
      } else {
        continue;
      }
      int is_seen = 0;
      for (int i = 0; i < seen_count; ++i) is_seen |= seen[i] == window;
      if (!is_seen) continue;
      char name[256];
      ReadName(display, window, name, sizeof name);
      for (int i = 0; i < name_count; ++i) {
        if (mapped_at[i] < 0 && strcmp(name, names[i]) == 0) {
          mapped_at[i] = at - start;
          order[found++] = i;
        }
      }
    }
    if (found == name_count) break;

    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "mapwait: %s ended (status 0x%x) before all windows were mapped\n",
              argv[optind], status);
      return 1;
    }
    const double left = timeout_ms - (NowMs() - start);
    if (left <= 0) {
      fprintf(stderr, "mapwait: timed out after %.0f ms; mapped:", timeout_ms);
      for (int i = 0; i < found; ++i) fprintf(stderr, " \"%s\"", names[order[i]]);
      fprintf(stderr, "\n");
      KillAndReap(pid);
      return 1;
    }
    /* Wake now and then to notice an early exit of the program. */
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, left < 50 ? (int)left + 1 : 50);
  }

  double total = 0;
  for (int i = 0; i < name_count; ++i) total = mapped_at[i] > total ? mapped_at[i] : total;
  printf("%.1f %d\n", total, (int)pid);
  for (int i = 0; i < found; ++i) printf("%.1f %s\n", mapped_at[order[i]], names[order[i]]);
  fflush(stdout);
  /* Our own connection would keep collecting the server's events unread. */
  XCloseDisplay(display);

  if (!keep) {
    KillAndReap(pid);
    return 0;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}
