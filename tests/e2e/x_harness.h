// End-to-end harness: a private Xvfb per fixture, X clients that record and
// observe what a program under test does there, and child processes on it.
// Xlib stays inside x_harness.cpp so its macros (None, Bool, Status) never
// reach a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace e2e {

// The path of the executable `name` on PATH (a name with a slash: itself);
// empty when there is none.
std::string FindProgram(const std::string& name);

using Milliseconds = std::chrono::milliseconds;
using XWindow = unsigned long;  // Xlib's Window

// A child process; killed (SIGTERM, then SIGKILL) and reaped on destruction.
// Its stdout and stderr are kept in memory, read with Output().
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH
    std::vector<std::pair<std::string, std::string>> environment = {};  // set or replaced
    int inherited_fd = -1;               // stays open in the child under the same number
    std::string working_directory = {};  // empty: the test's own
  };

  // Throws std::runtime_error naming the program when it cannot be started.
  explicit ChildProcess(const Options& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The exit status once it has exited within the timeout (128 + signal when
  // killed by one); nothing while it still runs.
  std::optional<int> WaitExit(Milliseconds timeout);
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  int output_fd_ = -1;
};

// Xvfb on a display it picks itself (-displayfd), so tests never touch the
// user's desktop and run beside other test binaries. Throws
// std::runtime_error with Xvfb's own output when it does not come up.
class XvfbServer {
 public:
  explicit XvfbServer(std::vector<std::string> extra_arguments = {});

  const std::string& display() const { return display_; }  // ":N"
  int width() const { return width_; }
  int height() const { return height_; }

  // Starts a program with DISPLAY set to this server.
  ChildProcess Start(std::vector<std::string> argv,
                     std::vector<std::pair<std::string, std::string>> environment = {}) const;

  // Ends the server as a crash or a logout would; its clients lose their
  // connections. Close the test's own connections to it first: Xlib ends a
  // process whose connection breaks.
  void Stop();

 private:
  std::optional<ChildProcess> process_;
  std::string display_;
  int width_ = 0;
  int height_ = 0;
};

// Xephyr in a window covering an XvfbServer's screen, with a screen of the
// same size: its own mouse ("Xephyr virtual mouse") is no XTest device, so
// XTest motion and clicks on the outer server over its window reach its
// clients from that device, as a real mouse's would. Throws as XvfbServer.
class NestedServer {
 public:
  explicit NestedServer(const XvfbServer& outer);

  const std::string& display() const { return display_; }  // ":N"
  const XvfbServer& outer() const { return outer_; }

  // Starts a program with DISPLAY set to this server.
  ChildProcess Start(std::vector<std::string> argv,
                     std::vector<std::pair<std::string, std::string>> environment = {}) const;

 private:
  const XvfbServer& outer_;
  std::optional<ChildProcess> process_;
  std::string display_;
};

// A window manager (openbox unless named: "metacity" is the other one
// setup.sh installs) managing an XvfbServer's screen: it reparents windows
// into frames, places, stacks and focuses them as a user's desktop does.
// Returns once it manages the screen; throws std::runtime_error with its
// output when it never does. Killed on destruction, so declare it after the
// server.
class WindowManager {
 public:
  explicit WindowManager(const XvfbServer& server, const std::string& program = "openbox");

  const ChildProcess& process() const { return *process_; }

 private:
  std::optional<ChildProcess> process_;
};

// An Xlib connection, closed on destruction.
class XConnection {
 public:
  explicit XConnection(const std::string& display);  // throws when it cannot connect
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  _XDisplay* get() const { return display_; }

 private:
  _XDisplay* display_ = nullptr;
};

struct ButtonEvent {
  bool press = false;  // false: release
  unsigned int button = 0;
  int x_root = 0;
  int y_root = 0;
  uint32_t time_ms = 0;  // server time: CLOCK_MONOTONIC in ms on this host

  bool operator==(const ButtonEvent&) const = default;
};

// A full-screen window at (0, 0) that records every button press and release
// landing on it. A window mapped later covers it and hides those clicks.
class XRecorder {
 public:
  explicit XRecorder(const std::string& display);  // returns once the window is on screen

  // Reads the connection until `count` events in all have arrived or the
  // timeout has passed; true when they have.
  bool WaitForEvents(size_t count, Milliseconds timeout = Milliseconds(5000));
  const std::vector<ButtonEvent>& events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  void Read();

  XConnection connection_;
  XWindow window_ = 0;
  bool exposed_ = false;
  std::vector<ButtonEvent> events_;
};

// The program a user types into: a window of its own connection, mapped at
// (x, y) and given the keyboard focus, that keeps the keys it receives.
class XKeyReceiver {
 public:
  XKeyReceiver(const std::string& display, int x, int y);  // returns once focused

  XWindow window() const { return window_; }
  // The keysym names ("F8", "a") of the key presses that have reached the
  // window, read for `wait` more (0: what the server has sent so far).
  std::vector<std::string> Presses(Milliseconds wait);

 private:
  void Read();

  XConnection connection_;
  XWindow window_ = 0;
  bool exposed_ = false;
  std::vector<std::string> presses_;
};

struct WindowGeometry {
  int x = 0;  // of the client area's top-left corner on the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

// The screen's pixels as 0xRRGGBB, row by row.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct MappedWindow {
  XWindow window = 0;
  std::string name;  // read at its MapNotify
};

// Looks at and drives another program's windows from a separate client.
class XObserver {
 public:
  explicit XObserver(const std::string& display);

  // Children of the root window, bottom of the stack first. Under a window
  // manager these are mostly its frames.
  std::vector<XWindow> TopLevelWindows();
  // The programs' own top-level windows, bottom of the stack first: the
  // root's children, or under a window manager the client in each frame.
  std::vector<XWindow> ClientWindows();
  // _NET_WM_NAME, else WM_NAME, as UTF-8; empty when unnamed or gone.
  std::string WindowName(XWindow window);
  // The client window of that name (see ClientWindows).
  std::optional<XWindow> FindWindow(const std::string& name);
  // Polls until a client window of that name exists and is viewable.
  std::optional<XWindow> WaitForWindow(const std::string& name,
                                       Milliseconds timeout = Milliseconds(10000));
  std::optional<WindowGeometry> Geometry(XWindow window);
  // Viewable: mapped, and so are its ancestors.
  bool IsMapped(XWindow window);

  // What a window manager did with a client window. The outer rectangle of
  // its frame: the client grown by _NET_FRAME_EXTENTS, else the top-level
  // ancestor under the root (border included); without a window manager
  // the client's own rectangle.
  std::optional<WindowGeometry> FrameGeometry(XWindow client);
  // _NET_ACTIVE_WINDOW on the root; nothing when unset or None.
  std::optional<XWindow> ActiveWindow();
  // _NET_CLIENT_LIST_STACKING: managed clients, bottom of the stack first.
  std::vector<XWindow> ClientStacking();
  // The atom names in the window's _NET_WM_STATE ("_NET_WM_STATE_HIDDEN",
  // "_NET_WM_STATE_MAXIMIZED_VERT", ...).
  std::vector<std::string> WindowStates(XWindow window);
  bool HasState(XWindow window, const std::string& state);
  // A property of 32-bit items (CARDINAL, ATOM, WINDOW ...); empty when unset.
  std::vector<unsigned long> PropertyLongs(XWindow window, const std::string& name);
  // Requests to the window manager as a pager or the user's title-bar
  // buttons send them: iconify (WM_CHANGE_STATE), maximise both ways
  // (_NET_WM_STATE add), activate (_NET_ACTIVE_WINDOW from a pager).
  void RequestMinimize(XWindow window);
  // Counts, from this call on, the changes of the window's properties, read
  // by WaitForPropertyChanges (and WaitForMaps, which reads the same events).
  void WatchProperties(XWindow window);
  // Reads the connection until `property` of `window` has changed `count`
  // times since WatchProperties, or the timeout has passed; true when it has.
  bool WaitForPropertyChanges(XWindow window, const std::string& property, size_t count,
                              Milliseconds timeout = Milliseconds(5000));
  void RequestMaximize(XWindow window);
  void RequestActivate(XWindow window);

  // Records, from this call on, the top-level windows as they get mapped,
  // override-redirect ones (menus, pop-ups) left out; under a window
  // manager, the client of each frame mapped.
  void WatchMaps();
  // Reads the connection until `count` maps in all were seen or the timeout
  // has passed; true when they were.
  bool WaitForMaps(size_t count, Milliseconds timeout = Milliseconds(10000));
  const std::vector<MappedWindow>& maps() const { return maps_; }

  // Paints the desktop, the root window behind every window, in one
  // colour (0xRRGGBB).
  void SetRootColor(uint32_t rgb);
  // What the screen shows now, read from the root window.
  Screenshot TakeScreenshot();
  // What a rectangle of the screen shows now; At() counts from its corner.
  Screenshot TakeScreenshot(int x, int y, int width, int height);

  // The pointer's root position as the server has it.
  std::pair<int, int> PointerPosition();
  // Real X requests, waited for (XSync) before returning. WarpPointer moves
  // the pointer as a program does, which no input device reports;
  // MovePointer moves it through XTest, as a device would.
  void WarpPointer(int x, int y);
  void MovePointer(int x, int y);
  void Click(int x, int y, unsigned int button = 1);
  // Maps a plain window of this client at (x, y), named `name`, and returns
  // once it is viewable; it lies on top of the windows mapped before it.
  XWindow MapWindow(int x, int y, int width, int height, const std::string& name);
  // The client window (see ClientWindows) that a click at (x, y) reaches:
  // the one in the topmost window under the root there; nothing over the
  // bare desktop.
  std::optional<XWindow> ClientAt(int x, int y);
  // Whether `upper` is stacked above `lower`, comparing the children of the
  // root that hold them (a window manager's frames, where there is one).
  bool IsAbove(XWindow upper, XWindow lower);
  // Moves a client window's frame to (x, y) through the window manager, as
  // a pager asks for a user (_NET_MOVERESIZE_WINDOW).
  void RequestMove(XWindow window, int x, int y);
  // Moves a top-level window as a window manager would (there is none here).
  void MoveWindow(XWindow window, int x, int y);
  // Asks the window's client to close it, as a window manager's close box does.
  void RequestClose(XWindow window);
  // Presses and releases keys with XTest: `keys` is one chord such as
  // "ctrl+a", "Return" or "BackSpace" (keysym names joined by "+").
  void PressKeys(const std::string& keys);
  // Holds one key down or lets it go, with XTest: between the two the
  // server repeats it as it would a user's held key.
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // Gives a window the keyboard focus, as a window manager would.
  void Focus(XWindow window);
  // Grabs a key on the root window for this client, with any modifiers, as
  // a desktop's own shortcut keys do; false when another client holds it.
  bool GrabKey(const std::string& key);
  // Types plain ASCII text with XTest, one key per character.
  void Type(const std::string& text);
  // Clicks into an edit field, selects all of its text and types `text`
  // over it (an empty text deletes it).
  void ReplaceText(int x, int y, const std::string& text);

 private:
  void ReadMaps();

  XConnection connection_;
  std::vector<MappedWindow> maps_;
  std::vector<std::pair<XWindow, unsigned long>> property_changes_;  // window, atom
};

// Polls `condition` every few milliseconds until it holds or the timeout has
// passed; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = Milliseconds(5000));

}  // namespace e2e
