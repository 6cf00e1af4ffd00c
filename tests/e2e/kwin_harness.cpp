// Headless KDE Plasma for the end-to-end tests.
#include "kwin_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// Missing checks these same paths that the constructor later starts, so the two cannot disagree
// about which program is meant.
constexpr char kPortalBackend[] = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde";
constexpr char kPortal[] = "/usr/libexec/xdg-desktop-portal";

// Closing before the test flushes the buffer, so a write that fails only then is reported too.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

// A D-Bus call on the session bus that only has to succeed.
bool BusAnswers(const std::string& address, std::vector<std::string> call) {
  // With --print-reply dbus-send waits for the answer and exits with an error status when the call
  // fails. Anything but status 0 within 5 s counts as no answer.
  std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply"};
  argv.insert(argv.end(), call.begin(), call.end());
  ChildProcess send(
      ChildProcess::Options{.argv = argv, .environment = {{"DBUS_SESSION_BUS_ADDRESS", address}}});
  return send.WaitExit(Milliseconds(5000)) == std::optional<int>(0);
}

// Tells whether a mount point starts with path, so a mount on path + "/doc" counts as well as one
// on path itself. Each line gives the device, the mount point and a rest that is skipped.
bool Mounted(const std::string& path) {
  std::ifstream mounts("/proc/mounts");
  for (std::string device, mount_point, rest; mounts >> device >> mount_point;) {
    std::getline(mounts, rest);
    if (mount_point.rfind(path, 0) == 0) return true;
  }
  return false;
}

// The document portal, which the desktop's portal starts on the bus, mounts
// its file system inside the runtime directory and is unmounted only once
// it has noticed the bus's end: the directory goes after that.
void RemoveRuntimeDirectory(const std::string& path) {
  if (!WaitUntil([&] { return !Mounted(path); }, Milliseconds(5000))) {
    // The lazy unmount (-z) detaches the file system even while something still uses it, so that
    // the removal below does not walk into it.
    ChildProcess unmount(ChildProcess::Options{.argv = {"fusermount3", "-u", "-z", path + "/doc"}});
    unmount.WaitExit(Milliseconds(5000));
  }
  // The error_code overload does not throw on a file it cannot remove. This runs in the destructor
  // and in the constructor's catch block, where such an exception would end the program or hide
  // the first error.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The call succeeds whether or not the name has an owner, so the exit status alone is not enough
// and the printed reply must be searched.
bool NameOwned(const std::string& address, const std::string& name) {
  ChildProcess send(ChildProcess::Options{
      .argv = {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
      .environment = {{"DBUS_SESSION_BUS_ADDRESS", address}}});
  return send.WaitExit(Milliseconds(5000)) == std::optional<int>(0) &&
         send.Output().find("boolean true") != std::string::npos;
}

}  // namespace

// Reports the first program that is absent or not executable, and returns an empty string when all
// can be run.
std::string HeadlessKWin::Missing() {
  for (const char* program :
       {"/usr/bin/kwin_wayland", "/usr/bin/Xwayland", "/usr/bin/pipewire", "/usr/bin/dbus-daemon",
        "/usr/bin/dbus-send", "/usr/bin/dbus-update-activation-environment", kPortalBackend,
        kPortal, E2E_KWIN_CONTROL}) {
    if (access(program, X_OK) != 0) {
      return std::string(program) +
             " is missing (scripts/setup.sh installs kwin-wayland, xwayland, pipewire, "
             "xdg-desktop-portal, xdg-desktop-portal-kde, qtwayland5 and "
             "plasma-wayland-protocols); the KDE tests are skipped";
    }
  }
  return {};
}

// Starts the session in order of dependence: bus, PipeWire, KWin, the output layout, then the
// portal's back end and front end. It returns with the layout applied and, if asked for, the
// portal answering; otherwise it cleans up and throws.
HeadlessKWin::HeadlessKWin(Options options) : options_(std::move(options)) {
  // KWin is started with the number of outputs, so an empty list becomes one output at 0,0 with
  // scale 1.
  if (options_.outputs.empty()) options_.outputs.push_back(Output{});
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/clickchain-kwin.XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. A failure here
  // throws outside the try block, as there is nothing to clean up yet.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  runtime_dir_ = pattern;
  // The XDG base directory specification requires a runtime directory that only its owner can
  // access.
  chmod(runtime_dir_.c_str(), 0700);
  try {
    // The session's own bus: the desktop's services register on it, and
    // nothing reaches the bus of whoever runs the tests.
    bus_address_ = "unix:path=" + runtime_dir_ + "/bus";
    // With HOME in the runtime directory, settings the services write there are removed with it.
    // The displays are blank because neither exists until KWin runs.
    const std::vector<std::pair<std::string, std::string>> session = {
        {"XDG_RUNTIME_DIR", runtime_dir_},
        {"HOME", runtime_dir_},
        {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""}};
    bus_.emplace(ChildProcess::Options{
        .argv = {"dbus-daemon", "--session", "--nofork", "--address=" + bus_address_},
        .environment = session});
    // The bus owns this name itself, so a positive answer shows that it accepts connections.
    if (!WaitUntil([&] { return NameOwned(bus_address_, "org.freedesktop.DBus"); },
                   Milliseconds(10000))) {
      throw std::runtime_error("the session bus did not start: " + bus_->Output());
    }
    // KDE's screen casting makes its streams on PipeWire.
    pipewire_.emplace(ChildProcess::Options{.argv = {"pipewire"}, .environment = session});

    // /usr/bin/kwin_wayland carries a file capability that a container's
    // exec refuses; a copy carries none. Its own name it must keep: KWin
    // loads its platform plugin only into a program of that name.
    std::filesystem::create_directory(runtime_dir_ + "/bin");
    const std::string kwin = runtime_dir_ + "/bin/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin);
    chmod(kwin.c_str(), 0755);
    // KWin runs the script, detached, once XWayland is up: it tells the
    // harness both displays (renamed into place so it is never read half
    // written) and hands them to the bus's activation.
    const std::string ready = runtime_dir_ + "/ready";
    // The activation environment is updated before the ready file appears, so services the bus
    // starts after that point get both displays.
    WriteFile(runtime_dir_ + "/ready.sh",
              "dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP "
              "XDG_SESSION_TYPE\n"
              "printf '%s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > " +
                  ready + ".part\nmv " + ready + ".part " + ready + "\n");
    std::vector<std::pair<std::string, std::string>> kwin_environment = session;
    // Lets kwin_control use org_kde_kwin_fake_input and the output layout.
    kwin_environment.emplace_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    kwin_.emplace(ChildProcess::Options{
        .argv = {kwin, "--virtual", "--xwayland", "--socket", "wayland-kwin", "--width",
                 std::to_string(options_.width), "--height", std::to_string(options_.height),
                 "--output-count", std::to_string(options_.outputs.size()), "--no-lockscreen",
                 "--no-kactivities", "sh " + runtime_dir_ + "/ready.sh"},
        .environment = kwin_environment});
    // Generous: XWayland starts slowly on a busy machine.
    WaitUntil([&] { return access(ready.c_str(), R_OK) == 0 || kwin_->WaitExit(Milliseconds(0)); },
              Milliseconds(30000));
    std::ifstream file(ready);
    std::string socket;
    // A line such as "wayland-kwin :1" gives the socket "wayland-kwin" and the display ":1".
    if (!(file >> socket >> display_)) {
      throw std::runtime_error("headless KWin did not start XWayland within 30 s; its log:\n" +
                               Log());
    }
    // As an absolute path the socket is found without the help of XDG_RUNTIME_DIR.
    wayland_display_ = runtime_dir_ + "/" + socket;

    std::vector<std::string> layout = {"layout"};
    for (size_t i = 0; i < options_.outputs.size(); ++i) {
      const Output& output = options_.outputs[i];
      std::ostringstream scale;
      // The stream writes 2 as "2" and 1.5 as "1.5", which kwin_control reads back with atof.
      scale << output.scale;
      layout.insert(layout.end(), {OutputName(i), std::to_string(output.x),
                                   std::to_string(output.y), scale.str()});
    }
    // One call carries all outputs, such as "layout Virtual-0 0 0 1 Virtual-1 300 800 2", so they
    // change together. A refusal throws and ends the construction.
    Control(layout);

    if (options_.portal) {
      std::vector<std::pair<std::string, std::string>> portal_environment = ClientEnvironment();
      // Makes the back end, a Qt program, a Wayland client of KWin rather than an X11 one on
      // XWayland.
      portal_environment.emplace_back("QT_QPA_PLATFORM", "wayland");
      portal_backend_.emplace(
          ChildProcess::Options{.argv = {kPortalBackend}, .environment = portal_environment});
      // The back end must own its name before the front end starts, so that the front end finds it
      // there.
      if (!WaitUntil(
              [&] { return NameOwned(bus_address_, "org.freedesktop.impl.portal.desktop.kde"); },
              Milliseconds(20000))) {
        throw std::runtime_error("xdg-desktop-portal-kde did not come up:\n" + Log());
      }
      portal_.emplace(ChildProcess::Options{.argv = {kPortal}, .environment = portal_environment});
      if (!WaitUntil(
              [&] {
                // Asks for more than an owned name: the property can be read only once the
                // RemoteDesktop interface is offered.
                return BusAnswers(
                    bus_address_,
                    {"--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                     "org.freedesktop.DBus.Properties.Get",
                     "string:org.freedesktop.portal.RemoteDesktop", "string:version"});
              },
              Milliseconds(20000))) {
        throw std::runtime_error("xdg-desktop-portal offers no RemoteDesktop:\n" + Log());
      }
    }
  } catch (...) {
    // The destructor does not run when the constructor throws, so its steps are repeated here;
    // keep the two in the same order. Resetting a process that was not started does nothing.
    portal_.reset();
    portal_backend_.reset();
    kwin_.reset();
    pipewire_.reset();
    bus_.reset();
    RemoveRuntimeDirectory(runtime_dir_);
    throw;
  }
}

// Ends the programs in reverse order of their start, clients before what they depend on. The bus
// has to end before the directory is removed, since its end is what makes the document portal
// unmount.
HeadlessKWin::~HeadlessKWin() {
  portal_.reset();
  portal_backend_.reset();
  kwin_.reset();
  pipewire_.reset();
  bus_.reset();
  RemoveRuntimeDirectory(runtime_dir_);
}

// The mode's width divided by the scale and rounded: 1280 at scale 2 gives 640, at 1.5 it gives
// 853. An index out of range throws std::out_of_range.
int HeadlessKWin::OutputWidth(size_t index) const {
  return int(std::lround(options_.width / options_.outputs.at(index).scale));
}

int HeadlessKWin::OutputHeight(size_t index) const {
  return int(std::lround(options_.height / options_.outputs.at(index).scale));
}

// Complete only after KWin has reported its displays, which is why the constructor calls it no
// earlier than for the layout.
std::vector<std::pair<std::string, std::string>> HeadlessKWin::ClientEnvironment() const {
  return {{"WAYLAND_DISPLAY", wayland_display_}, {"DISPLAY", display_},
          {"XDG_RUNTIME_DIR", runtime_dir_},     {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
          {"XDG_CURRENT_DESKTOP", "KDE"},        {"XDG_SESSION_TYPE", "wayland"}};
}

ChildProcess HeadlessKWin::Start(
    std::vector<std::string> argv,
    std::vector<std::pair<std::string, std::string>> environment) const {
  for (auto& entry : ClientEnvironment()) environment.push_back(std::move(entry));
  return ChildProcess(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)});
}

// Runs kwin_control in the session and throws unless it exits with 0 within 10 s. The program goes
// in front, so at(1) in the message is the command, such as "layout".
void HeadlessKWin::Control(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), E2E_KWIN_CONTROL);
  ChildProcess control = Start(arguments);
  if (control.WaitExit(Milliseconds(10000)) != std::optional<int>(0)) {
    throw std::runtime_error("kwin_control " + arguments.at(1) + " failed: " + control.Output());
  }
}

void HeadlessKWin::PressKey(int code) const {
  Control({"key", std::to_string(code)});
}

// Takes layout coordinates, so a point on an output needs its origin added: 620,390 on an output
// at 300,800 is 920,1190.
void HeadlessKWin::Click(int x, int y) const {
  Control({"click", std::to_string(x), std::to_string(y)});
}

// Leaves out what has not been started, so the constructor can use it in its error messages at any
// stage.
std::string HeadlessKWin::Log() const {
  std::string text;
  if (kwin_) text += "--- KWin and XWayland:\n" + kwin_->Output();
  if (portal_backend_) text += "--- xdg-desktop-portal-kde:\n" + portal_backend_->Output();
  if (portal_) text += "--- xdg-desktop-portal:\n" + portal_->Output();
  return text;
}

}  // namespace e2e
