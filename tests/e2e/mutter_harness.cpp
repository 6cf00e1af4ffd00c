// Headless mutter with GNOME's portal for the real-desktop tests.
#include "mutter_harness.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// The path is both what Missing() looks for and what the constructor starts, so the check covers
// the very program that is run.
constexpr char kBackEnd[] = "/usr/libexec/xdg-desktop-portal-gnome";

// Moves monitors through mutter's DisplayConfig: each kept monitor at its
// position in its current mode, the others off, until mutter ends.
constexpr char kApplyLayout[] = R"(
import sys, dbus
config = dbus.Interface(dbus.SessionBus().get_object(
    'org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig'),
    'org.gnome.Mutter.DisplayConfig')
serial, monitors, _, _ = config.GetCurrentState()
modes = {}
for (connector, _, _, _), monitor_modes, _ in monitors:
    for mode in monitor_modes:
        if mode[6].get('is-current', False) or connector not in modes:
            modes[connector] = mode[0]
logical = []
for index, argument in enumerate(sys.argv[1:]):
    connector, x, y = argument.split(':')
    logical.append((dbus.Int32(int(x)), dbus.Int32(int(y)), dbus.Double(1.0), dbus.UInt32(0),
                    dbus.Boolean(index == 0),
                    [(connector, modes[connector], dbus.Dictionary({}, signature='sv'))]))
config.ApplyMonitorsConfig(serial, dbus.UInt32(1), logical, dbus.Dictionary({}, signature='sv'))
)";

}  // namespace

// Gives the first reason the desktop cannot run, or an empty string when nothing is missing. The
// constructor does not ask, so callers check this before they build one.
std::string HeadlessMutter::Missing() {
  if (std::string missing = DesktopSession::Missing(); !missing.empty()) return missing;
  for (const char* program : {"mutter", "Xwayland", kBackEnd}) {
    if (FindProgram(program).empty()) {
      return std::string(program) +
             " is not installed (scripts/setup.sh installs mutter, xwayland and "
             "xdg-desktop-portal-gnome); the GNOME tests are skipped";
    }
  }
  return {};
}

// Brings the desktop up in dependency order: mutter with XWayland, the bus's activation
// environment, the portal back end, then the front end. Each step uses what the one before it
// produced, such as the display names read from the ready file.
HeadlessMutter::HeadlessMutter(Options options) : options_(std::move(options)) {
  // An explicitly emptied list would otherwise start mutter with no virtual monitor at all.
  if (options_.monitors.empty()) options_.monitors.push_back("1280x800");
  session_ = std::make_unique<DesktopSession>();
  try {
    const std::string& dir = session_->runtime_dir();
    // mutter runs its command once XWayland is up, with both displays set,
    // and ends when the command does: the command tells the harness and
    // then stays.
    const std::string ready = dir + "/ready";
    // The "mutter" after the script is the shell's $0, so "$@" starts at --headless. The exec
    // makes mutter the child process itself, so waiting on mutter_ waits for mutter and not for a
    // shell.
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "exec mutter \"$@\" >" + dir + "/mutter.log 2>&1",
                                     "mutter",
                                     "--headless",
                                     "--wayland",
                                     "--wayland-display",
                                     "wayland-mutter"};
    // Each monitor starts where the one before it ends: "1280x800" and "1024x768" give Meta-0 at x
    // 0 and Meta-1 at x 1280. These rectangles are worked out here, not read back from mutter.
    int x = 0;
    for (size_t i = 0; i < options_.monitors.size(); ++i) {
      argv.push_back("--virtual-monitor");
      argv.push_back(options_.monitors[i]);
      MonitorRect monitor{.connector = "Meta-" + std::to_string(i), .x = x};
      std::sscanf(options_.monitors[i].c_str(), "%dx%d", &monitor.width, &monitor.height);
      x += monitor.width;
      monitors_.push_back(monitor);
    }
    // The line is written to a .part file and renamed, so the wait below never finds a ready file
    // with only part of its text.
    argv.insert(argv.end(), {"--", "/bin/sh", "-c",
                             "printf '%s %s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" "
                             "\"$XAUTHORITY\" > " +
                                 ready + ".part && mv " + ready + ".part " + ready +
                                 " && exec sleep 2147483647"});
    // The window's places in the log: the dialog's answerer reads them.
    mutter_ = &session_->Start(std::move(argv), {{"MUTTER_DEBUG", "geometry"}});
    // An early exit of mutter, whatever its code, also ends the wait. The read below then finds no
    // file and throws at once, not after the full 30 seconds.
    const bool up = WaitUntil(
        [&] { return access(ready.c_str(), R_OK) == 0 || mutter_->WaitExit(Milliseconds(0)); },
        Milliseconds(30000));
    std::ifstream file(ready);
    std::string socket;
    // The three values are split at white space, so an empty one, XAUTHORITY for instance, makes
    // the last read fail and counts as a failed start.
    if (!up || !(file >> socket >> display_ >> xauthority_)) {
      throw std::runtime_error("headless mutter did not start XWayland; its log:\n" + Log());
    }
    wayland_display_ = dir + "/" + socket;
    // Has to come before the portal processes start, so that services the bus activates for them
    // get these displays.
    session_->UpdateActivationEnvironment({{"WAYLAND_DISPLAY", wayland_display_},
                                           {"DISPLAY", display_},
                                           {"XAUTHORITY", xauthority_},
                                           {"XDG_CURRENT_DESKTOP", "GNOME"},
                                           {"XDG_SESSION_TYPE", "wayland"}});
    // As in a GNOME session: with the X display too, or a dialog whose
    // parent is an X window is not put above that window.
    back_end_ = &session_->Start({kBackEnd}, {{"WAYLAND_DISPLAY", wayland_display_},
                                              {"DISPLAY", display_},
                                              {"XAUTHORITY", xauthority_},
                                              {"XDG_CURRENT_DESKTOP", "GNOME"}});
    if (!session_->WaitForName("org.freedesktop.impl.portal.desktop.gnome", Milliseconds(20000))) {
      throw std::runtime_error("xdg-desktop-portal-gnome did not take its name: " +
                               back_end_->Output());
    }
    front_end_ = &session_->StartPortalFrontEnd(
        {{"WAYLAND_DISPLAY", wayland_display_}, {"XDG_CURRENT_DESKTOP", "GNOME"}});
  } catch (...) {
    // The destructor does not run for a constructor that throws. The exception already carries the
    // log's text, which lies in the directory of the session ended here.
    Stop();
    throw;
  }
}

HeadlessMutter::~HeadlessMutter() {
  Stop();
}

Environment HeadlessMutter::ClientEnvironment() const {
  Environment environment = session_->ClientEnvironment();
  environment.insert(environment.end(), {{"WAYLAND_DISPLAY", wayland_display_},
                                         {"DISPLAY", display_},
                                         {"XAUTHORITY", xauthority_},
                                         {"XDG_CURRENT_DESKTOP", "GNOME"},
                                         {"XDG_SESSION_TYPE", "wayland"},
                                         {"XDG_STATE_HOME", StateHome()}});
  return environment;
}

std::string HeadlessMutter::StateHome() const {
  return session_->runtime_dir() + "/state";
}

// The child belongs to the caller, unlike the processes started through the session, which Stop()
// ends.
ChildProcess HeadlessMutter::Start(std::vector<std::string> argv, Environment environment) const {
  for (auto& entry : ClientEnvironment()) environment.push_back(std::move(entry));
  return ChildProcess(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)});
}

ChildProcess HeadlessMutter::AnswerShareDialog(Milliseconds timeout) const {
  // The answerer takes whole seconds, rounded down: 60000 ms is passed as 60, 1500 ms as 1. Each
  // monitor follows as connector:x,y,width,height, for example Meta-1:1280,0,1280,800.
  std::vector<std::string> argv = {"/usr/bin/python3", E2E_GNOME_SHARE_DIALOG,
                                   session_->runtime_dir() + "/mutter.log",
                                   std::to_string(timeout.count() / 1000)};
  for (const MonitorRect& monitor : monitors_) {
    argv.push_back(monitor.connector + ":" + std::to_string(monitor.x) + "," +
                   std::to_string(monitor.y) + "," + std::to_string(monitor.width) + "," +
                   std::to_string(monitor.height));
  }
  return Start(std::move(argv));
}

// Only the connector and position of each entry count; sizes come from monitors_. The first entry
// becomes the primary monitor, and monitors left out are switched off.
void HeadlessMutter::ApplyLayout(const std::vector<MonitorRect>& layout) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kApplyLayout};
  std::vector<MonitorRect> kept;
  for (const MonitorRect& wanted : layout) {
    argv.push_back(wanted.connector + ":" + std::to_string(wanted.x) + ":" +
                   std::to_string(wanted.y));
    for (const MonitorRect& monitor : monitors_) {
      if (monitor.connector != wanted.connector) continue;
      kept.push_back(monitor);
      kept.back().x = wanted.x;
      kept.back().y = wanted.y;
    }
  }
  ChildProcess apply = Start(std::move(argv));
  // A timeout yields no exit code, which differs from 0 too and so also throws. monitors_ is
  // replaced only after success, so a refused layout leaves it as it was.
  if (apply.WaitExit(Milliseconds(20000)) != std::optional<int>(0)) {
    throw std::runtime_error("mutter refused the layout: " + apply.Output());
  }
  monitors_ = kept;
}

// Empty once Stop() has dropped the session, and also while mutter has not created its log yet.
std::string HeadlessMutter::Log() const {
  if (!session_) return {};
  std::ifstream file(session_->runtime_dir() + "/mutter.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The three pointers refer to children the session owns, so they are cleared before it goes. A
// second call does nothing, which lets the destructor follow an explicit Stop().
void HeadlessMutter::Stop() {
  back_end_ = front_end_ = mutter_ = nullptr;
  session_.reset();
}

}  // namespace e2e
