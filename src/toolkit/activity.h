// What happens in the program besides polls of its own state: every event
// Qt delivers (but timer ticks) and every handler that is not such a poll.
// Pollers of program state sleep while nothing happens and wake on this.
#pragma once

#include <cstdint>

class QObject;

namespace toolkit {

class TTimer;

enum class ActivityKind {
  // The program at work on its own: an ordinary timer's handler, an event
  // that is no input (a repaint, a queued call). It may change any state
  // the program shows, but moves the pointer only where it says so
  // (outside_world.h, NotePointerMoved).
  Program,
  // Input to the program's windows and the commands it runs for the user
  // (buttons, keys): the user may have typed over what a sampler of the
  // outside world shows.
  Input,
};

uint64_t ActivityCount();
// Input activity only.
uint64_t InputActivityCount();
void NoteActivity(ActivityKind kind);

// `timer` is woken (TTimer::Wake) at the next activity of any kind, or with
// `input_only` at the next input, once.
void WakeOnActivity(TTimer* timer, bool input_only = false);
void ForgetSleeper(TTimer* timer);

// Events delivered to `receiver` are not activity: they bring news of the
// world outside, which only that news's own listeners act on.
void IgnoreEventsTo(const QObject* receiver);
void StopIgnoringEventsTo(const QObject* receiver);

}  // namespace toolkit
