// The schedule of bench/click_timing played through a compositor route with
// the forms in this process, timed by a native Wayland recorder's clock:
// shared by the timing binaries of each desktop (bench/wayland_click_timing,
// bench/gnome_click_timing).
#pragma once

#include "sway_harness.h"

namespace e2e {

// The step layout every timed run plays: steps 1-20 wait 1 s each at
// (100 + 25n, 100 + 35n), odd steps Left and even steps Right, steps 21-40
// passed over, click delay 100 ms. Fits a 1280x1024 screen.
// Plays WAYLAND_TIMING_PRESSES presses (21) with `recorder` covering the
// screen from (0, 0), checks each press's point and button, and prints the
// figures under the heading `route`. `sender_times`: the events carry the
// time the program put into each press (a wlroots virtual pointer), which
// is timed too.
void TimePresses(const char* route, const WaylandRecorder& recorder, bool sender_times);

}  // namespace e2e
