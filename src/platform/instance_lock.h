// One running program per desktop: the first start holds a lock that the
// desktop itself drops when that process ends (a crash leaves nothing
// behind), and a later start asks the holder to show its windows instead of
// opening its own. Each back end (X11, Win32, recording) implements exactly
// this interface in one file.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Held for the whole run by the one instance on this desktop.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;

  // Readable when a later start has asked this instance to show its
  // windows; the caller's event loop watches it. -1: never.
  virtual int FileDescriptor() const = 0;

  // Reads what has arrived without blocking; when it holds requests to show
  // the windows, calls show() once and then tells each asker it was done.
  virtual void ServeShowRequests(const std::function<void()>& show) = 0;
};

struct InstanceClaim {
  enum class Outcome {
    // This process is the one instance: `lock` holds the desktop.
    Claimed,
    // Another instance holds the desktop; it was asked to show its windows.
    HeldByAnother,
    // No lock can be had on this desktop: the program runs without one.
    Unavailable,
  };
  Outcome outcome = Outcome::Unavailable;
  std::unique_ptr<InstanceLock> lock;
  // HeldByAnother: a sentence for the user saying where the other instance
  // runs and whether it showed its windows. Unavailable: why there is no lock.
  std::string message;
};

// Claims the desktop for this process, atomically: of two starts at once
// exactly one gets the lock. Call before any window is made.
InstanceClaim ClaimInstance();

}  // namespace platform
