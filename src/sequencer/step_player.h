// The click sequencer: one operation that plays step n in two ticks of its
// own timer (pointer move, then click and hand-over), and the Start and Stop
// commands that arm and disarm the chain of step timers.
#pragma once

#include <cstdint>

namespace sequencer {

constexpr int kSteps = 40;

// The step after n: n + 1, and 1 after the last.
constexpr int NextStep(int n) {
  return n % kSteps + 1;
}

// A wait of `seconds` as a step timer's interval: seconds x 1000 in 32-bit
// arithmetic, its bits read as unsigned (so -1 waits 2^32 - 1000 ms).
constexpr uint32_t WaitInterval(int32_t seconds) {
  return uint32_t(seconds) * 1000u;
}

// One tick of step timer n (1..40).
void PlayStepTick(int n);

void Start();
void Stop();

// Whether a run goes: from Start to Stop one step timer is always armed.
bool Playing();

}  // namespace sequencer
