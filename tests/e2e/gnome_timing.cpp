// Not a test: bench/gnome_click_timing runs it. The timing accuracy of a run
// through GNOME's RemoteDesktop portal on a headless mutter, with the
// schedule of bench/click_timing (click_timing_run.h); the forms run in this
// process on mutter's XWayland, the native Wayland recorder covers the first
// monitor (1280x1024, E2E_MUTTER_MONITORS) and notes each press on its own
// CLOCK_MONOTONIC as it reads it.
#include <gtest/gtest.h>

#include <string>

#include "click_timing_run.h"
#include "mutter_in_process.h"
#include "platform/input_route.h"

namespace {

TEST(GnomeTiming, PressesKeepTheirSchedule) {
  if (e2e::InProcessMutter() == nullptr) GTEST_SKIP() << e2e::MutterMissing();
  std::string why;
  ASSERT_TRUE(platform::InputRouteReady(&why)) << why;
  ASSERT_EQ(platform::ChosenInputRoute(), platform::InputRoute::Portal);
  e2e::WaylandRecorder recorder(e2e::InProcessMutter()->ClientEnvironment(), "0,0");
  // mutter stamps its events with its own clock: only the receipt is timed.
  e2e::TimePresses("GNOME's portal route", recorder, false);
}

}  // namespace
