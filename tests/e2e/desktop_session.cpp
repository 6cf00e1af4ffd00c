// A private desktop session for the real-desktop tests.
#include "desktop_session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

constexpr char kFrontEnd[] = "/usr/libexec/xdg-desktop-portal";

// Runs the command to its end; anything but exit status 0 within 10 s counts as failure.
bool Succeeds(std::vector<std::string> argv, const Environment& environment) {
  ChildProcess process(ChildProcess::Options{.argv = std::move(argv), .environment = environment});
  return process.WaitExit(Milliseconds(10000)) == std::optional<int>(0);
}

// The processes whose environment names this bus: those the bus started on
// demand (document and permission stores, other back ends, the
// accessibility bus) are children of nobody the test knows.
std::vector<pid_t> ProcessesOnBus(const std::string& address) {
  std::vector<pid_t> found;
  const std::string wanted = "DBUS_SESSION_BUS_ADDRESS=" + address;
  std::error_code error;
  // With the error code given, an unreadable /proc yields an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    // The test itself may carry the same address and must not end up among the processes to be
    // killed.
    if (pid == getpid()) continue;
    // A process that has ended meanwhile, or whose environment may not be read, gives no variables
    // and is passed over.
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    for (std::string variable; std::getline(environ, variable, '\0');) {
      if (variable == wanted) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

}  // namespace

std::string DesktopSession::Missing() {
  for (const char* program :
       {"dbus-daemon", "dbus-send", "dbus-update-activation-environment", "pipewire", kFrontEnd}) {
    if (FindProgram(program).empty()) {
      return std::string(program) +
             " is not installed (scripts/setup.sh installs dbus-daemon, pipewire and "
             "xdg-desktop-portal); the real desktop tests are skipped";
    }
  }
  return {};
}

DesktopSession::DesktopSession(Options options) : options_(options) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/clickchain-desktop.XXXXXX";
  // mkdtemp writes the final name over the X's in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  runtime_dir_ = pattern;
  chmod(runtime_dir_.c_str(), 0700);
  // Set before the first Start, which hands the address to each process through
  // ClientEnvironment().
  bus_address_ = "unix:path=" + runtime_dir_ + "/bus";
  // A constructor that throws never gets its destructor run, so the processes already started and
  // the directory are cleared away here.
  try {
    ChildProcess& bus =
        Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_address_});
    // The daemon process exists before it listens; dbus-send keeps failing until it can connect.
    if (!WaitUntil(
            [&] {
              return Succeeds({"dbus-send", "--session", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.Ping"},
                              ClientEnvironment());
            },
            Milliseconds(10000))) {
      throw std::runtime_error("the session bus did not start: " + bus.Output());
    }
    ChildProcess& pipewire = Start({"pipewire"});
    // Stays valid as more processes are added: the vector moves its unique_ptrs, not the
    // ChildProcess objects they own. The references Start returns rely on the same.
    pipewire_ = &pipewire;
    const std::string socket = runtime_dir_ + "/pipewire-0";
    if (!WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; }, Milliseconds(10000))) {
      throw std::runtime_error("pipewire did not start: " + pipewire.Output());
    }
    if (options_.wireplumber) Start({"wireplumber"});
  } catch (...) {
    Stop();
    throw;
  }
}

DesktopSession::~DesktopSession() {
  Stop();
}

Environment DesktopSession::ClientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_dir_}, {"DBUS_SESSION_BUS_ADDRESS", bus_address_}};
}

void DesktopSession::UpdateActivationEnvironment(const Environment& environment) const {
  std::vector<std::string> argv = {"dbus-update-activation-environment"};
  for (const auto& [name, value] : environment) argv.push_back(name + "=" + value);
  if (!Succeeds(argv, ClientEnvironment())) {
    throw std::runtime_error("dbus-update-activation-environment failed");
  }
}

// The order of the calls matters, as Stop() works from the back: the bus has to be the first
// process started.
ChildProcess& DesktopSession::Start(std::vector<std::string> argv, Environment environment) {
  for (auto& entry : ClientEnvironment()) environment.push_back(std::move(entry));
  processes_.push_back(std::make_unique<ChildProcess>(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)}));
  return *processes_.back();
}

ChildProcess& DesktopSession::StartPortalFrontEnd(const Environment& environment) {
  ChildProcess& front_end = Start({kFrontEnd}, environment);
  // On a timeout the front end stays in processes_, so it is still ended with the session.
  if (!WaitForName("org.freedesktop.portal.Desktop", Milliseconds(20000))) {
    throw std::runtime_error("xdg-desktop-portal did not take its name: " + front_end.Output());
  }
  return front_end;
}

bool DesktopSession::WaitForName(const std::string& name, Milliseconds timeout, bool owned) const {
  return WaitUntil(
      [&] {
        ChildProcess ask(
            ChildProcess::Options{.argv = {"dbus-send", "--session", "--print-reply",
                                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                                  .environment = ClientEnvironment()});
        ask.WaitExit(Milliseconds(10000));
        // Output without "boolean true", also from a call that failed, counts as no owner; with
        // `owned` false that ends the wait.
        return (ask.Output().find("boolean true") != std::string::npos) == owned;
      },
      timeout);
}

void DesktopSession::EndStrayProcesses() const {
  // Looked up once: the wait and the SIGKILL below cover just the processes found here.
  std::vector<pid_t> stray = ProcessesOnBus(bus_address_);
  for (pid_t pid : stray) kill(pid, SIGTERM);
  WaitUntil(
      [&] {
        for (pid_t pid : stray) {
          // Signal 0 delivers nothing and only tells whether the process still exists.
          if (kill(pid, 0) == 0) return false;
        }
        return true;
      },
      Milliseconds(3000));
  // Whatever outlived the 3 s after SIGTERM is ended by force.
  for (pid_t pid : stray) kill(pid, SIGKILL);
}

// May be called again, as the destructor does after an explicit Stop(): the list is empty and the
// directory name cleared by then.
void DesktopSession::Stop() {
  // The desktop's processes first, the bus last: a service that loses its
  // bus while its clients still talk to it may linger.
  while (!processes_.empty()) {
    // One process left means only the bus remains. The services it started are ended while it
    // still runs, so they do not lose it under their clients.
    if (processes_.size() == 1 && !bus_address_.empty()) EndStrayProcesses();
    processes_.pop_back();
  }
  if (!runtime_dir_.empty()) {
    // The document portal mounts a file system there; removing the
    // directory must not walk into it.
    const std::string documents = runtime_dir_ + "/doc";
    if (FindProgram("fusermount3").size() > 0) {
      // -z detaches the mount even while something still uses it. The exit status is not looked
      // at, since often nothing is mounted there.
      ChildProcess unmount(ChildProcess::Options{.argv = {"fusermount3", "-u", "-z", documents}});
      unmount.WaitExit(Milliseconds(5000));
    }
    std::error_code ignored;
    // Errors are swallowed because this also runs in the destructor, where an exception would end
    // the test program.
    std::filesystem::remove_all(runtime_dir_, ignored);
    runtime_dir_.clear();
  }
}

}  // namespace e2e
