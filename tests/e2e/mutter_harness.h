// GNOME's compositor for the real-desktop tests: mutter 43 headless with
// virtual monitors side by side and its XWayland, xdg-desktop-portal-gnome
// and the portal's front end on a DesktopSession, and the remote desktop
// dialog answered by clicks of mutter's own remote desktop session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop_session.h"

namespace e2e {

struct MonitorRect {
  std::string connector;  // "Meta-0", "Meta-1", ...
  int x = 0, y = 0, width = 0, height = 0;
};

// Returns once XWayland and both portal processes take clients; throws
// std::runtime_error with mutter's log when they never do. Stop() (or the
// destructor) ends mutter and everything the session started.
class HeadlessMutter {
 public:
  struct Options {
    // Sizes "WIDTHxHEIGHT", laid out left to right from (0, 0).
    std::vector<std::string> monitors = {"1280x800"};
  };

  static std::string Missing();

  HeadlessMutter() : HeadlessMutter(Options{}) {}
  explicit HeadlessMutter(Options options);
  HeadlessMutter(const HeadlessMutter&) = delete;
  HeadlessMutter& operator=(const HeadlessMutter&) = delete;
  ~HeadlessMutter();

  DesktopSession& session() { return *session_; }
  const std::string& wayland_display() const { return wayland_display_; }  // an absolute path
  const std::string& display() const { return display_; }                  // XWayland's ":N"
  const std::string& xauthority() const { return xauthority_; }
  const std::vector<MonitorRect>& monitors() const { return monitors_; }

  // Where a client keeps its state (XDG_STATE_HOME): inside the session.
  std::string StateHome() const;

  // Everything a client of this desktop needs: the session's bus and
  // runtime directory, both displays, the desktop's name, its state home.
  Environment ClientEnvironment() const;
  ChildProcess Start(std::vector<std::string> argv, Environment environment = {}) const;

  // The back end, to end it in a test; null once ended.
  ChildProcess* back_end() { return back_end_; }
  ChildProcess* front_end() { return front_end_; }

  // Starts answering the next remote desktop dialog (every monitor, remote
  // interaction on, Share): a child whose output says "dialog X Y W H",
  // "share X Y" and "answered", exiting 0 once the dialog has gone.
  ChildProcess AnswerShareDialog(Milliseconds timeout = Milliseconds(60000)) const;

  // Switches monitors off or moves them (DisplayConfig, temporarily):
  // `layout` gives each monitor kept its connector and position.
  void ApplyLayout(const std::vector<MonitorRect>& layout);

  std::string Log() const;
  void Stop();

 private:
  Options options_;
  std::unique_ptr<DesktopSession> session_;
  std::string wayland_display_;
  std::string display_;
  std::string xauthority_;
  std::vector<MonitorRect> monitors_;
  ChildProcess* mutter_ = nullptr;
  ChildProcess* back_end_ = nullptr;
  ChildProcess* front_end_ = nullptr;
};

}  // namespace e2e
