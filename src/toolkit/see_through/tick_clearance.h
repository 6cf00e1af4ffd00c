// How soon the program's next timer tick falls due, so that work which can
// wait (a see-through window's look at its pixels) keeps out of its way.
// Only the ordinary timers count (a run's steps, its seconds): a poller's
// tick mirrors state a few milliseconds later at worst, and the pollers
// tick every 10 ms while anything happens, which would leave a large
// window no room for its look at all.
#pragma once

#include <optional>

namespace toolkit {

// Milliseconds, rounded up, until the earliest running ordinary timer of
// any top-level window ticks (0 when one is overdue); none while none runs.
std::optional<int> MsToNextTick();

}  // namespace toolkit
