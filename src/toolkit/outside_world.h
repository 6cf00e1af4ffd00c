// What happens outside the program, heard instead of polled: the desktop's
// input listener (platform/input_listener.h) watched by Qt's event loop
// through a socket notifier. Samplers of the outside world (TPolls::
// OutsideWorld timers) sleep while it is open and wake on what it hears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/input_listener.h"

class QObject;

namespace toolkit {

class TTimer;

// The listener opens with the first sampler and closes with the last one.
// Returns whether it is open: without it samplers keep polling.
bool ListenForSampler(TTimer* sampler);
void StopListeningFor(TTimer* sampler);
bool OutsideWorldHeard();

// While the returned object lives, each motion or button press of one of
// the machine's own pointing devices (not a program's synthetic input, nor
// this program's) runs on_touch as a user's command whenever `armed` says
// so at that moment. Asking `armed` is no activity: it only reads program
// state, so a hand on the mouse while it says no wakes nothing the
// listener does not wake anyway. Keeps the listener open; null when there
// is none.
std::unique_ptr<QObject> WatchHands(std::function<bool()> armed, std::function<void()> on_touch);

// The program has moved the pointer itself: samplers look at once. Its
// ticks are no news to them otherwise, whatever route its moves take.
void NotePointerMoved();

// How often the listener looks at the pointer for moves no device reports
// (another program's warp); a sampler woken by the look shows such a move
// within about this time, a quarter of a second. Each look wakes the
// program once, so this is most of what it costs while nothing happens.
// Takes effect when the listener next opens.
constexpr uint32_t kDefaultPointerCheckMs = 240;
void SetPointerCheckInterval(uint32_t milliseconds);

// While a run plays, its own moves are told at once (NotePointerMoved) and
// a hand's at its first motion, so the looks are only for another
// program's warp: they come at most every kRunPointerCheckMs, half as
// often, and a run's wait costs the program that much less. The pace
// changes within four seconds.
constexpr uint32_t kRunPointerCheckMs = 500;
void PaceLooksForRun(bool running);

// Events heard of one kind since the program started, for diagnostics and
// tests.
uint64_t HeardCount(platform::InputEventKind kind);

}  // namespace toolkit
