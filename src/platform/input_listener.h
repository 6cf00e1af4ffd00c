// The desktop's input events as they happen, for code that would otherwise
// have to poll: a listener that the caller's event loop watches through one
// file descriptor. Each back end (X11, Win32, recording) implements exactly
// this interface in one file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"

namespace platform {

enum class InputEventKind {
  // A pointing device moved: the user's mouse or another program's
  // synthetic motion.
  RawMotion,
  // The listener's own look at the pointer found it elsewhere than at its
  // previous look: a move that no device reported, such as a warp by
  // another program.
  PointerMoved,
  // A button of a pointing device went down, from either source.
  RawButtonPress,
};

struct InputEvent {
  InputEventKind kind = InputEventKind::RawMotion;
  // The device the event came from where the desktop names one (on X11 the
  // slave device's id), else -1.
  int32_t source_device = -1;
  // RawMotion, RawButtonPress: whether a device of the machine made it (a
  // mouse, a touchpad, a nested server's own pointer) rather than a program
  // that synthesises input, this one included.
  bool from_physical_device = false;
  // PointerMoved: where the pointer was found.
  TPoint position;

  bool operator==(const InputEvent&) const = default;
};

struct InputListenerOptions {
  // How often, in milliseconds, the listener looks at the pointer itself to
  // catch moves no device reports; 0: never.
  uint32_t pointer_check_ms = 0;
};

class InputListener {
 public:
  virtual ~InputListener() = default;

  // Readable whenever events wait; the caller's event loop watches them.
  virtual std::vector<int> FileDescriptors() const = 0;

  // Appends every event that has arrived, in order, without blocking, and
  // leaves the descriptors unreadable until the next one arrives.
  virtual void ReadEvents(std::vector<InputEvent>* events) = 0;

  // Changes how often the listener looks at the pointer, when it looks at
  // all; looks already on their way keep their time, so the new pace
  // holds within a few seconds. A listener that never
  // looks ignores it.
  virtual void SetPointerCheckInterval(uint32_t /*milliseconds*/) {}
};

// Starts listening to the desktop. Returns null and, in *why_not, a sentence
// for a log when this desktop gives no such events (another desktop, an X
// server without XInput 2.2); callers then poll as before.
std::unique_ptr<InputListener> OpenInputListener(const InputListenerOptions& options,
                                                 std::string* why_not);

}  // namespace platform
