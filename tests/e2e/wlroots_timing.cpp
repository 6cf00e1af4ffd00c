// Not a test: bench/wayland_click_timing runs it. The timing accuracy of a
// run through the compositor's virtual pointer on a headless Sway, with the
// schedule of bench/click_timing: steps 1-20 wait 1 s each at (100 + 25n,
// 100 + 35n), odd steps Left and even steps Right, steps 21-40 passed over,
// click delay 100 ms, so a press is due every 1100 ms and the interval back
// to step 1 also holds the 20 passed-over steps of 1 ms each. The forms run
// in this process on Sway's XWayland; the native Wayland recorder notes each
// press on its own CLOCK_MONOTONIC as it reads it. Prints, per interval
// between consecutive presses, the median, p95 and max of the size of its
// deviation from the schedule, the drift over the run, and the process's
// CPU from Start to Stop. WAYLAND_TIMING_PRESSES sets the presses (21).
#include <gtest/gtest.h>

#include <string>

#include "click_timing_run.h"
#include "platform/input_route.h"
#include "sway_in_process.h"

namespace {

TEST(WlrootsTiming, PressesKeepTheirSchedule) {
  if (e2e::InProcessSway() == nullptr) GTEST_SKIP() << e2e::SwayMissing();
  std::string why;
  ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
  ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Wlroots);
  e2e::WaylandRecorder recorder(*e2e::InProcessSway());
  e2e::TimePresses("wlroots route", recorder, true);
}

}  // namespace
