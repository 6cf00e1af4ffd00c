// A private headless Sway per fixture: a wlroots compositor with no screen
// and no input devices, its XWayland started at once, for tests of what the
// program does on a Wayland desktop. Nothing here names a Wayland type.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_harness.h"

namespace e2e {

// Sway on the headless back end with its own fresh XDG_RUNTIME_DIR and
// configuration. Sway refuses to run as root, so a test running as root
// (CI does) runs it as the unprivileged user "nobody", the runtime
// directory handed to that user, and lets root's clients onto XWayland.
// Returns once the Wayland socket and the XWayland display take clients;
// throws std::runtime_error with Sway's own log when they never do.
// Stopping it (or the destructor) ends Sway and its XWayland and removes the
// directory; a test that dies takes Sway with it.
class HeadlessSway {
 public:
  struct Output {
    int width = 1280;
    int height = 1024;
  };
  struct Options {
    // Laid out left to right from (0, 0), named HEADLESS-1, HEADLESS-2, ...
    std::vector<Output> outputs = {Output{}};
  };

  // Empty when sway and Xwayland can be started here; otherwise a sentence
  // naming what is missing, for GTEST_SKIP.
  static std::string Missing();

  // Where the runtime directories go: TMPDIR, or /tmp when Sway runs as
  // another user.
  static std::string ParentDirectory();

  HeadlessSway() : HeadlessSway(Options{}) {}
  explicit HeadlessSway(Options options);
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;
  ~HeadlessSway();

  // The compositor's socket as an absolute path: a valid WAYLAND_DISPLAY for
  // any client, whatever that client's XDG_RUNTIME_DIR.
  const std::string& wayland_display() const { return wayland_display_; }
  // XWayland's display, ":N".
  const std::string& display() const { return display_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  // Sway's process, also the id of its process group.
  pid_t pid() const { return pid_; }
  // The output layout's size: the XWayland screen.
  int width() const;
  int height() const;

  // WAYLAND_DISPLAY and DISPLAY for a client of this compositor.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  // Starts a program with ClientEnvironment() added to `environment`.
  ChildProcess Start(std::vector<std::string> argv,
                     std::vector<std::pair<std::string, std::string>> environment = {}) const;

  // Runs one Sway command through swaymsg ("focus output HEADLESS-2");
  // throws std::runtime_error with swaymsg's answer when it fails.
  void Command(const std::string& command) const;

  // What Sway and its XWayland wrote so far.
  std::string Log() const;

  // Ends Sway (SIGTERM, then SIGKILL to its whole process group) and
  // removes its runtime directory; does nothing the second time.
  void Stop();

 private:
  void Launch();
  void AwaitReady();

  Options options_;
  std::string runtime_dir_;
  std::string wayland_display_;
  std::string display_;
  pid_t pid_ = -1;
  int log_fd_ = -1;
};

struct WaylandButtonEvent {
  bool press = false;  // false: release
  std::string button;  // "left", "right", or the Linux input code
  int x = 0;           // on the recorder's window: the output's coordinates
  int y = 0;
  uint64_t received_us = 0;  // the recorder's CLOCK_MONOTONIC on receipt
  // The event's own time: on a wlroots compositor, what the sender put into
  // its virtual pointer's request.
  uint32_t event_time_ms = 0;

  bool operator==(const WaylandButtonEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WaylandButtonEvent& event);

// tests/e2e/wayland_recorder.cpp on a compositor: a native Wayland client
// fullscreen on its focused output that records every button event landing
// on it. Returns once the compositor shows it fullscreen and focused; throws
// std::runtime_error with its output when it never is.
class WaylandRecorder {
 public:
  explicit WaylandRecorder(const HeadlessSway& sway);
  // On any compositor whose client environment is given, fullscreen on the
  // output of that name (its wl_output name), or where the compositor puts
  // it when the name is empty.
  WaylandRecorder(std::vector<std::pair<std::string, std::string>> client_environment,
                  const std::string& output = {});

  int width() const { return width_; }  // of the output it covers
  int height() const { return height_; }
  // The events so far, after waiting until `count` have arrived or the
  // timeout has passed (0: what it has printed by now).
  std::vector<WaylandButtonEvent> Events(size_t count = 0,
                                         Milliseconds timeout = Milliseconds(0)) const;
  // The Linux input codes of the keys pressed while it had the keyboard
  // focus, so far.
  std::vector<int> KeyPresses() const;

 private:
  std::optional<ChildProcess> process_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace e2e
