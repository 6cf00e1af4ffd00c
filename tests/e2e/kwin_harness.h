// A private headless KDE Plasma desktop per fixture: KWin on its virtual back
// end with XWayland, a session bus and PipeWire of its own, and the desktop's
// portal (xdg-desktop-portal with KDE's back end) on that bus, as a Plasma
// session offers them to a program. Nothing here names a Wayland type.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_harness.h"

namespace e2e {

class HeadlessKWin {
 public:
  // One output's place in KWin's logical layout; every output has the same
  // mode, so a scale of 2 makes one half as wide and high in the layout.
  struct Output {
    int x = 0;
    int y = 0;
    double scale = 1;
  };
  struct Options {
    int width = 1280;  // of each output's mode
    int height = 800;
    // Named Virtual-0, Virtual-1, ... in this order.
    std::vector<Output> outputs = {Output{}};
    // Starts xdg-desktop-portal and its KDE back end on the session bus.
    bool portal = true;
  };

  // Empty when KWin, XWayland, PipeWire and the portals can be started here;
  // otherwise a sentence naming what is missing, for GTEST_SKIP.
  static std::string Missing();

  explicit HeadlessKWin(Options options);
  HeadlessKWin(const HeadlessKWin&) = delete;
  HeadlessKWin& operator=(const HeadlessKWin&) = delete;
  ~HeadlessKWin();

  static std::string OutputName(size_t index) { return "Virtual-" + std::to_string(index); }
  // The output's rectangle in the layout: XWayland's screen coordinates too.
  int OutputX(size_t index) const { return options_.outputs.at(index).x; }
  int OutputY(size_t index) const { return options_.outputs.at(index).y; }
  int OutputWidth(size_t index) const;
  int OutputHeight(size_t index) const;
  size_t OutputCount() const { return options_.outputs.size(); }

  const std::string& display() const { return display_; }  // XWayland's, ":N"
  const std::string& runtime_dir() const { return runtime_dir_; }
  // The session bus the desktop's services are on.
  const std::string& bus_address() const { return bus_address_; }

  // WAYLAND_DISPLAY, DISPLAY, the session bus and the desktop's names, for
  // a program started in this session.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  ChildProcess Start(std::vector<std::string> argv,
                     std::vector<std::pair<std::string, std::string>> environment = {}) const;

  // Through KWin's fake input, as a keyboard or a mouse would: a key press
  // and release (Linux input code), or a left click at a layout point.
  void PressKey(int code) const;
  void Click(int x, int y) const;

  // The portal's KDE back end, to be ended as a crash would end it.
  std::optional<ChildProcess>& portal_backend() { return portal_backend_; }
  // PipeWire, whose end makes the desktop close its screen casting sessions.
  std::optional<ChildProcess>& pipewire() { return pipewire_; }

  // What KWin, XWayland and the portals wrote so far.
  std::string Log() const;

 private:
  void Control(std::vector<std::string> arguments) const;

  Options options_;
  std::string runtime_dir_;
  std::string wayland_display_;
  std::string display_;
  std::string bus_address_;
  std::optional<ChildProcess> bus_;
  std::optional<ChildProcess> pipewire_;
  std::optional<ChildProcess> kwin_;
  std::optional<ChildProcess> portal_backend_;
  std::optional<ChildProcess> portal_;
};

}  // namespace e2e
