// What happens in the program besides polls of its own state: every event
// Qt delivers (but timer ticks) and every handler that is not such a poll.
// Pollers of program state sleep while nothing happens and wake on this.
#pragma once

#include <cstdint>

class QObject;

namespace toolkit {

class TTimer;

uint64_t ActivityCount();
void NoteActivity();

// `timer` is woken (TTimer::Wake) at the next activity, once.
void WakeOnActivity(TTimer* timer);
void ForgetSleeper(TTimer* timer);

// Events delivered to `receiver` are not activity: they bring news of the
// world outside, which only that news's own listeners act on.
void IgnoreEventsTo(const QObject* receiver);
void StopIgnoringEventsTo(const QObject* receiver);

}  // namespace toolkit
