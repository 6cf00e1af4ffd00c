// The session a real desktop's portal needs, private to one test: a runtime
// directory, a D-Bus session bus, PipeWire (and WirePlumber when screen
// pictures are wanted), the activation environment the portal's back ends
// are started with, and the portal's front end (xdg-desktop-portal).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_harness.h"

namespace e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Returns once the bus and PipeWire take clients; throws std::runtime_error
// with their output when they never do. Stop() (or the destructor) ends
// every process of the session, those the bus started on demand too, and
// removes the runtime directory.
class DesktopSession {
 public:
  struct Options {
    bool wireplumber = false;
  };

  // Empty when the session can be brought up here; otherwise a sentence
  // naming what is missing, for GTEST_SKIP.
  static std::string Missing();

  DesktopSession() : DesktopSession(Options{}) {}
  explicit DesktopSession(Options options);
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession();

  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& bus_address() const { return bus_address_; }
  ChildProcess& pipewire() { return *pipewire_; }
  // XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS for a client of the session.
  Environment ClientEnvironment() const;

  // Tells the bus the environment of the desktop (WAYLAND_DISPLAY, DISPLAY,
  // XDG_CURRENT_DESKTOP, ...) for the services it starts on demand.
  void UpdateActivationEnvironment(const Environment& environment) const;

  // Starts a process of the session with ClientEnvironment() added; it ends
  // with the session, in the reverse order of starting.
  ChildProcess& Start(std::vector<std::string> argv, Environment environment = {});

  // Starts xdg-desktop-portal with `environment` and returns once it owns
  // org.freedesktop.portal.Desktop.
  ChildProcess& StartPortalFrontEnd(const Environment& environment);

  // Whether `name` has an owner on the bus, after waiting up to `timeout`
  // for one (or, with `owned` false, for none).
  bool WaitForName(const std::string& name, Milliseconds timeout, bool owned = true) const;

  void Stop();

 private:
  void EndStrayProcesses() const;

  Options options_;
  std::string runtime_dir_;
  std::string bus_address_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;
  ChildProcess* pipewire_ = nullptr;
};

}  // namespace e2e
