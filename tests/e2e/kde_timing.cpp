// Not a test: bench/kde_click_timing runs it. The timing accuracy of the
// real program's run through KDE Plasma's portal on a headless KWin 5.27:
// steps 1-10 wait 1 s each at (100 + 25n, 100 + 35n) of the second of two
// outputs side by side, away from the program's windows on the first (the
// last output, which KDE's absolute motion reaches directly), the other 30 passed
// over, click delay 100 ms, so a press is due every 1100 ms and the interval
// back to step 1 also holds the 30 passed-over steps of 1 ms each. The
// table is typed into the program's windows on XWayland; a native Wayland
// client fullscreen on the output notes each press on its own
// CLOCK_MONOTONIC as it reads it. Prints the median, p95 and max of the size
// of each interval's deviation from the schedule and the drift over the
// run. KDE_TIMING_PRESSES sets the presses (21).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kwin_harness.h"
#include "screen_layout.h"
#include "sorted_figures.h"
#include "sway_harness.h"
#include "x_harness.h"

namespace {

using e2e::Quantile;

using namespace std::chrono_literals;
using namespace e2e::layout;

constexpr int kPlayedSteps = 10;
constexpr int kPassedOver = 30;
constexpr int kWaitMs = 1000;
constexpr int kDelayMs = 100;

TEST(KdeTiming, PressesKeepTheirSchedule) {
  if (const std::string missing = e2e::HeadlessKWin::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const char* wanted = std::getenv("KDE_TIMING_PRESSES");
  const size_t presses =
      wanted != nullptr && std::atoi(wanted) >= 3 ? size_t(std::atoi(wanted)) : 21;
  e2e::HeadlessKWin kwin({.outputs = {{.x = 0, .y = 0}, {.x = 1280, .y = 0}}});
  e2e::WaylandRecorder recorder(kwin.ClientEnvironment(), e2e::HeadlessKWin::OutputName(1));
  e2e::XObserver observer(kwin.display());
  observer.WatchMaps();
  e2e::ChildProcess program = kwin.Start({CLICKCHAIN_BINARY});
  ASSERT_TRUE(observer.WaitForMaps(2, 20000ms)) << program.Output();
  const std::optional<e2e::XWindow> clicks_window = observer.WaitForWindow("Clicks");
  const std::optional<e2e::XWindow> main_window = observer.WaitForWindow("Main Menu");
  ASSERT_TRUE(clicks_window && main_window) << program.Output();
  const auto clicks = observer.Geometry(*clicks_window);
  const auto main = observer.Geometry(*main_window);
  ASSERT_TRUE(clicks && main);
  const auto type = [&](Point p, const std::string& text) {
    observer.ReplaceText(p.x - kClicksLeft + clicks->x, p.y - kClicksTop + clicks->y, text);
  };
  // Typed into the window KWin has made active: a click on an inactive one
  // may only activate it.
  const auto activate = [&](e2e::XWindow window) {
    observer.RequestActivate(window);
    return e2e::WaitUntil([&] { return observer.ActiveWindow() == window; }, 10000ms);
  };
  ASSERT_TRUE(activate(*clicks_window));
  for (int n = 1; n <= kPlayedSteps; ++n) {
    type(SecondsField(n), "1");
    type(XField(n), std::to_string(1280 + 100 + 25 * n));
    type(YField(n), std::to_string(100 + 35 * n));
  }
  ASSERT_TRUE(activate(*main_window));
  observer.ReplaceText(kDelayX - kMainLeft + main->x, kDelayY - kMainTop + main->y,
                       std::to_string(kDelayMs));
  const int start_x = kStartX - kMainLeft + main->x, start_y = kStartY - kMainTop + main->y;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        observer.Click(start_x, start_y);
        return !recorder.Events(1, 2000ms).empty();
      },
      20000ms))
      << program.Output();
  const auto seconds = std::chrono::milliseconds((kWaitMs + kDelayMs) * (presses + 2) + 5000);
  std::vector<double> times_ms;
  for (const e2e::WaylandButtonEvent& event : recorder.Events(2 * presses, seconds)) {
    if (event.press) times_ms.push_back(double(event.received_us) / 1000.0);
  }
  ASSERT_GE(times_ms.size(), presses) << program.Output();
  times_ms.resize(presses);

  // The first press may belong to a Start clicked while the grant was still
  // on its way: the schedule counts from it all the same.
  std::vector<double> sizes;
  double scheduled = 0, wrap = NAN;
  for (size_t k = 1; k < times_ms.size(); ++k) {
    const int step = int(k % kPlayedSteps) + 1;
    const double expected = kWaitMs + kDelayMs + (step == 1 ? kPassedOver : 0);
    scheduled += expected;
    const double deviation = times_ms[k] - times_ms[k - 1] - expected;
    sizes.push_back(std::abs(deviation));
    if (step == 1) wrap = deviation;
  }
  std::sort(sizes.begin(), sizes.end());
  std::printf(
      "KDE portal route, %zu presses: |deviation| median %.2f ms, p95 %.2f ms, max %.2f ms; "
      "drift %+.2f ms; back to step 1 %+.2f ms off\n",
      times_ms.size(), Quantile(sizes, 0.5), Quantile(sizes, 0.95), sizes.back(),
      times_ms.back() - times_ms.front() - scheduled, wrap);
}

}  // namespace
