/*
 * Times how long an X server takes to cut windows to given shapes, once with one request per
 * window and once with the steps toolkit::ShapeSteps gives. ReplayCuts maps a plain window for
 * each shape on a connection of its own, then in each run uncuts them all, sends the cuts and
 * waits for the server. Figures sums up the runs, so a time covers all the windows of one run, not
 * a single window.
 */
#include "shape_replay.h"

#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QRegion>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "toolkit/see_through/shape_steps.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The server answers a connection's requests in order, so once this reply is here, all that was
// sent before it has been handled.
void RoundTrip(xcb_connection_t* x) {
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

void Send(xcb_connection_t* x, xcb_window_t window, const toolkit::ShapeStep& step) {
  std::vector<xcb_rectangle_t> rectangles;
  for (const QRect& rect : step.region) {
    rectangles.push_back(
        {int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())});
  }
  xcb_shape_op_t operation = XCB_SHAPE_SO_SET;
  if (step.operation == toolkit::ShapeStep::Operation::Unite) operation = XCB_SHAPE_SO_UNION;
  if (step.operation == toolkit::ShapeStep::Operation::Subtract) operation = XCB_SHAPE_SO_SUBTRACT;
  // The banded ordering is a promise to the server, which QRegion keeps: its rectangles come
  // sorted by y, then x, without overlaps.
  xcb_shape_rectangles(x, operation, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window,
                       0, 0, uint32_t(rectangles.size()), rectangles.data());
}

// Needs at least one time. The 95th percentile is the nearest rank, rounded up: of 20 times it
// takes index (1900 + 99) / 100 - 1 = 18, the 19th smallest.
ReplayFigures Figures(std::vector<double> times, double server_cpu_ms) {
  std::sort(times.begin(), times.end());
  ReplayFigures figures;
  figures.median_ms = times[times.size() / 2];
  figures.p95_ms = times[std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1)];
  figures.server_cpu_ms = server_cpu_ms / double(times.size());
  return figures;
}

}  // namespace

double CpuMs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis, from the state on.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Clock ticks to milliseconds: at 100 ticks a second, 7 ticks are 70 ms, and anything shorter
  // than 10 ms is lost.
  return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

ReplayResult ReplayCuts(const std::string& display, pid_t server,
                        const std::vector<ShapedWindow>& windows, int runs) {
  xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(x) != 0) {
    // A failed xcb_connect still returns an object that has to be released.
    xcb_disconnect(x);
    throw std::runtime_error("cannot connect to " + display);
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  struct Cut {
    xcb_window_t window;
    QRegion whole, shape;
  };
  std::vector<Cut> cuts;
  for (const ShapedWindow& shaped : windows) {
    Cut cut{xcb_generate_id(x), QRegion(0, 0, shaped.geometry.width, shaped.geometry.height), {}};
    // Uniting the rectangles merges any that overlap or repeat.
    for (const ShapeRectangle& r : shaped.shape) cut.shape += QRect(r.x, r.y, r.width, r.height);
    // Override-redirect: placed as asked, as the program's are without a
    // window manager.
    const uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, cut.window, screen->root, int16_t(shaped.geometry.x),
                      int16_t(shaped.geometry.y), uint16_t(shaped.geometry.width),
                      uint16_t(shaped.geometry.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(x, cut.window);
    cuts.push_back(cut);
  }
  RoundTrip(x);

  const auto replay = [&](bool program_steps) {
    std::vector<double> times;
    double server_cpu = 0;
    for (int run = 0; run < runs; ++run) {
      for (const Cut& cut : cuts) {
        // No mask means no shape: the window is a full rectangle again, so each run cuts from the
        // same start.
        xcb_shape_mask(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, cut.window, 0, 0, XCB_NONE);
      }
      RoundTrip(x);
      const double cpu_before = server > 0 ? CpuMs(server) : 0;
      const Clock::time_point start = Clock::now();
      for (const Cut& cut : cuts) {
        if (program_steps) {
          for (const toolkit::ShapeStep& step : toolkit::ShapeSteps(cut.whole, cut.shape)) {
            Send(x, cut.window, step);
          }
        } else {
          Send(x, cut.window, {toolkit::ShapeStep::Operation::Set, cut.shape});
        }
      }
      // Part of the measured time: without it the clock would stop once the requests were queued,
      // not carried out.
      RoundTrip(x);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (server > 0) server_cpu += CpuMs(server) - cpu_before;
    }
    return Figures(times, server_cpu);
  };
  ReplayResult result;
  result.one_request = replay(false);
  result.program_steps = replay(true);
  xcb_disconnect(x);
  return result;
}

}  // namespace e2e
