// What happens outside the program, heard instead of polled: the desktop's
// input listener (platform/input_listener.h) watched by Qt's event loop
// through a socket notifier. Samplers of the outside world (TPolls::
// OutsideWorld timers) sleep while it is open and wake on what it hears.
#pragma once

#include <cstdint>

#include "platform/input_listener.h"

namespace toolkit {

class TTimer;

// The listener opens with the first sampler and closes with the last one.
// Returns whether it is open: without it samplers keep polling.
bool ListenForSampler(TTimer* sampler);
void StopListeningFor(TTimer* sampler);
bool OutsideWorldHeard();

// How often the listener looks at the pointer for moves no device reports
// (another program's warp); a sampler woken by the look shows such a move
// within about this time. Takes effect when the listener next opens.
constexpr uint32_t kDefaultPointerCheckMs = 90;
void SetPointerCheckInterval(uint32_t milliseconds);

// Events heard of one kind since the program started, for diagnostics and
// tests.
uint64_t HeardCount(platform::InputEventKind kind);

}  // namespace toolkit
