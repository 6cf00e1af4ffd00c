// Headless Sway for the end-to-end tests.
#include "sway_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

std::runtime_error SystemFailure(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

// Who runs Sway: this process's own user, or "nobody" when that is root.
struct SwayUser {
  bool switch_to = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

SwayUser ChooseUser() {
  SwayUser user;
  user.uid = geteuid();
  user.gid = getegid();
  if (user.uid != 0) return user;
  user.switch_to = true;
  const passwd* nobody = getpwnam("nobody");
  // 65534 is the customary id of "nobody", used when the user database has no such entry.
  user.uid = nobody != nullptr ? nobody->pw_uid : 65534;
  user.gid = nobody != nullptr ? nobody->pw_gid : 65534;
  return user;
}

// The name XWayland's access control knows this process's user by.
std::string ThisUserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "root";
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream file(path);
  file << text;
  file.close();
  // Checked after close, because buffered text may fail to reach the disk only then.
  if (!file) throw std::runtime_error("cannot write " + path);
  // Sets the mode regardless of the umask: files written by root stay root's, and Sway running as
  // "nobody" must still read them.
  chmod(path.c_str(), mode);
}

// Builds the null-terminated array that execve takes. The pointers lead into `strings`, which must
// outlive the result and stay unchanged.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Tells without blocking whether the child is gone, collecting its exit status if so. ECHILD also
// counts as gone, since it means the status was collected earlier; a running child makes waitpid
// return 0.
bool Reaped(pid_t pid) {
  int status = 0;
  const pid_t got = waitpid(pid, &status, WNOHANG);
  return got == pid || (got < 0 && errno == ECHILD);
}

// The file in a runtime directory that names the test process owning it.
constexpr char kOwnerFile[] = "/owner";

// Removes the runtime directories of tests that died before they could:
// a Sway ended by its parent's death removes its sockets, not the directory.
void RemoveOrphanedDirectories(const std::string& parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("clickchain-sway.", 0) != 0) continue;
    std::ifstream owner_file(entry.path().string() + kOwnerFile);
    pid_t owner = 0;
    // Signal 0 only probes. Only ESRCH proves the owner dead: EPERM would mean a live process of
    // another user. A directory whose owner file is absent or still empty is kept, as its test may
    // just be starting.
    if (owner_file >> owner && owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
}

}  // namespace

std::string HeadlessSway::Missing() {
  for (const char* program : {"sway", "Xwayland", "xhost"}) {
    if (FindProgram(program).empty()) {
      return std::string(program) +
             " is not installed (scripts/setup.sh installs sway, xwayland and "
             "x11-xserver-utils); the headless Sway tests are skipped";
    }
  }
  return {};
}

std::string HeadlessSway::ParentDirectory() {
  // Another user's Sway must reach its directory: a TMPDIR private to root
  // would stop it, /tmp never does.
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' && !ChooseUser().switch_to ? tmp : "/tmp";
}

HeadlessSway::HeadlessSway(Options options) : options_(std::move(options)) {
  // The configuration needs at least one output, so an empty list means one of the default size.
  if (options_.outputs.empty()) options_.outputs.push_back(Output{});
  try {
    Launch();
    AwaitReady();
  } catch (...) {
    // The destructor does not run when a constructor throws, so a half-started Sway and its
    // directory are cleared away here.
    Stop();
    throw;
  }
}

HeadlessSway::~HeadlessSway() {
  Stop();
}

int HeadlessSway::width() const {
  int sum = 0;
  for (const Output& output : options_.outputs) sum += output.width;
  return sum;
}

// Outputs all start at y = 0, so the tallest one sets the height: 1280x1024 beside 1920x1080 makes
// a layout of 3200x1080.
int HeadlessSway::height() const {
  int tallest = 0;
  for (const Output& output : options_.outputs) tallest = std::max(tallest, output.height);
  return tallest;
}

void HeadlessSway::Launch() {
  const SwayUser user = ChooseUser();
  const std::string temporary = ParentDirectory();
  RemoveOrphanedDirectories(temporary);
  std::string pattern = temporary + "/clickchain-sway.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw SystemFailure("mkdtemp " + pattern, errno);
  // mkdtemp has replaced the X's in place, so `pattern` is now the real path. It is stored only
  // after success, because Stop deletes whatever runtime_dir_ names.
  runtime_dir_ = pattern;
  WriteFile(runtime_dir_ + kOwnerFile, std::to_string(getpid()) + "\n", 0644);

  const std::string sway_path = FindProgram("sway");
  if (sway_path.empty()) throw std::runtime_error(Missing());

  // Sway runs the script once XWayland is up: it opens XWayland to this
  // process's user (it admits only its own otherwise) and then tells the
  // harness both displays, the file renamed into place so it is never read
  // half written.
  const std::string ready = runtime_dir_ + "/ready";
  WriteFile(runtime_dir_ + "/ready.sh",
            "xhost +si:localuser:" + ThisUserName() +
                " >/dev/null 2>&1\n"
                "status=$?\n"
                "printf '%s %s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$status\" > " +
                ready + ".part\n" + "mv " + ready + ".part " + ready + "\n",
            0644);
  std::string config =
      "xwayland force\n"
      "default_border none\n"
      "default_floating_border none\n"
      "focus_follows_mouse no\n";
  int x = 0;
  for (size_t i = 0; i < options_.outputs.size(); ++i) {
    const Output& output = options_.outputs[i];
    config += "output HEADLESS-" + std::to_string(i + 1) + " resolution " +
              std::to_string(output.width) + "x" + std::to_string(output.height) + " position " +
              std::to_string(x) + " 0\n";
    // Each output starts where the previous one ends: with widths 1280 and 1920, HEADLESS-1 is at
    // 0 and HEADLESS-2 at 1280.
    x += output.width;
  }
  config += "exec /bin/sh " + runtime_dir_ + "/ready.sh\n";
  WriteFile(runtime_dir_ + "/config", config, 0644);

  // Sway and the ready script create files in this directory, so the user they run as must own it.
  // The files already written keep their owner and are only read.
  if (user.switch_to && chown(runtime_dir_.c_str(), user.uid, user.gid) != 0) {
    throw SystemFailure("cannot hand " + runtime_dir_ + " to uid " + std::to_string(user.uid),
                        errno);
  }
  chmod(runtime_dir_.c_str(), 0700);

  // A clean environment: an inherited DISPLAY or WAYLAND_DISPLAY would make
  // Sway a client of that desktop.
  std::vector<std::string> environment = {
      "PATH=" + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin"),
      "HOME=" + runtime_dir_,
      "XDG_RUNTIME_DIR=" + runtime_dir_,
      "WLR_BACKENDS=headless",
      "WLR_RENDERER=pixman",
      "WLR_LIBINPUT_NO_DEVICES=1",
      "WLR_HEADLESS_OUTPUTS=" + std::to_string(options_.outputs.size()),
  };
  std::vector<std::string> argv = {"sway", "--config", runtime_dir_ + "/config"};
  // Built before the fork, because the child may not allocate memory.
  std::vector<char*> argv_pointers = CStrings(argv);
  std::vector<char*> environment_pointers = CStrings(environment);

  // An anonymous file needs no path or cleanup and never blocks the writer as a full pipe would.
  // Close-on-exec applies to this descriptor only; the child's copies made by dup2 survive the
  // exec and share one file offset, so output and errors do not overwrite each other.
  log_fd_ = memfd_create("e2e-sway-log", MFD_CLOEXEC);
  if (log_fd_ < 0) throw SystemFailure("cannot keep Sway's log", errno);

  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec. Its own process group, so
    // that XWayland, which Sway starts detached, is ended with it.
    setpgid(0, 0);
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(log_fd_, STDOUT_FILENO);
    dup2(log_fd_, STDERR_FILENO);
    if (user.switch_to) {
      // The order matters: once setuid has given up root, the process may no longer change its
      // groups.
      if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) {
        static const char kMessage[] = "cannot switch to the unprivileged user\n";
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        _exit(126);
      }
    }
    // After the switch of user, which clears it: Sway dies with the test.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died before prctl took effect, no signal would ever come; a changed parent id
    // reveals that case.
    if (getppid() != parent) _exit(127);
    if (chdir(runtime_dir_.c_str()) != 0) _exit(127);
    execve(sway_path.c_str(), argv_pointers.data(), environment_pointers.data());
    _exit(127);
  }
  if (pid_ < 0) throw SystemFailure("cannot start sway", errno);
  // Also from this side, so a Stop right after the fork finds the group.
  setpgid(pid_, pid_);
}

void HeadlessSway::AwaitReady() {
  const std::string ready = runtime_dir_ + "/ready";
  bool exited = false;
  // Generous: XWayland starts slowly on a busy machine.
  WaitUntil(
      [&] {
        // Checking the process as well ends the wait at once when Sway exits early, for example
        // over a bad configuration.
        exited = Reaped(pid_);
        return exited || access(ready.c_str(), R_OK) == 0;
      },
      Milliseconds(30000));
  // The exit status has been collected, so the id may be reused; -1 keeps Stop from signalling it.
  if (exited) pid_ = -1;
  std::ifstream file(ready);
  std::string socket_name;
  int xhost_status = -1;
  // The script writes three words, such as "wayland-1 :0 0". A file that never appeared fails the
  // same extraction, so both an early exit and a timeout end here.
  if (!(file >> socket_name >> display_ >> xhost_status)) {
    throw std::runtime_error(std::string("headless Sway ") +
                             (exited ? "exited" : "did not start XWayland within 30 s") +
                             "; its log:\n" + Log());
  }
  wayland_display_ = runtime_dir_ + "/" + socket_name;
  // A failed xhost matters only when Sway runs as another user; XWayland admits its own user
  // anyway.
  if (xhost_status != 0 && ChooseUser().switch_to) {
    throw std::runtime_error("xhost could not open XWayland " + display_ +
                             " to this user; Sway's log:\n" + Log());
  }
  // The script ran once XWayland answered xhost; still, wait for the
  // display to take this process as a client.
  const bool connects = WaitUntil(
      [&] {
        // An exception means "not yet" and leads to another try until the time is up.
        try {
          XConnection probe(display_);
          return true;
        } catch (const std::exception&) {
          return false;
        }
      },
      Milliseconds(10000));
  if (!connects) {
    throw std::runtime_error("XWayland " + display_ + " takes no client; Sway's log:\n" + Log());
  }
}

std::vector<std::pair<std::string, std::string>> HeadlessSway::ClientEnvironment() const {
  return {{"WAYLAND_DISPLAY", wayland_display_}, {"DISPLAY", display_}};
}

ChildProcess HeadlessSway::Start(
    std::vector<std::string> argv,
    std::vector<std::pair<std::string, std::string>> environment) const {
  for (auto& entry : ClientEnvironment()) environment.push_back(std::move(entry));
  return ChildProcess(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)});
}

void HeadlessSway::Command(const std::string& command) const {
  std::string socket;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_)) {
    const std::string name = entry.path().filename().string();
    // Sway puts its IPC socket in XDG_RUNTIME_DIR under a name that contains its process id, so it
    // is found by prefix.
    if (name.rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  }
  if (socket.empty()) throw std::runtime_error("Sway has no IPC socket in " + runtime_dir_);
  ChildProcess swaymsg(ChildProcess::Options{.argv = {"swaymsg", "--socket", socket, command}});
  const std::optional<int> status = swaymsg.WaitExit(Milliseconds(10000));
  // An empty optional also differs from 0, so a swaymsg still running after 10 s is reported as
  // failed too.
  if (status != 0) {
    throw std::runtime_error("swaymsg " + command + " failed: " + swaymsg.Output());
  }
}

std::string HeadlessSway::Log() const {
  std::string text;
  if (log_fd_ < 0) return text;
  char buffer[4096];
  // pread takes its own position, here the length read so far. A plain read would move the offset
  // that Sway's writes share, and later log lines would land in the wrong place.
  for (ssize_t got; (got = pread(log_fd_, buffer, sizeof buffer, off_t(text.size()))) > 0;) {
    text.append(buffer, size_t(got));
  }
  return text;
}

// Ends the process first, then removes the directory, so Sway can still clean up inside it. Each
// part resets its member, which makes a second call, or one after a partly failed Launch, skip
// what is already gone.
void HeadlessSway::Stop() {
  if (pid_ > 0) {
    // SIGTERM lets Sway end XWayland and remove its sockets and lock file.
    kill(pid_, SIGTERM);
    if (!WaitUntil([&] { return Reaped(pid_); }, Milliseconds(5000))) {
      // The negative id addresses the whole process group, so XWayland is killed along with Sway.
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // Left behind by a Sway that could not clean up.
      if (display_.size() > 1) {
        const std::string number = display_.substr(1);
        std::ifstream lock("/tmp/.X" + number + "-lock");
        pid_t owner = 0;
        // ":3" gives /tmp/.X3-lock. The files are removed only if the lock names this Sway, since
        // another server may hold that number by now.
        if (lock >> owner && owner == pid_) {
          unlink(("/tmp/.X11-unix/X" + number).c_str());
          unlink(("/tmp/.X" + number + "-lock").c_str());
        }
      }
    }
    // Whatever of its group is still there (XWayland, a script).
    kill(-pid_, SIGKILL);
    pid_ = -1;
  }
  if (!runtime_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
    runtime_dir_.clear();
  }
  if (log_fd_ >= 0) {
    close(log_fd_);
    log_fd_ = -1;
  }
}

// ---------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const WaylandButtonEvent& event) {
  return out << (event.press ? "press " : "release ") << event.button << " at (" << event.x << ", "
             << event.y << ")";
}

WaylandRecorder::WaylandRecorder(const HeadlessSway& sway)
    : WaylandRecorder(sway.ClientEnvironment()) {}

WaylandRecorder::WaylandRecorder(
    std::vector<std::pair<std::string, std::string>> client_environment,
    const std::string& output_name) {
  std::vector<std::string> argv = {E2E_WAYLAND_RECORDER};
  if (!output_name.empty()) argv.push_back(output_name);
  process_.emplace(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(client_environment)});
  std::string first_line;
  const bool ready = WaitUntil(
      [&] {
        const std::string output = process_->Output();
        const size_t end = output.find('\n');
        // Without a complete first line the wait goes on, unless the recorder has exited; then
        // first_line stays empty and the check below throws.
        if (end == std::string::npos) return process_->WaitExit(Milliseconds(0)).has_value();
        first_line = output.substr(0, end);
        return true;
      },
      Milliseconds(10000));
  std::istringstream words(first_line);
  std::string word;
  // The expected line is the word "ready" and the output's size, such as "ready 1280 1024".
  if (!ready || !(words >> word >> width_ >> height_) || word != "ready") {
    throw std::runtime_error("the Wayland recorder was not shown fullscreen; it said:\n" +
                             process_->Output());
  }
}

std::vector<WaylandButtonEvent> WaylandRecorder::Events(size_t count, Milliseconds timeout) const {
  std::vector<WaylandButtonEvent> events;
  // Parses the recorder's whole output again on each try, so `count` means events since it
  // started, not new ones. Lines that lack a field or begin with another word, such as the ready
  // line, are skipped.
  const auto read = [&] {
    events.clear();
    std::istringstream lines(process_->Output());
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string action;
      WaylandButtonEvent event;
      if (words >> action >> event.button >> event.x >> event.y >> event.received_us >>
              event.event_time_ms &&
          (action == "press" || action == "release")) {
        event.press = action == "press";
        events.push_back(event);
      }
    }
    return events.size() >= count;
  };
  // The result is ignored: after a timeout the caller gets the events read so far, possibly fewer
  // than `count`.
  WaitUntil(read, timeout);
  return events;
}

std::vector<int> WaylandRecorder::KeyPresses() const {
  std::vector<int> codes;
  std::istringstream lines(process_->Output());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string action;
    int code = 0;
    // Takes lines such as "key 30". Button lines drop out because their second word, "left" for
    // example, is no number or their first is not "key".
    if (words >> action >> code && action == "key") codes.push_back(code);
  }
  return codes;
}

}  // namespace e2e
