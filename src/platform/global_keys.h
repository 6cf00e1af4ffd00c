// Keys that act on the program from anywhere on the desktop, whichever
// window has the focus: the desktop tells the program of each press through
// one file descriptor that the caller's event loop watches. Each back end
// (X11, Win32, recording) implements exactly this interface in one file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class GlobalKey {
  Stop,       // F8: ends a run
  TakePoint,  // F7: puts the pointer's point into the table
};
constexpr std::array<GlobalKey, 2> kGlobalKeys = {GlobalKey::Stop, GlobalKey::TakePoint};

// The key's name as its keycap shows it.
constexpr const char* KeyName(GlobalKey key) {
  return key == GlobalKey::Stop ? "F8" : "F7";
}

enum class KeyHold {
  // The program holds the key: other programs no longer receive it.
  Grabbed,
  // Another program held the key first: the program still hears each press,
  // and so does the program that holds it.
  HeldByAnother,
};

class GlobalKeys {
 public:
  virtual ~GlobalKeys() = default;

  // Readable whenever presses wait; the caller's event loop watches it.
  virtual int FileDescriptor() const = 0;

  // Appends the keys pressed since the last call, one per press whatever
  // lock keys are on (a held key's repeats are no presses), without
  // blocking, and leaves the descriptor unreadable until the next event.
  virtual void ReadPresses(std::vector<GlobalKey>* presses) = 0;

  virtual KeyHold Hold(GlobalKey key) const = 0;
};

// Starts hearing the keys for the rest of the run. Returns null and, in
// *why_not, a sentence for the user when this desktop cannot tell the
// program of key presses.
std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not);

}  // namespace platform
