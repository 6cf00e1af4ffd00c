// Xvfb, X clients and child processes for the end-to-end tests.
#include "x_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

// Starts the X servers, window managers and programs of a test as child processes and drives and
// inspects their displays through Xlib. ChildProcess runs one program and keeps its output; the
// server and window manager types each hold one, and their constructors return once it is ready or
// throw with what it printed. Recorder, key receiver and observer each own a connection and
// collect events when one of their methods drains it, so nothing is noted between calls. WaitUntil
// polls a condition, while ReadUntil sleeps on the connection's socket. Injected input ends with
// an XSync, so the server has handled it on return, though the program it was meant for may not
// have.
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the error number as an argument because errno can be overwritten by cleanup calls made
// between the failure and the throw.
std::runtime_error SystemFailure(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

// Inherited entries whose name appears in `changes` are dropped before the changes are appended,
// so a name never stands there once with the old and once with the new value. With DISPLAY=:0
// inherited and {"DISPLAY", ":99"} given, the child sees only DISPLAY=:99.
std::vector<std::string> MergedEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string key = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.first == key;
    if (!replaced) merged.push_back(text);
  }
  for (const auto& [key, value] : changes) merged.push_back(key + "=" + value);
  return merged;
}

// The pointers refer into `strings`, which must stay alive and unchanged for as long as they are
// used. The closing null is how execve finds the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the connection's events with `drain` until `done` holds, waiting in
// poll() on the socket in between. Xlib may already have queued events during
// an earlier round trip, which poll() would not see: hence drain first.
bool ReadUntil(Display* display, const std::function<void()>& drain,
               const std::function<bool()>& done, Milliseconds timeout) {
  // Fixed once, so events that do not satisfy `done` cannot prolong the wait. As the drain and the
  // test come before the clock is looked at, a timeout of zero still takes in what has already
  // arrived.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    drain();
    if (done()) return true;
    // Rounded up: 0.4 ms left becomes a wait of 1 ms, where rounding down would give 0 and end the
    // wait early.
    const auto left = std::chrono::ceil<Milliseconds>(deadline - Clock::now());
    if (left <= Milliseconds(0)) return false;
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    // The result needs no look. Whether data came, the time ran out or a signal interrupted the
    // call, the next round drains, tests and checks the deadline again.
    poll(&socket, 1, static_cast<int>(left.count()));
  }
}

// Catches the X errors of calls on windows that belong to another program
// and may vanish at any moment; Xlib's default handler would exit the test.
class ErrorTrap {
 public:
  // Requests are buffered and their errors come back later. The sync before the switch lets errors
  // of earlier requests reach the handler that was installed for them, so they are not counted
  // here.
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    trapped_display = display_;
    errors = 0;
    previous = XSetErrorHandler(Count);
  }
  // The sync comes before the old handler returns, so that a late error of a trapped request is
  // still counted instead of reaching a handler that may exit the process.
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous);
    trapped_display = nullptr;
  }
  // Asks the server to finish everything sent so far; without that round trip, an error of the
  // last request might not have arrived yet and the answer would be a premature false.
  bool Failed() {
    XSync(display_, False);
    return errors > 0;
  }

 private:
  // The handler is process-wide, so errors of other connections arrive here as well; those are
  // passed on to the handler that was set before.
  static int Count(Display* display, XErrorEvent* event) {
    if (display == trapped_display) {
      ++errors;
      return 0;
    }
    return previous != nullptr ? previous(display, event) : 0;
  }

  // Xlib gives a handler no user data, hence the static state. It holds one trap at a time: a
  // second one made inside the first would save Count as its `previous` and reset the error count.
  // Methods here therefore finish calls that set a trap of their own before setting one, or close
  // its scope first.
  static inline Display* trapped_display = nullptr;
  static inline int errors = 0;
  static inline XErrorHandler previous = nullptr;
  Display* display_;
};

// Gives the bytes of a property of 8-bit items and stores its type in `type`, which the caller
// needs to know the encoding. An unset property or one with wider items gives nullopt, whereas a
// property that is set but empty gives an empty string.
std::optional<std::string> TextProperty(Display* display, Window window, Atom property,
                                        Atom* type) {
  int format = 0;
  unsigned long length = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 1 << 16 allows 262144 bytes; anything beyond that is
  // left out of the result.
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, AnyPropertyType, type,
                         &format, &length, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (*type != None && format == 8) text.emplace(reinterpret_cast<char*>(data), length);
  if (data != nullptr) XFree(data);
  return text;
}

// 32-bit items (CARDINAL, WINDOW, ATOM) of a property; empty when unset.
std::vector<unsigned long> LongsProperty(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long length = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Enough for a window icon of 256 x 256 pixels and its size.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 17, False,
                         AnyPropertyType, &type, &format, &length, &after, &data) == Success &&
      type != None && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    items.assign(longs, longs + length);
  }
  if (data != nullptr) XFree(data);
  return items;
}

// Looks only at the names of the window's properties, which is enough where presence alone
// matters, as with WM_STATE. A window with no properties yields a null list and a count of 0, so
// the loop is skipped.
bool HasProperty(Display* display, Window window, Atom property) {
  int count = 0;
  Atom* atoms = XListProperties(display, window, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || atoms[i] == property;
  if (atoms != nullptr) XFree(atoms);
  return found;
}

// The server lists children from the bottom of the stack to the top. FindWindow, WaitForWindow and
// IsAbove rely on that order, so it must be kept. A window that is gone or has no children gives
// an empty list.
std::vector<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children != nullptr) {
    windows.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return windows;
}

// The window a program made inside a top-level window: a window manager
// marks the clients it manages with WM_STATE and reparents them into its
// frames. Without one, the top-level window is the program's own.
Window ClientOf(Display* display, Window top_level) {
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  std::vector<Window> level = {top_level};
  // Searches breadth first, starting with the top-level window itself, so the marked window
  // nearest to the root wins over one nested deeper. A window that vanishes during the search just
  // adds no children, provided the caller has set an ErrorTrap.
  while (!level.empty()) {
    std::vector<Window> next;
    for (Window window : level) {
      if (HasProperty(display, window, wm_state)) return window;
      const std::vector<Window> children = Children(display, window);
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return top_level;
}

// Window managers listen for such messages on the root, with `window` naming the one concerned;
// the two substructure masks are what delivers the event to them. This only asks: whether and when
// the window manager acts has to be observed separately.
void SendToRoot(Display* display, Window window, const char* message_type,
                std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message_type, False);
  event.xclient.format = 32;
  // A format 32 message has room for five longs, so `data` may hold at most five items. Those not
  // given stay 0 from the initialisation of `event`.
  int i = 0;
  for (long item : data) event.xclient.data.l[i++] = item;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

// Each Latin-1 byte is the code point itself, so those from 0x80 up become two UTF-8 bytes. For
// 0xE9, the top two bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  // Has to be unsigned: where char is signed, 0xE9 would be negative, pass the test for ASCII and
  // be copied unconverted.
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

// Resolves a program as a shell would, before any fork. A name with a slash is returned without a
// check, so a wrong path shows up only when exec fails. An empty PATH entry stands for the current
// directory, and an empty result means nothing was found.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// ---------------------------------------------------------------------------

ChildProcess::ChildProcess(const Options& options) {
  if (options.argv.empty()) throw std::runtime_error("ChildProcess: no program given");
  const std::string& program = options.argv.front();
  const std::string path = FindProgram(program);
  if (path.empty()) throw std::runtime_error("cannot start " + program + ": not found on PATH");

  // Everything that allocates is done before the fork. In the child another thread's lock on the
  // heap could be held forever, so it may only use pointers prepared here.
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> environment = MergedEnvironment(options.environment);
  std::vector<char*> argv_pointers = CStrings(argv);
  std::vector<char*> environment_pointers = CStrings(environment);

  // In memory, so a killed test leaves no file behind.
  output_fd_ = memfd_create("e2e-child-output", MFD_CLOEXEC);
  if (output_fd_ < 0) throw SystemFailure("cannot keep the output of " + program, errno);

  // exec failures come back through this pipe; a successful exec closes it.
  int exec_status[2];
  if (pipe2(exec_status, O_CLOEXEC) != 0) {
    close(output_fd_);
    throw SystemFailure("pipe", errno);
  }
  // Noted before the fork so that the child can compare it with its actual parent.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec. The child dies with the test,
    // so a crashed or timed-out test leaves no Xvfb behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died between fork and prctl, the death signal was requested too late and would
    // never come. The child then has another parent already and leaves by itself.
    if (getppid() != parent) _exit(127);
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    // The descriptors made by dup2 do not carry close-on-exec, so the program keeps them although
    // output_fd_ itself is closed by exec. Both refer to one open file with one offset, which
    // keeps stdout and stderr in the order they were written.
    dup2(output_fd_, STDOUT_FILENO);
    dup2(output_fd_, STDERR_FILENO);
    // Cleared in the child alone, after the fork: the parent's descriptor keeps its flag, so
    // another process started meanwhile does not inherit it.
    if (options.inherited_fd >= 0) fcntl(options.inherited_fd, F_SETFD, 0);
    // A failed chdir is reported as a failed exec is, with its errno through the pipe, so the
    // parent throws the same kind of error for both.
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = write(exec_status[1], &error, sizeof error);
      _exit(127);
    }
    execve(path.c_str(), argv_pointers.data(), environment_pointers.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(exec_status[1], &error, sizeof error);
    _exit(127);
  }
  // Saved at once, as the close that follows may change errno.
  const int fork_error = errno;
  // The parent must give up its write end before reading. While it held one, the read below would
  // never see the end of the pipe after a successful exec.
  close(exec_status[1]);
  if (pid_ < 0) {
    close(exec_status[0]);
    close(output_fd_);
    throw SystemFailure("cannot start " + program, fork_error);
  }
  int exec_error = 0;
  ssize_t got;
  do {
    // Blocks until the child has either run exec, which closes the pipe and yields 0 bytes, or
    // sent the errno of the step that failed. The constructor thus returns only after the outcome
    // is known.
    got = read(exec_status[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(exec_status[0]);
  if (got == sizeof exec_error) {
    // The destructor does not run for an object whose constructor throws, so the dead child is
    // reaped and the output file closed by hand.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(output_fd_);
    throw SystemFailure("cannot start " + path, exec_error);
  }
}

// The source is left with -1 for both process and file, so its destructor neither stops the
// program nor closes the output now owned by the new object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exit_status_(other.exit_status_),
      output_fd_(std::exchange(other.output_fd_, -1)) {}

ChildProcess::~ChildProcess() {
  // Once WaitExit has collected the status, the system may give the process id to another program,
  // so no signal is sent after that.
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGTERM);
    // SIGTERM gives the program three seconds to clean up after itself. SIGKILL cannot be ignored,
    // so the blocking waitpid after it comes to an end.
    if (!WaitExit(Milliseconds(3000))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (output_fd_ >= 0) close(output_fd_);
}

// Returns the exit status, or nullopt if the program still runs when the time is up; a timeout of
// zero just looks. The status is kept in exit_status_, since a process can be reaped only once,
// and later calls return it again.
std::optional<int> ChildProcess::WaitExit(Milliseconds timeout) {
  WaitUntil(
      [this] {
        if (exit_status_ || pid_ <= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // Death by a signal is given in the shell's form: SIGKILL, number 9, becomes 137. A
        // program that itself exits with 137 looks the same.
        exit_status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return true;
      },
      timeout);
  return exit_status_;
}

// Returns everything written so far, also while the program is still running, and starts from the
// beginning on each call.
std::string ChildProcess::Output() const {
  std::string text;
  char buffer[4096];
  // pread takes its own position, here the number of bytes already collected. A plain read would
  // move the offset shared with the child's stdout and stderr, and the child would then write in
  // the wrong place.
  for (ssize_t got; (got = pread(output_fd_, buffer, sizeof buffer, text.size())) > 0;) {
    text.append(buffer, got);
  }
  return text;
}

// ---------------------------------------------------------------------------

namespace {

// Starts an X server that picks its display itself (-displayfd, inserted
// after argv[0]) and returns it with the display's name, once that display
// accepts a client; `package` names what provides the server.
std::pair<ChildProcess, std::string> StartServer(
    std::vector<std::string> argv, const std::string& package,
    std::vector<std::pair<std::string, std::string>> environment = {}) {
  int display_fd[2];
  if (pipe2(display_fd, O_CLOEXEC) != 0) throw SystemFailure("pipe", errno);
  // The child inherits the descriptor under the same number, so the number can be passed as text.
  // `argv` needs at least the program's name, as the option goes in right after it.
  argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(display_fd[1])});
  std::optional<ChildProcess> process;
  try {
    process.emplace(ChildProcess::Options{
        .argv = argv, .environment = std::move(environment), .inherited_fd = display_fd[1]});
  } catch (const std::exception& error) {
    close(display_fd[0]);
    close(display_fd[1]);
    throw std::runtime_error(std::string(error.what()) + " (the " + package + " package provides " +
                             argv[0] + ")");
  }
  // With the parent's copy closed, a server that dies before reporting ends the pipe, and the loop
  // below stops at once instead of waiting out its 15 seconds.
  close(display_fd[1]);

  // The server writes the number once its sockets listen, and closes its end.
  std::string number;
  const auto deadline = Clock::now() + Milliseconds(15000);
  // Reads one byte at a time up to the newline, which shows that the number is complete: "9" alone
  // might be the start of "99". Timeout, end of the pipe and read errors all leave the loop
  // without a newline, which is the failure tested below.
  for (char c = 0; number.empty() || number.back() != '\n';) {
    const auto left = std::chrono::ceil<Milliseconds>(deadline - Clock::now());
    pollfd readable{display_fd[0], POLLIN, 0};
    if (left <= Milliseconds(0) || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    if (read(display_fd[0], &c, 1) != 1) break;
    number += c;
  }
  close(display_fd[0]);
  if (number.empty() || number.back() != '\n') {
    // No waiting here: the status is added to the message only if the server has already exited.
    // The throw then destroys `process`, which stops a server that is still running.
    const std::optional<int> status = process->WaitExit(Milliseconds(0));
    throw std::runtime_error(
        argv[0] + " did not report a display" +
        (status ? " (exit status " + std::to_string(*status) + ")" : std::string()) +
        "; its output:\n" + process->Output());
  }
  // Drops the newline, so "99\n" becomes the display name ":99".
  number.pop_back();
  const std::string display = ":" + number;

  Display* probe = nullptr;
  WaitUntil([&] { return (probe = XOpenDisplay(display.c_str())) != nullptr; });
  if (probe == nullptr) throw std::runtime_error(argv[0] + " on " + display + " accepts no client");
  XCloseDisplay(probe);
  return {std::move(*process), display};
}

std::pair<int, int> ScreenSize(const std::string& display) {
  XConnection connection(display);
  Display* x = connection.get();
  return {DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
}

}  // namespace

XvfbServer::XvfbServer(std::vector<std::string> extra_arguments) {
  std::vector<std::string> argv = {"Xvfb",    "-nolisten", "tcp",         "-noreset",
                                   "-screen", "0",         "1280x1024x24"};
  argv.insert(argv.end(), extra_arguments.begin(), extra_arguments.end());
  auto [process, display] = StartServer(argv, "xvfb");
  process_.emplace(std::move(process));
  display_ = display;
  // Asked of the running server instead of taken from the arguments above, since extra_arguments
  // follow the default screen and may set another one.
  std::tie(width_, height_) = ScreenSize(display_);
}

ChildProcess XvfbServer::Start(std::vector<std::string> argv,
                               std::vector<std::pair<std::string, std::string>> environment) const {
  // MergedEnvironment drops the DISPLAY inherited from the test's own session, so the program
  // opens its windows on this server.
  environment.emplace_back("DISPLAY", display_);
  return ChildProcess(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)});
}

// Destroying the ChildProcess ends the server and waits until it is gone. The display name and
// size stay readable, but nothing answers on that display any more.
void XvfbServer::Stop() {
  process_.reset();
}

// ---------------------------------------------------------------------------

NestedServer::NestedServer(const XvfbServer& outer) : outer_(outer) {
  // Its window takes the outer screen's corner, with no window manager to
  // move it, so a point on the outer screen is the same point inside.
  // -no-host-grab: Ctrl+Shift would otherwise take the outer keyboard.
  auto [process, display] =
      StartServer({"Xephyr", "-nolisten", "tcp", "-noreset", "-no-host-grab", "-screen",
                   std::to_string(outer.width()) + "x" + std::to_string(outer.height())},
                  "xserver-xephyr", {{"DISPLAY", outer.display()}});
  process_.emplace(std::move(process));
  display_ = display;
}

ChildProcess NestedServer::Start(
    std::vector<std::string> argv,
    std::vector<std::pair<std::string, std::string>> environment) const {
  // Points the program at the nested display; the outer one is used only by the nested server
  // itself.
  environment.emplace_back("DISPLAY", display_);
  return ChildProcess(
      ChildProcess::Options{.argv = std::move(argv), .environment = std::move(environment)});
}

// ---------------------------------------------------------------------------

WindowManager::WindowManager(const XvfbServer& server, const std::string& program) {
  XConnection connection(server.display());
  Display* x = connection.get();
  // The root keeps the properties a window manager set after it has gone:
  // those of one that ran before on this server would pass the wait below
  // before this one manages anything.
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}) {
    XDeleteProperty(x, DefaultRootWindow(x), XInternAtom(x, name, False));
  }
  // The window manager will use a connection of its own, and the server keeps no order between
  // connections. The sync makes sure the old properties are gone before the new process can set
  // them.
  XSync(x, False);
  try {
    process_.emplace(server.Start({program, "--sm-disable"}));
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string(error.what()) + " (scripts/setup.sh installs " + program +
                             ")");
  }
  // A window manager announces itself with a window of its own named on the
  // root; a window mapped before that would not be managed. openbox names
  // it early in its start, and a window mapped before it has also set the
  // work area was left unmapped and unframed now and then (4 runs in 190 on
  // a server with two RandR monitors; none in 300 after waiting for both).
  const bool managing = WaitUntil(
      [&] {
        const std::vector<unsigned long> check =
            LongsProperty(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK");
        return !check.empty() && check.front() != None &&
               !LongsProperty(x, DefaultRootWindow(x), "_NET_WORKAREA").empty();
      },
      Milliseconds(10000));
  if (!managing) {
    const std::optional<int> status = process_->WaitExit(Milliseconds(0));
    throw std::runtime_error(
        program + " did not manage " + server.display() +
        (status ? " (exit status " + std::to_string(*status) + ")" : std::string()) +
        "; its output:\n" + process_->Output());
  }
}

// ---------------------------------------------------------------------------

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // Throwing here means that an XConnection that exists has an open display, which is why the
  // destructor can close it without a test.
  if (display_ == nullptr) throw std::runtime_error("cannot open X display '" + display + "'");
}

XConnection::~XConnection() {
  XCloseDisplay(display_);
}

// ---------------------------------------------------------------------------

XRecorder::XRecorder(const std::string& display) : connection_(display) {
  Display* x = connection_.get();
  const int screen = DefaultScreen(x);
  XSetWindowAttributes attributes{};
  // No window manager may move or decorate it: it must cover the whole root.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(x, screen);
  // Selected when the window is created and so before it is mapped; the first Expose, which ends
  // the wait below, cannot be missed.
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask;
  window_ = XCreateWindow(x, RootWindow(x, screen), 0, 0, DisplayWidth(x, screen),
                          DisplayHeight(x, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(x, window_, "e2e recorder");
  XMapRaised(x, window_);
  // Clicks sent before the server has mapped the window would go to the root.
  if (!ReadUntil(
          x, [this] { Read(); }, [this] { return exposed_; }, Milliseconds(5000))) {
    throw std::runtime_error("the recorder window did not appear on " + display);
  }
}

// Counts all events since the recorder was made, not since this call. Press and release count
// separately, so three clicks need a `count` of 6.
bool XRecorder::WaitForEvents(size_t count, Milliseconds timeout) {
  return ReadUntil(
      connection_.get(), [this] { Read(); }, [&] { return events_.size() >= count; }, timeout);
}

void XRecorder::Read() {
  Display* x = connection_.get();
  // XPending tells how many events can be had without blocking, so XNextEvent never waits here and
  // the deadline in ReadUntil stays in force.
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
    if (event.type == Expose) exposed_ = true;
    if (event.type == ButtonPress || event.type == ButtonRelease) {
      const XButtonEvent& button = event.xbutton;
      events_.push_back({.press = event.type == ButtonPress,
                         .button = button.button,
                         .x_root = button.x_root,
                         .y_root = button.y_root,
                         .time_ms = static_cast<uint32_t>(button.time)});
    }
  }
}

// ---------------------------------------------------------------------------

XKeyReceiver::XKeyReceiver(const std::string& display, int x_position, int y_position)
    : connection_(display) {
  Display* x = connection_.get();
  const int screen = DefaultScreen(x);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(x, screen);
  attributes.event_mask = KeyPressMask | ExposureMask;
  window_ =
      XCreateWindow(x, RootWindow(x, screen), x_position, y_position, 200, 100, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(x, window_, "another program");
  XMapRaised(x, window_);
  if (!ReadUntil(
          x, [this] { Read(); }, [this] { return exposed_; }, Milliseconds(5000))) {
    throw std::runtime_error("the key receiver did not appear on " + display);
  }
  // Done only after the Expose, because X refuses the focus to a window that is not viewable yet
  // with a BadMatch error.
  XSetInputFocus(x, window_, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
}

// Returns all key presses since the window was made, not just the new ones. The condition given to
// ReadUntil is never true, so a call always takes the full `wait`, which also lets a test show
// that no key arrives.
std::vector<std::string> XKeyReceiver::Presses(Milliseconds wait) {
  // Whatever the server has sent so far is read now, also with no wait.
  XSync(connection_.get(), False);
  ReadUntil(
      connection_.get(), [this] { Read(); }, [] { return false; }, wait);
  return presses_;
}

void XKeyReceiver::Read() {
  Display* x = connection_.get();
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
    if (event.type == Expose) exposed_ = true;
    if (event.type == KeyPress) {
      // Index 0 is the key's unshifted symbol, so Shift+A is noted as "a", with the Shift key as a
      // press of its own before it. A key without a named symbol is noted as "?", which keeps the
      // number of presses right.
      const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
      presses_.push_back(name != nullptr ? name : "?");
    }
  }
}

// ---------------------------------------------------------------------------

XObserver::XObserver(const std::string& display) : connection_(display) {}

std::vector<XWindow> XObserver::TopLevelWindows() {
  Display* x = connection_.get();
  const std::vector<Window> children = Children(x, DefaultRootWindow(x));
  return {children.begin(), children.end()};
}

// Gives one window for each child of the root, in the same bottom to top order; a child without a
// managed client stands for itself. Menus and unmapped windows are therefore included.
std::vector<XWindow> XObserver::ClientWindows() {
  Display* x = connection_.get();
  // Frames and clients may vanish while they are looked at.
  ErrorTrap trap(x);
  std::vector<XWindow> clients;
  for (XWindow top_level : TopLevelWindows()) clients.push_back(ClientOf(x, top_level));
  return clients;
}

// Prefers the UTF-8 name and falls back to the older WM_NAME, which is converted when its type
// says Latin-1 and returned as it is otherwise. A window with no name and one that has vanished
// both give an empty string.
std::string XObserver::WindowName(XWindow window) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  Atom type = None;
  std::optional<std::string> name =
      TextProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), &type);
  if (name && !name->empty()) return *name;
  name = TextProperty(x, window, XA_WM_NAME, &type);
  if (!name || trap.Failed()) return {};
  return type == XA_STRING ? Latin1ToUtf8(*name) : *name;
}

std::optional<XWindow> XObserver::FindWindow(const std::string& name) {
  const std::vector<XWindow> windows = ClientWindows();
  // Goes from the top of the stack down, so of several windows with the same name the uppermost is
  // returned. Unmapped windows match too, unlike in WaitForWindow.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if (WindowName(*window) == name) return *window;
  }
  return std::nullopt;
}

std::optional<XWindow> XObserver::WaitForWindow(const std::string& name, Milliseconds timeout) {
  std::optional<XWindow> found;
  WaitUntil(
      [&] {
        // The list is fetched anew on each try, since the window may not exist yet, or may move
        // into a frame and so to another place in the tree.
        const std::vector<XWindow> windows = ClientWindows();
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
          if (WindowName(*window) == name && IsMapped(*window)) {
            found = *window;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

// Position of the window's inner corner on the screen and its size without border or frame. The
// attributes give x and y relative to the parent, which is the frame under a window manager, hence
// the translation to the root.
std::optional<WindowGeometry> XObserver::Geometry(XWindow window) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  XWindowAttributes attributes{};
  int root_x = 0, root_y = 0;
  Window child = 0;
  if (!XGetWindowAttributes(x, window, &attributes) ||
      !XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &root_x, &root_y, &child) ||
      trap.Failed()) {
    return std::nullopt;
  }
  return WindowGeometry{root_x, root_y, attributes.width, attributes.height};
}

bool XObserver::IsMapped(XWindow window) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  XWindowAttributes attributes{};
  // IsViewable requires all ancestors to be mapped as well, so a client inside a frame that is not
  // shown yet does not count as mapped.
  return XGetWindowAttributes(x, window, &attributes) && !trap.Failed() &&
         attributes.map_state == IsViewable;
}

std::optional<WindowGeometry> XObserver::FrameGeometry(XWindow client) {
  // Called before the trap below is set, because Geometry sets its own.
  const std::optional<WindowGeometry> inner = Geometry(client);
  if (!inner) return std::nullopt;
  Display* x = connection_.get();
  ErrorTrap trap(x);
  // left, right, top, bottom
  const std::vector<unsigned long> extents = LongsProperty(x, client, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) {
    const int left = int(extents[0]), right = int(extents[1]);
    const int top = int(extents[2]), bottom = int(extents[3]);
    // The extents are added around the client. A client at (105, 130) of 400 x 300 with extents 5,
    // 5, 30, 5 gives a frame at (100, 100) of 410 x 335.
    return WindowGeometry{inner->x - left, inner->y - top, inner->width + left + right,
                          inner->height + top + bottom};
  }
  // Without usable extents the frame is measured instead: climb from the client to the ancestor
  // that is a direct child of the root. With no window manager that is the client itself.
  Window top_level = client;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, top_level, &root, &parent, &children, &count)) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == root) break;
    top_level = parent;
  }
  Window root = 0;
  int left = 0, top = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(x, top_level, &root, &left, &top, &width, &height, &border, &depth) ||
      trap.Failed()) {
    return std::nullopt;
  }
  // X places a window by the outer corner of its border but leaves the border out of its size, so
  // it is added on both sides: a width of 200 with a border of 1 gives 202.
  return WindowGeometry{left, top, int(width + 2 * border), int(height + 2 * border)};
}

// What the window manager announces on the root, which need not be the window with the keyboard
// focus at this instant. Without a window manager, or with no window active, the result is
// nullopt.
std::optional<XWindow> XObserver::ActiveWindow() {
  Display* x = connection_.get();
  const std::vector<unsigned long> active =
      LongsProperty(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW");
  if (active.empty() || active.front() == None) return std::nullopt;
  return active.front();
}

// The managed windows as the window manager lists them, bottom to top. The list is empty when no
// window manager maintains it.
std::vector<XWindow> XObserver::ClientStacking() {
  Display* x = connection_.get();
  const std::vector<unsigned long> stacking =
      LongsProperty(x, DefaultRootWindow(x), "_NET_CLIENT_LIST_STACKING");
  return {stacking.begin(), stacking.end()};
}

std::vector<std::string> XObserver::WindowStates(XWindow window) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  std::vector<std::string> names;
  for (unsigned long atom : LongsProperty(x, window, "_NET_WM_STATE")) {
    char* name = XGetAtomName(x, atom);
    if (name != nullptr) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

std::vector<unsigned long> XObserver::PropertyLongs(XWindow window, const std::string& name) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  return LongsProperty(x, window, name.c_str());
}

bool XObserver::HasState(XWindow window, const std::string& state) {
  const std::vector<std::string> states = WindowStates(window);
  return std::find(states.begin(), states.end(), state) != states.end();
}

// As a request to the window manager this returns before anything happens and does nothing without
// one.
void XObserver::RequestMinimize(XWindow window) {
  SendToRoot(connection_.get(), window, "WM_CHANGE_STATE", {IconicState});
}

void XObserver::RequestMaximize(XWindow window) {
  Display* x = connection_.get();
  constexpr long kAdd = 1, kFromPager = 2;
  // Vertical and horizontal go into one message, which lets the window manager maximize in a
  // single step instead of two.
  SendToRoot(x, window, "_NET_WM_STATE",
             {kAdd, long(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
              long(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), kFromPager});
}

void XObserver::RequestActivate(XWindow window) {
  constexpr long kFromPager = 2;
  // The request names a pager, thus the user, as its source, because window managers may turn down
  // an application that asks for the focus by itself.
  SendToRoot(connection_.get(), window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, None});
}

void XObserver::RequestMove(XWindow window, int x, int y) {
  // The frame's corner (north-west gravity), x and y given, from a pager.
  constexpr long kNorthWest = 1, kX = 1 << 8, kY = 1 << 9, kFromPager = 2 << 12;
  // The flags add up to 1 + 256 + 512 + 8192 = 8961. The bits for width and height are not among
  // them, so the two zeros at the end do not resize the window.
  SendToRoot(connection_.get(), window, "_NET_MOVERESIZE_WINDOW",
             {kNorthWest | kX | kY | kFromPager, x, y, 0, 0});
}

void XObserver::WatchProperties(XWindow window) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  // Must be called before the change to be watched. A selection replaces the connection's earlier
  // one on the same window, so using this on the root would end what WatchMaps set up there. The
  // end of the trap syncs, so the selection is in force on return.
  XSelectInput(x, window, PropertyChangeMask);
}

// `count` is the total for this window and property since watching began, not since the call.
// Setting a property to the value it already has and deleting it are notified as changes as well.
bool XObserver::WaitForPropertyChanges(XWindow window, const std::string& property, size_t count,
                                       Milliseconds timeout) {
  const unsigned long atom = XInternAtom(connection_.get(), property.c_str(), False);
  const auto seen = [&] {
    return size_t(std::count(property_changes_.begin(), property_changes_.end(),
                             std::make_pair(window, atom)));
  };
  return ReadUntil(
      connection_.get(), [this] { ReadMaps(); }, [&] { return seen() >= count; }, timeout);
}

void XObserver::WatchMaps() {
  Display* x = connection_.get();
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  // Windows mapped by other programs after this return are reported. Without the sync, the
  // selection could still sit in the buffer while a program maps its window.
  XSync(x, False);
}

bool XObserver::WaitForMaps(size_t count, Milliseconds timeout) {
  return ReadUntil(
      connection_.get(), [this] { ReadMaps(); }, [&] { return maps_.size() >= count; }, timeout);
}

void XObserver::ReadMaps() {
  Display* x = connection_.get();
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
    // The program names its window before mapping it, so the name can be
    // read here; the window may be gone already, which leaves it empty.
    // Override-redirect windows (menus, tooltips, a window manager's own
    // pop-ups) are not windows of a program's design.
    if (event.type == PropertyNotify) {
      property_changes_.emplace_back(event.xproperty.window, event.xproperty.atom);
    }
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(x) &&
        !event.xmap.override_redirect) {
      Window client = event.xmap.window;
      {
        // Under a window manager the window mapped on the root is a frame, so the client is looked
        // up inside it. The block ends this trap before WindowName sets its own.
        ErrorTrap trap(x);
        client = ClientOf(x, client);
      }
      maps_.push_back({client, WindowName(client)});
    }
  }
}

void XObserver::SetRootColor(uint32_t rgb) {
  Display* x = connection_.get();
  const int screen = DefaultScreen(x);
  XColor color{};
  // Spreads 8 bits over X's 16: 0xFF * 257 = 0xFFFF and 0x80 * 257 = 0x8080, so both ends of the
  // range are met exactly.
  color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  if (!XAllocColor(x, DefaultColormap(x, screen), &color)) {
    throw std::runtime_error("cannot allocate the root colour");
  }
  // A new background alters no pixel by itself; the clear that follows paints it.
  XSetWindowBackground(x, RootWindow(x, screen), color.pixel);
  XClearWindow(x, RootWindow(x, screen));
  XSync(x, False);
}

Screenshot XObserver::TakeScreenshot() {
  Display* x = connection_.get();
  const int screen = DefaultScreen(x);
  return TakeScreenshot(0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen));
}

// Pixels come back row by row as 0xRRGGBB, including all windows over the root. The rectangle must
// lie within the screen, as X rejects any other with an error instead of clipping it.
Screenshot XObserver::TakeScreenshot(int left, int top, int width, int height) {
  Display* x = connection_.get();
  const int screen = DefaultScreen(x);
  Screenshot shot{width, height, {}};
  XImage* image = XGetImage(x, RootWindow(x, screen), left, top, unsigned(shot.width),
                            unsigned(shot.height), AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("cannot read the root window's pixels");
  shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
  // When the image already has the layout of a uint32_t 0xRRGGBB in this machine's byte order,
  // rows can be copied whole, which is far quicker than asking for each pixel.
  const bool native_rgb =
      image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
      image->blue_mask == 0xFF &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // Each channel scaled from its mask to 8 bits, for any other visual.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0u;
    const int shift = std::countr_zero(mask);
    // For a 16-bit visual with red mask 0xF800 the shift is 11 and the largest value 31: a red of
    // 31 becomes 255, and one of 16 becomes 16 * 255 / 31 = 131.
    return unsigned(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  for (int row = 0; row < shot.height; ++row) {
    uint32_t* out = shot.pixels.data() + size_t(row) * size_t(shot.width);
    if (native_rgb) {
      // Copied per row because rows of the image may be padded: bytes_per_line can exceed width
      // times 4.
      std::memcpy(out, image->data + size_t(row) * size_t(image->bytes_per_line),
                  size_t(shot.width) * sizeof *out);
      // The top byte carries no colour and its content is not defined, so it is cleared to let
      // equal colours compare equal.
      for (int column = 0; column < shot.width; ++column) out[column] &= 0xFFFFFF;
      continue;
    }
    for (int column = 0; column < shot.width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      out[column] = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                    channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return shot;
}

std::pair<int, int> XObserver::PointerPosition() {
  Display* x = connection_.get();
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &window_x, &window_y,
                &mask);
  return {root_x, root_y};
}

void XObserver::WarpPointer(int x_position, int y_position) {
  Display* x = connection_.get();
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, x_position, y_position);
  XSync(x, False);
}

// Moves the pointer through the XTest extension, as input from a device, where WarpPointer sets
// its position with a core request.
void XObserver::MovePointer(int x_position, int y_position) {
  Display* x = connection_.get();
  XTestFakeMotionEvent(x, DefaultScreen(x), x_position, y_position, CurrentTime);
  XSync(x, False);
}

void XObserver::Click(int x_position, int y_position, unsigned int button) {
  Display* x = connection_.get();
  // The motion goes first, so that press and release take place at the new position. There is no
  // pause between the three events.
  XTestFakeMotionEvent(x, DefaultScreen(x), x_position, y_position, CurrentTime);
  XTestFakeButtonEvent(x, button, True, CurrentTime);
  XTestFakeButtonEvent(x, button, False, CurrentTime);
  XSync(x, False);
}

XWindow XObserver::MapWindow(int x, int y, int width, int height, const std::string& name) {
  Display* display = connection_.get();
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, screen);
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height),
                    0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XStoreName(display, window, name.c_str());
  // The place is the user's choice, which a window manager keeps.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  // Set before the window is mapped, because a window manager reads the hints when it takes the
  // window over. The window belongs to this connection and disappears with the observer.
  XSetWMNormalHints(display, window, &hints);
  XMapRaised(display, window);
  XSync(display, False);
  WaitUntil([&] { return IsMapped(window); });
  return window;
}

std::optional<XWindow> XObserver::ClientAt(int x_position, int y_position) {
  Display* x = connection_.get();
  ErrorTrap trap(x);
  const Window root = DefaultRootWindow(x);
  int inside_x = 0, inside_y = 0;
  Window top_level = None;
  // The server's own answer: the child of the root that holds the point and
  // lies above the others there, its input shape taken into account.
  if (!XTranslateCoordinates(x, root, root, x_position, y_position, &inside_x, &inside_y,
                             &top_level) ||
      top_level == None) {
    return std::nullopt;
  }
  const Window client = ClientOf(x, top_level);
  // Checked last: if a window vanished on the way, ClientOf may have returned one that is no
  // longer there.
  if (trap.Failed()) return std::nullopt;
  return client;
}

// Compares where the two windows' top-level ancestors stand in the root's stack, since windows
// inside different frames have no order of their own. The result is false if either window is
// gone, and also if both lie in the same top-level window.
bool XObserver::IsAbove(XWindow upper, XWindow lower) {
  Display* display = connection_.get();
  const auto root_child = [&](Window window) {
    ErrorTrap trap(display);
    for (;;) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, window, &root, &parent, &children, &count)) return Window(0);
      if (children != nullptr) XFree(children);
      // The root itself has parent 0. It is then returned and not found among its own children,
      // which makes the comparison false.
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  };
  const Window upper_top = root_child(upper), lower_top = root_child(lower);
  const std::vector<XWindow> stack = TopLevelWindows();
  const auto upper_at = std::find(stack.begin(), stack.end(), upper_top);
  const auto lower_at = std::find(stack.begin(), stack.end(), lower_top);
  return upper_at != stack.end() && lower_at != stack.end() && upper_at > lower_at;
}

void XObserver::MoveWindow(XWindow window, int x, int y) {
  Display* x11 = connection_.get();
  XMoveWindow(x11, window, x, y);
  XSync(x11, False);
}

void XObserver::RequestClose(XWindow window) {
  // What a window manager sends when the user clicks a close box.
  Display* x = connection_.get();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window. The program may still ask the user or decline, so the window need not be gone
  // afterwards.
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

// Takes keys joined by "+", either "ctrl", "shift" or names of X keysyms. "ctrl+shift+a" presses
// Control_L, Shift_L and a, then releases them in reverse, so the modifiers are held for the whole
// of the last key.
void XObserver::PressKeys(const std::string& keys) {
  Display* x = connection_.get();
  std::vector<KeyCode> codes;
  std::stringstream chord(keys);
  for (std::string name; std::getline(chord, name, '+');) {
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x, symbol);
    // All names are looked up before the first press, so an unknown one throws without leaving a
    // modifier held down on the server.
    if (code == 0) throw std::runtime_error("no key for \"" + name + "\"");
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(x, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    XTestFakeKeyEvent(x, *code, False, CurrentTime);
  }
  XSync(x, False);
}

namespace {

// A name can fail in two ways, as no keysym at all or as one that no key of the current layout
// produces; both throw.
KeyCode CodeOf(Display* display, const std::string& name) {
  const KeySym symbol = XStringToKeysym(name.c_str());
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) throw std::runtime_error("no key for \"" + name + "\"");
  return code;
}

}  // namespace

// The key stays down on the server until KeyUp is called for it, also for other programs and for
// clicks made in between.
void XObserver::KeyDown(const std::string& key) {
  XTestFakeKeyEvent(connection_.get(), CodeOf(connection_.get(), key), True, CurrentTime);
  XSync(connection_.get(), False);
}

void XObserver::KeyUp(const std::string& key) {
  XTestFakeKeyEvent(connection_.get(), CodeOf(connection_.get(), key), False, CurrentTime);
  XSync(connection_.get(), False);
}

void XObserver::Focus(XWindow window) {
  XSetInputFocus(connection_.get(), window, RevertToPointerRoot, CurrentTime);
  XSync(connection_.get(), False);
}

// Takes the key on the root with any modifiers. X refuses if another client holds a grab on that
// key with some modifier, which shows up as an error and gives false. A successful grab lasts
// until this observer's connection closes.
bool XObserver::GrabKey(const std::string& key) {
  Display* display = connection_.get();
  ErrorTrap trap(display);
  XGrabKey(display, CodeOf(display, key), AnyModifier, DefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  return !trap.Failed();
}

// Letters and digits are their own keysym names, while other characters need an entry in the
// table; without one PressKeys throws. Shift is not pressed, so the text should consist of
// characters their keys give unshifted.
void XObserver::Type(const std::string& text) {
  for (char c : text) {
    static const std::pair<char, const char*> kNames[] = {
        {' ', "space"}, {'-', "minus"}, {'.', "period"}};
    std::string keys(1, c);
    for (const auto& [character, name] : kNames) {
      if (c == character) keys = name;
    }
    PressKeys(keys);
  }
}

namespace {

// True when `window` is `ancestor` or lies inside it (a program may give
// the focus to a window of its own inside its top-level one).
// The focus may be None, PointerRoot or a window destroyed meanwhile.
bool IsWithin(Display* x, Window window, Window ancestor) {
  const Window root = DefaultRootWindow(x);
  ErrorTrap gone(x);
  // Climbs from the focused window towards the root. None and PointerRoot are special values, not
  // windows, and must not be sent to the server as such.
  while (window != None && window != PointerRoot && window != root) {
    if (window == ancestor) return true;
    Window parent = 0, unused_root = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &unused_root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    window = parent;
  }
  return false;
}

}  // namespace

// Clicks the field at the point, waits until the keyboard focus is in the window clicked, then
// selects the old content and types over it. The order matters, since keys go to whichever window
// has the focus.
void XObserver::ReplaceText(int x_position, int y_position, const std::string& text) {
  Display* x = connection_.get();
  const Window root = DefaultRootWindow(x);
  Window top = 0;
  int unused_x = 0, unused_y = 0;
  XTranslateCoordinates(x, root, root, x_position, y_position, &unused_x, &unused_y, &top);
  // Under a window manager the window at the point is its frame, which
  // holds the focus's window and others: only the program's own counts.
  const Window client = ClientOf(x, top);
  Click(x_position, y_position);
  // The keyboard focus reaches the clicked window only once the program (or
  // the window manager) has handled the click, late under load; typing
  // before that would land in the field clicked before, in another window.
  Window focus = 0;
  // `focus` lives outside the lambda so that the message below can name the window that had the
  // focus at the last try.
  const auto focused = [&](Milliseconds patience) {
    return WaitUntil(
        [&] {
          int revert = 0;
          XGetInputFocus(x, &focus, &revert);
          return IsWithin(x, focus, client);
        },
        patience);
  };
  if (!focused(Milliseconds(3000))) {
    // Without a window manager the program asks for the focus itself on a
    // press; now and then (about 1 run in 50 on a busy machine) it stays
    // with the window clicked before. A user's window manager gives it on
    // a click, as the harness does here, saying so.
    std::fprintf(stderr,
                 "harness: no focus 3 s after a click at %d,%d (focus 0x%lx, window 0x%lx); giving "
                 "it as a window manager would\n",
                 x_position, y_position, focus, client);
    Focus(client);
    if (!focused(Milliseconds(15000))) {
      throw std::runtime_error("the keyboard focus never came to the window clicked at " +
                               std::to_string(x_position) + "," + std::to_string(y_position));
    }
  }
  // Under a window manager the focus settles in steps of its own after
  // that (on XWayland the compositor's keyboard focus too): keys typed at
  // once were lost now and then under KWin, and none in a second.
  if (client != top) std::this_thread::sleep_for(Milliseconds(1000));
  // Relies on the field selecting all its text on Ctrl+A, so that the first character typed
  // replaces it. With an empty `text` nothing would be typed, hence the BackSpace to delete the
  // selection.
  PressKeys("ctrl+a");
  if (text.empty()) {
    PressKeys("BackSpace");
  } else {
    Type(text);
  }
}

// ---------------------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    // The condition gets one more try after the deadline, as it may have come true since the test
    // above, for instance when the thread was not scheduled for a while. It is thus evaluated at
    // least once, even with a timeout of zero, and has to bear being called repeatedly.
    if (Clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(Milliseconds(5));
  }
}

}  // namespace e2e
