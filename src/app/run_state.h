// The click sequencer's state, handed from one step timer's tick to the
// next: 0 at start-up and never reset.
#pragma once

#include <cstdint>

// What the armed step timer's next tick does: 0 moves the pointer, 1 clicks.
extern int32_t ClickPhase;
// The point of the step being played, in screen pixels.
extern int32_t ClickX;
extern int32_t ClickY;
