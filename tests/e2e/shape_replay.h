// The X server's share of a see-through switch, apart from the program and
// from the machine's scheduling: the program's final shapes cut again, from
// a client of our own, on plain windows at the same places, while nothing
// else asks the server for anything. The client waits for each cut to be
// done, so the time it measures is the server's work.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "shape_watch.h"
#include "x_harness.h"

namespace e2e {

struct ShapedWindow {
  WindowGeometry geometry;
  std::vector<ShapeRectangle> shape;  // from the window's top-left corner
};

struct ReplayFigures {
  double median_ms = 0;
  double p95_ms = 0;
  // CPU time of the X server per cut of all windows, from /proc.
  double server_cpu_ms = 0;
};

// Cuts the windows `runs` times each way: each window to its shape in one
// request, and in the steps the program sends (toolkit::ShapeSteps). The
// windows are made whole again between runs. `server` is the X server's
// process, for its CPU time; -1 leaves that figure 0.
struct ReplayResult {
  ReplayFigures one_request;
  ReplayFigures program_steps;
};
ReplayResult ReplayCuts(const std::string& display, pid_t server,
                        const std::vector<ShapedWindow>& windows, int runs);

// User plus system CPU time of a process, in ms (/proc/PID/stat).
double CpuMs(pid_t pid);

}  // namespace e2e
