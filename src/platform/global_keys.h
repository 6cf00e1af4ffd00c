// The key that stops a run from anywhere on the desktop, whichever window
// has the focus. It is the program's only while a run plays: taken at the
// run's start and given back at its end, so that while nothing plays every
// other program keeps it. The desktop tells the program of each press
// through one file descriptor that the caller's event loop watches. Each
// back end (X11, Win32, recording) implements exactly this interface in one
// file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class GlobalKey {
  Stop,  // F8: ends a run
};
constexpr std::array<GlobalKey, 1> kGlobalKeys = {GlobalKey::Stop};

// The key's name as its keycap shows it.
constexpr const char* KeyName(GlobalKey) {
  return "F8";
}

enum class KeyHold {
  // The program holds the key: other programs no longer receive it.
  Grabbed,
  // Another program held the key first: the program still hears each press,
  // and so does the program that holds it.
  HeldByAnother,
  // Heard only while an X window has the keyboard focus: on a Wayland
  // session whose desktop offers no shortcut for it, a Wayland window with
  // the focus keeps the key.
  XWindowsOnly,
};

class GlobalKeys {
 public:
  virtual ~GlobalKeys() = default;

  // Readable whenever presses wait; the caller's event loop watches it.
  virtual int FileDescriptor() const = 0;

  // Takes the keys from whichever program has the focus and starts hearing
  // them, until GiveBack. Says in Hold() which keys another program held
  // first.
  virtual void Take() = 0;
  // Releases the keys and stops hearing them: presses go to the focused
  // program again, and the descriptor stays quiet.
  virtual void GiveBack() = 0;

  // Appends the keys pressed since the last call, one per press whatever
  // lock keys are on (a held key's repeats are no presses), without
  // blocking, and leaves the descriptor unreadable until the next event.
  // Only presses made while the keys were taken are reported.
  virtual void ReadPresses(std::vector<GlobalKey>* presses) = 0;

  // What the last Take found; Grabbed before any.
  virtual KeyHold Hold(GlobalKey key) const = 0;
};

// Opens the desktop's keys for the rest of the program without taking any.
// Returns null and, in *why_not, a sentence for the user when this desktop
// cannot tell the program of key presses.
std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not);

}  // namespace platform
