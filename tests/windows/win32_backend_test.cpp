// The Win32 back end for real, under Wine on a private X server: the
// pointer, presses landing on a window of the test's own, the colour key, F8
// taken and heard, the input listener, the one-instance lock between
// processes (this program started again with a role), and the recorder
// window the program's own tests click on. One line per behaviour; the exit
// status is 1 when any failed.
//
//   win32_backend_test.exe [RECORDER.exe]
//   win32_backend_test.exe claim|mute END HELD [GO]   (the lock's other starts)
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/global_keys.h"
#include "platform/input.h"
#include "platform/input_listener.h"
#include "platform/instance_lock.h"
#include "platform/window_key.h"

namespace {
// The interface's flags, named before <windows.h> makes macros of them.
constexpr uint32_t kLeftDown = platform::MOUSEEVENTF_LEFTDOWN;
constexpr uint32_t kLeftUp = platform::MOUSEEVENTF_LEFTUP;
constexpr uint32_t kRightDown = platform::MOUSEEVENTF_RIGHTDOWN;
constexpr uint32_t kRightUp = platform::MOUSEEVENTF_RIGHTUP;
}  // namespace

#include <winsock2.h>
// After winsock2.h, which keeps the older winsock.h out.
#include <windows.h>

namespace {

// Long enough for a loaded machine; a behaviour that holds ends the wait at
// once.
constexpr DWORD kPatienceMs = 10000;

// Holds the failed expectations of one behaviour. Expect only notes a failure and returns, so a
// check has to stop by itself before it uses something that could not be had, as GlobalKeys does
// when no keys were opened.
struct Failures {
  std::vector<std::string> list;
  void Expect(bool holds, const std::string& what) {
    if (!holds) list.push_back(what);
  }
};

std::string Point(long x, long y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Serves this thread's windows (and its low-level hook) until done() holds
// or the patience runs out.
bool PumpUntil(const std::function<bool()>& done, DWORD patience_ms = kPatienceMs) {
  // The deadline is fixed once, so messages that keep coming cannot stretch the wait.
  // GetTickCount64 counts milliseconds in 64 bits and does not wrap after some 49 days as the
  // 32-bit count does.
  const ULONGLONG deadline = GetTickCount64() + patience_ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Asked after the queue is drained, because the window procedure run by DispatchMessageW
    // changes what done() reads, and before the deadline, so even a patience of 0 gets one look.
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    // Wakes on any input or after 10 ms. The short limit matters for conditions that no message
    // announces, such as a log file growing. A low-level hook is also called on the thread that
    // installed it, and only while that thread serves messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Waits up to wait_ms for the descriptor, which must be a Winsock socket, to have something to
// read; 0 only looks. 1500 ms becomes 1 second and 500 * 1000 = 500000 microseconds.
bool Readable(int descriptor, DWORD wait_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(descriptor), &set);
  timeval timeout{long(wait_ms / 1000), long(wait_ms % 1000) * 1000};
  // Winsock ignores the first argument. A timeout (0) and an error (-1) both count as not
  // readable.
  return select(0, &set, nullptr, nullptr, &timeout) == 1;
}

// A plain window of the test's own that notes each button message with its
// point in the window and the hot keys registered for it.
struct Noted {
  UINT message;
  POINT point;
};
// Filled by NotingProcedure and emptied by NotingWindow. Windows runs the procedure on the thread
// that made the window, here while PumpUntil dispatches, so neither this list nor the count below
// needs a lock.
std::vector<Noted> noted;
int hot_keys_heard = 0;

LRESULT CALLBACK NotingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // The point is packed as two signed 16-bit halves. Going through short keeps a point left of
      // or above the window negative: 0xffff becomes -1, not 65535.
      noted.push_back({message, {short(LOWORD(lparam)), short(HIWORD(lparam))}});
      return 0;
    case WM_HOTKEY:
      ++hot_keys_heard;
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Makes the window at a screen position and starts the notes afresh, so only one noting window can
// be judged at a time. WS_POPUP without a border puts the client area's origin exactly at (x, y),
// which lets a check work out client points by subtraction.
HWND NotingWindow(int x, int y, int width, int height) {
  // A class name can be registered once per process, and several checks come here, so the static
  // runs the registration on the first call and keeps its result.
  static const bool registered = [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = NotingProcedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"noting window";
    return RegisterClassW(&window_class) != 0;
  }();
  if (!registered) return nullptr;
  HWND window = CreateWindowExW(0, L"noting window", L"noting", WS_POPUP | WS_VISIBLE, x, y, width,
                                height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  noted.clear();
  hot_keys_heard = 0;
  // The condition never holds, so this serves messages for the full 100 ms and gives the new
  // window time to appear before anything is pressed on it.
  PumpUntil([] { return false; }, 100);
  return window;
}

// --- the pointer and the buttons

void PointerMovesAndReadsBack(Failures* failures) {
  // Pixels count from 0, so the last one is the size less one: a screen 1024 wide ends at 1023.
  const long right = GetSystemMetrics(SM_CXSCREEN) - 1;
  const long bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  struct Case {
    long x, y, expected_x, expected_y;
  };
  // The last case asks for a point outside the screen on both axes. On a screen 768 high, bottom
  // is 767, so (-40, 1267) must come back as (0, 767).
  const Case cases[] = {{100, 200, 100, 200},
                        {0, 0, 0, 0},
                        {right, bottom, right, bottom},
                        {-40, bottom + 500, 0, bottom}};
  for (const Case& c : cases) {
    failures->Expect(platform::SetCursorPos(int32_t(c.x), int32_t(c.y)),
                     "SetCursorPos" + Point(c.x, c.y) + " failed");
    platform::TPoint at;
    const bool read = platform::GetCursorPos(&at);
    failures->Expect(read && at.x == c.expected_x && at.y == c.expected_y,
                     "SetCursorPos" + Point(c.x, c.y) + " put the pointer at " + Point(at.x, at.y) +
                         ", not " + Point(c.expected_x, c.expected_y));
  }
}

// The pointer is put at (150,160) over a window whose corner is at (100,100), so each message must
// carry the point (50,60).
void PressesLandOnTheWindowInOrderWithoutAMove(Failures* failures) {
  HWND window = NotingWindow(100, 100, 300, 200);
  failures->Expect(window != nullptr, "no window");
  platform::SetCursorPos(150, 160);
  // All four bits in one call, with a move the interface has no room for.
  constexpr uint32_t kMove = 0x0001;
  // Only the set of bits counts, not the order they are written in: the messages must come as left
  // down, left up, right down, right up. The 30, 30 would shift the pointer if the move bit got
  // through, which the last expectation of this check would show.
  platform::mouse_event(kRightUp | kLeftUp | kRightDown | kLeftDown | kMove, 30, 30, 0, 0);
  PumpUntil([] { return noted.size() >= 4; });
  const UINT order[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
  failures->Expect(noted.size() == 4, std::to_string(noted.size()) + " button messages, not 4");
  // Bounded both ways, so too few messages are not read past their end and extra ones do not run
  // past order[].
  for (size_t i = 0; i < noted.size() && i < 4; ++i) {
    failures->Expect(noted[i].message == order[i],
                     "message " + std::to_string(i) + " out of order");
    failures->Expect(noted[i].point.x == 50 && noted[i].point.y == 60,
                     "message " + std::to_string(i) + " at " +
                         Point(noted[i].point.x, noted[i].point.y) + ", not (50,60)");
  }
  platform::TPoint at;
  platform::GetCursorPos(&at);
  failures->Expect(at.x == 150 && at.y == 160, "the pointer moved to " + Point(at.x, at.y));
  DestroyWindow(window);
}

// --- the colour key

void ColourKeyLayersAndKeysTheWindow(Failures* failures) {
  HWND window = NotingWindow(50, 50, 100, 100);
  const auto native = platform::NativeWindow(window);
  struct Case {
    const char* what;
    bool on;
    uint32_t key;
  };
  // The rows run on one window and each starts from the state the row before left: a plain window,
  // a layered one given a new key, a layered one made plain, then layered again. Reordering them
  // changes what is tested. A COLORREF is 0x00bbggrr, so 0x000080 is red 128 alone, which is
  // maroon.
  const Case cases[] = {{"maroon on", true, 0x000080},
                        {"another key, already layered", true, 0xff8040},
                        {"off", false, 0x000080},
                        {"on again", true, 0x000080}};
  for (const Case& c : cases) {
    failures->Expect(platform::SetWindowColourKey(native, c.on, c.key),
                     std::string(c.what) + ": the desktop is not in charge");
    // Read back from the window itself, so the result does not rest on what SetWindowColourKey
    // reports.
    const bool layered = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    failures->Expect(layered == c.on,
                     std::string(c.what) + ": layered is " + (layered ? "on" : "off"));
    // A window that is not layered has no layered attributes to read, so the key is compared only
    // in the rows that turn it on.
    if (!c.on) continue;
    COLORREF key = 0;
    DWORD flags = 0;
    failures->Expect(GetLayeredWindowAttributes(window, &key, nullptr, &flags) && key == c.key &&
                         (flags & LWA_COLORKEY) != 0,
                     std::string(c.what) + ": keyed on " + std::to_string(key));
  }
  DestroyWindow(window);
}

// --- F8

// Notes each F8 the system has dealt with: its hot keys and hooks have seen
// a key by the time its release reaches a later hook.
int f8_releases = 0;
LRESULT CALLBACK WatchKeys(int code, WPARAM message, LPARAM data) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
  // The code is tested first because data describes a key only for HC_ACTION. A release with Alt
  // held comes as WM_SYSKEYUP, so both messages count.
  if (code == HC_ACTION && key->vkCode == VK_F8 && (message == WM_KEYUP || message == WM_SYSKEYUP))
    ++f8_releases;
  // Passed on so that the hooks further along the chain still get the key.
  return CallNextHookEx(nullptr, code, message, data);
}

void SendKey(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

// F8 pressed `downs` times without a release between (a held key's
// repeats), then released; returns once the system has dealt with it.
bool PressF8(int downs = 1) {
  // The count grows over the whole run, so it is taken before sending and only a rise ends the
  // wait. PressF8(3) sends down, down, down, up and raises it by one. The wait has to pump, since
  // WatchKeys is called on this thread.
  const int before = f8_releases;
  for (int i = 0; i < downs; ++i) SendKey(VK_F8, true);
  SendKey(VK_F8, false);
  return PumpUntil([before] { return f8_releases > before; });
}

// Whether another registrant (this thread) could take F8 now.
bool F8IsFree() {
  // Windows refuses a hot key that is already registered, even by the same process, so the attempt
  // itself is the answer. It is undone at once, or the test would keep F8 from the code it checks.
  if (!RegisterHotKey(nullptr, 0x7001, 0, VK_F8)) return false;
  UnregisterHotKey(nullptr, 0x7001);
  return true;
}

// Returns what one read gives, or an empty list when the descriptor stays quiet for the whole
// patience. Presses close together may be split over two reads, so a caller that expects several
// has to ask again.
std::vector<platform::GlobalKey> WaitForPresses(platform::GlobalKeys* keys) {
  std::vector<platform::GlobalKey> presses;
  if (Readable(keys->FileDescriptor(), kPatienceMs)) keys->ReadPresses(&presses);
  return presses;
}

void F8IsTakenOnlyBetweenTakeAndGiveBack(Failures* failures, platform::GlobalKeys* keys) {
  // Shows that F8 was free to begin with; otherwise the later finding that it is not free would
  // say nothing about Take.
  failures->Expect(F8IsFree(), "F8 taken before Take");
  keys->Take();
  failures->Expect(keys->Hold(platform::GlobalKey::Stop) == platform::KeyHold::Grabbed,
                   "Take did not grab a free F8");
  failures->Expect(!F8IsFree(), "F8 still free after Take");
  keys->GiveBack();
  failures->Expect(F8IsFree(), "F8 still taken after GiveBack");
}

void PressesWhileTakenReachTheDescriptor(Failures* failures, platform::GlobalKeys* keys) {
  // PressF8 returns only once the key has been dealt with, so this press surely falls before Take
  // and must not turn up in the count of one below.
  failures->Expect(PressF8(), "a press before Take was not dealt with");
  keys->Take();
  failures->Expect(PressF8(), "a press was not dealt with");
  std::vector<platform::GlobalKey> presses = WaitForPresses(keys);
  failures->Expect(presses.size() == 1, std::to_string(presses.size()) +
                                            " presses read after one, the one before Take left "
                                            "out");
  failures->Expect(!Readable(keys->FileDescriptor(), 0), "the descriptor is readable once read");
  keys->GiveBack();
  // Pressed between GiveBack and the next Take, so it must be left out: three presses follow the
  // first reading, and two are expected.
  PressF8();
  keys->Take();
  PressF8();
  PressF8();
  presses = WaitForPresses(keys);
  // Both wakes may not have come in one read.
  if (presses.size() < 2) {
    std::vector<platform::GlobalKey> more = WaitForPresses(keys);
    presses.insert(presses.end(), more.begin(), more.end());
  }
  failures->Expect(presses.size() == 2, std::to_string(presses.size()) +
                                            " presses read after two, the one given back left "
                                            "out");
  keys->GiveBack();
}

void F8HeldByAnotherIsHeardAndStillReachesIt(Failures* failures, platform::GlobalKeys* keys) {
  HWND other = NotingWindow(600, 50, 50, 50);
  // Registered before Take, so that Take meets an F8 that is already held. The other program is
  // played by a window of this same process.
  failures->Expect(RegisterHotKey(other, 7, 0, VK_F8), "the other program cannot register F8");
  keys->Take();
  failures->Expect(keys->Hold(platform::GlobalKey::Stop) == platform::KeyHold::HeldByAnother,
                   "Take does not say F8 is held by another");
  // Three downs and one release stand for one held key, so its repeats must not be reported as
  // presses of their own.
  failures->Expect(PressF8(3), "a held press was not dealt with");
  const std::vector<platform::GlobalKey> presses = WaitForPresses(keys);
  failures->Expect(presses.size() == 1,
                   std::to_string(presses.size()) + " presses read for one held F8");
  // WM_HOTKEY is counted by NotingProcedure as the pump dispatches it. Any number above zero will
  // do, since the repeats of a held key may each bring one.
  failures->Expect(PumpUntil([] { return hot_keys_heard > 0; }),
                   "the program that holds F8 no longer gets it");
  keys->GiveBack();
  UnregisterHotKey(other, 7);
  DestroyWindow(other);
  // The same object is taken again after the other registration is gone, so Hold must follow the
  // new Take and not keep its earlier answer.
  keys->Take();
  failures->Expect(keys->Hold(platform::GlobalKey::Stop) == platform::KeyHold::Grabbed,
                   "Take does not see that F8 came free");
  keys->GiveBack();
}

// Gives each check a newly opened GlobalKeys and counts F8 releases while it runs. Without the
// watching hook every PressF8 would wait out its patience, so the check is skipped when the hook
// cannot be set.
void GlobalKeys(Failures* failures, void (*check)(Failures*, platform::GlobalKeys*)) {
  std::string why_not;
  std::unique_ptr<platform::GlobalKeys> keys = platform::OpenGlobalKeys(&why_not);
  failures->Expect(keys != nullptr, "no global keys: " + why_not);
  if (!keys) return;
  HHOOK watch = SetWindowsHookExW(WH_KEYBOARD_LL, WatchKeys, GetModuleHandleW(nullptr), 0);
  failures->Expect(watch != nullptr, "the test cannot watch the keys");
  if (watch != nullptr) check(failures, keys.get());
  UnhookWindowsHookEx(watch);
}

// --- the input listener

void ListenerHearsProgramsMovesPressesAndWarps(Failures* failures) {
  std::string why_not;
  std::unique_ptr<platform::InputListener> listener =
      platform::OpenInputListener({.pointer_check_ms = 20}, &why_not);
  failures->Expect(listener != nullptr, "no listener: " + why_not);
  if (!listener) return;
  const std::vector<int> descriptors = listener->FileDescriptors();
  failures->Expect(descriptors.size() == 1, "not one descriptor");
  std::vector<platform::InputEvent> events;
  // Searches what has been gathered, then reads more until a match or the deadline. A negative x
  // means any position. Events from a physical device never match. The 100 ms wait on the
  // descriptor brings the loop back to the deadline when nothing arrives.
  auto heard = [&](platform::InputEventKind kind, long x = -1, long y = -1) {
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    for (;;) {
      for (const platform::InputEvent& event : events) {
        if (event.kind == kind && !event.from_physical_device &&
            (x < 0 || (event.position.x == x && event.position.y == y)))
          return true;
      }
      if (GetTickCount64() >= deadline) return false;
      if (Readable(descriptors[0], 100)) listener->ReadEvents(&events);
    }
  };
  platform::SetCursorPos(321, 123);
  failures->Expect(heard(platform::InputEventKind::PointerMoved, 321, 123),
                   "a warp to (321,123) was not found by a look");
  // Emptied before each action, so that an event from the step before cannot satisfy the next
  // expectation.
  events.clear();
  // This is the system's mouse_event, not the platform one, whose interface has no move.
  mouse_event(MOUSEEVENTF_MOVE, 5, 0, 0, 0);
  failures->Expect(heard(platform::InputEventKind::RawMotion),
                   "a program's move was not heard as a program's");
  events.clear();
  platform::mouse_event(kLeftDown | kLeftUp, 0, 0, 0, 0);
  failures->Expect(heard(platform::InputEventKind::RawButtonPress),
                   "a program's press was not heard as a program's");
}

// --- the one-instance lock, between processes

enum ChildStatus : DWORD {
  // The count is added to this value, so 11 means held and showed once. The statuses lie ten
  // apart, which keeps up to nine showings distinct from kToldRaised.
  kHeldAndShowed = 10,  // plus the number of times it showed its windows
  kToldRaised = 20,
  kToldNoAnswer = 21,
  kNoLock = 30,
};

// The process id keeps two runs of the test apart. A started child has another id and could not
// build the same name, so the names go to it on its command line.
std::wstring EventName(const wchar_t* what) {
  return L"Local\\clickchain-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
}

// Owns the process handle and ends the process if it still runs when the scope closes, so a child
// left over from one check cannot hold the lock into the next. It must not be copied, as both
// copies would close the same handle.
struct Child {
  HANDLE process = nullptr;
  // Gives STILL_ACTIVE when the process has not ended within wait_ms, so Status(0) is a plain
  // look. None of the ChildStatus values equals it.
  DWORD Status(DWORD wait_ms) const {
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0)
      GetExitCodeProcess(process, &status);
    return status;
  }
  ~Child() {
    if (process == nullptr) return;
    if (Status(0) == STILL_ACTIVE) TerminateProcess(process, 99);
    CloseHandle(process);
  }
};

// Starts this same executable with other arguments. On failure child->process stays null, which
// Child's destructor accepts.
void Start(Child* child, const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The path is quoted because it may hold spaces. CreateProcessW may write into its command line,
  // so it is given the string's own buffer through data() and not a constant.
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    child->process = started.hProcess;
  }
}

struct Signals {
  // Members are initialised in the order they are declared, so the names have to stand before the
  // events made from them.
  std::wstring go = EventName(L"go"), end = EventName(L"end"), held = EventName(L"held");
  // Manual reset, unset at first: one SetEvent lets every waiter through and the event stays set,
  // so both claimants start on the same signal and one that comes late is not left waiting.
  HANDLE go_event = CreateEventW(nullptr, TRUE, FALSE, go.c_str());
  HANDLE end_event = CreateEventW(nullptr, TRUE, FALSE, end.c_str());
  HANDLE held_event = CreateEventW(nullptr, TRUE, FALSE, held.c_str());
  ~Signals() {
    CloseHandle(go_event);
    CloseHandle(end_event);
    CloseHandle(held_event);
  }
  // The order is the one main reads: role, END, HELD and, when wanted, GO. The names hold no
  // spaces, so they go unquoted.
  std::wstring Arguments(const wchar_t* role, bool wait_for_go) const {
    return std::wstring(role) + L" " + end + L" " + held + (wait_for_go ? L" " + go : L"");
  }
};

void OneOfTwoStartsAtOnceHoldsAndShowsForTheOther(Failures* failures) {
  Signals signals;
  Child first, second;
  Start(&first, signals.Arguments(L"claim", true));
  Start(&second, signals.Arguments(L"claim", true));
  failures->Expect(first.process && second.process, "the two starts did not start");
  if (!first.process || !second.process) return;
  SetEvent(signals.go_event);
  // The one told that the other holds ends; the holder waits to be ended.
  const HANDLE both[] = {first.process, second.process};
  // FALSE waits for either process, not both. The holder ends only on the end event, so setting
  // that before the other has gone could end the holder before it had answered the show request.
  WaitForMultipleObjects(2, both, FALSE, kPatienceMs);
  SetEvent(signals.end_event);
  const DWORD a = first.Status(kPatienceMs), b = second.Status(kPatienceMs);
  // Either start may win the lock, so 11 with 20 and 20 with 11 are both right.
  const bool one_each = (a == kHeldAndShowed + 1 && b == kToldRaised) ||
                        (b == kHeldAndShowed + 1 && a == kToldRaised);
  failures->Expect(one_each, "the starts ended with " + std::to_string(a) + " and " +
                                 std::to_string(b) + ", not one holder that showed once (" +
                                 std::to_string(kHeldAndShowed + 1) + ") and one start told so (" +
                                 std::to_string(kToldRaised) + ")");
}

void AnEndedHolderLeavesTheLockAndAHolderServesLaterStarts(Failures* failures) {
  Signals signals;
  {
    Child crashing;
    Start(&crashing, signals.Arguments(L"claim", false));
    // The child sets this event after its claim succeeded, so the kill below surely hits a process
    // that holds the lock.
    failures->Expect(WaitForSingleObject(signals.held_event, kPatienceMs) == WAIT_OBJECT_0,
                     "the first start did not hold the lock");
    TerminateProcess(crashing.process, 1);
    // TerminateProcess returns before the process is gone, so the claim has to wait for the real
    // end.
    WaitForSingleObject(crashing.process, kPatienceMs);
  }
  platform::InstanceClaim claim = platform::ClaimInstance();
  failures->Expect(claim.outcome == platform::InstanceClaim::Outcome::Claimed && claim.lock,
                   "the lock of an ended holder was not free: " + claim.message);
  if (!claim.lock) return;
  Child later;
  Start(&later, signals.Arguments(L"claim", false));
  int shown = 0;
  const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
  // This process is the holder now and has to serve while the later start waits for its answer.
  // The loop ends as soon as that start does, or at the deadline.
  while (later.Status(0) == STILL_ACTIVE && GetTickCount64() < deadline) {
    if (Readable(claim.lock->FileDescriptor(), 50))
      claim.lock->ServeShowRequests([&shown] { ++shown; });
  }
  failures->Expect(later.Status(kPatienceMs) == kToldRaised && shown == 1,
                   "a later start ended with " + std::to_string(later.Status(0)) +
                       " after the holder showed " + std::to_string(shown) + " times");
  // Gives the lock up within a living process, the counterpart to the killed holder above; the
  // next claim must then succeed.
  claim.lock.reset();
  platform::InstanceClaim again = platform::ClaimInstance();
  failures->Expect(again.outcome == platform::InstanceClaim::Outcome::Claimed,
                   "the lock was not free once given up: " + again.message);
}

void AHolderThatDoesNotAnswerIsSaidSo(Failures* failures) {
  Signals signals;
  Child mute;
  Start(&mute, signals.Arguments(L"mute", false));
  failures->Expect(WaitForSingleObject(signals.held_event, kPatienceMs) == WAIT_OBJECT_0,
                   "the mute start did not hold the lock");
  const platform::InstanceClaim claim = platform::ClaimInstance();
  // The outcome alone does not tell a silent holder from one that raised its windows, so the
  // message is searched. Its wording is thus part of what is tested.
  failures->Expect(claim.outcome == platform::InstanceClaim::Outcome::HeldByAnother &&
                       claim.message.find("did not answer") != std::string::npos,
                   "told: " + claim.message);
  SetEvent(signals.end_event);
}

// A later start of the program: claims the lock and, holding it, serves
// show requests ("claim") or never serves them ("mute") until END is set.
int RunChild(bool serve, const wchar_t* end, const wchar_t* held, const wchar_t* go) {
  // Both claimants wait here so that their claims fall close together. Without a GO name the claim
  // is made at once, and after the patience it is made anyway.
  if (go != nullptr) WaitForSingleObject(OpenEventW(SYNCHRONIZE, FALSE, go), kPatienceMs);
  platform::InstanceClaim claim = platform::ClaimInstance();
  if (claim.outcome == platform::InstanceClaim::Outcome::HeldByAnother) {
    // Told apart by the text of the message, so a change to the word "raised" there changes this
    // status.
    return claim.message.find("raised") != std::string::npos ? kToldRaised : kToldNoAnswer;
  }
  if (claim.outcome != platform::InstanceClaim::Outcome::Claimed) {
    std::fprintf(stderr, "child: no lock: %s\n", claim.message.c_str());
    return kNoLock;
  }
  // Set only once the lock is held, because the parent takes it as leave to kill this process or
  // to claim against it.
  SetEvent(OpenEventW(EVENT_MODIFY_STATE, FALSE, held));
  HANDLE end_event = OpenEventW(SYNCHRONIZE, FALSE, end);
  DWORD shown = 0;
  // A wait of 0 is a look at the event. Readable's 50 ms, or the Sleep for a mute holder, keeps
  // the loop from spinning.
  while (WaitForSingleObject(end_event, 0) == WAIT_TIMEOUT) {
    if (serve && Readable(claim.lock->FileDescriptor(), 50)) {
      claim.lock->ServeShowRequests([&shown] { ++shown; });
    } else if (!serve) {
      Sleep(50);
    }
  }
  return int(kHeldAndShowed + shown);
}

// --- the recorder

std::vector<std::string> Lines(const std::wstring& path) {
  // An empty list also stands for a file that is not there yet, so a caller can begin polling
  // before the recorder has made its log.
  std::vector<std::string> lines;
  FILE* file = _wfopen(path.c_str(), L"r");
  if (file == nullptr) return lines;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    // Only a line that already has its newline counts, so one the recorder is still writing is
    // left for the next reading. The newline itself is dropped.
    if (std::strchr(line, '\n') != nullptr) lines.emplace_back(line, std::strcspn(line, "\n"));
  }
  std::fclose(file);
  return lines;
}

void RecorderLogsEachPressWhereItLanded(Failures* failures, const char* recorder) {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring log =
      std::wstring(temporary) + L"recorder-" + std::to_wstring(GetCurrentProcessId()) + L".log";
  // Process ids are reused, so a log of the same name may remain from an earlier run, and its
  // lines would be counted with the new ones.
  DeleteFileW(log.c_str());
  std::wstring line = L"\"";
  for (const char* c = recorder; *c != '\0'; ++c) line += wchar_t(*c);
  line += L"\" 500 400 200 100 \"" + log + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    failures->Expect(false, "the recorder did not start");
    return;
  }
  CloseHandle(started.hThread);
  // Takes over the handle, so the recorder is ended on the way out of this function; nothing else
  // here tells it to stop.
  Child recording{started.hProcess};
  std::vector<std::string> lines;
  // Reads the whole log anew at each look, as often as PumpUntil asks, and leaves the last reading
  // in lines even when the count was not reached.
  auto logged = [&](size_t count) {
    return PumpUntil([&] {
      lines = Lines(log);
      return lines.size() >= count;
    });
  };
  // The && keeps lines[0] from being read when the log stayed empty. The presses must come after
  // this, since the window has to be there to get them.
  failures->Expect(logged(1) && lines[0] == "ready 500 400 200 100", "the recorder is not ready");
  platform::SetCursorPos(550, 420);
  platform::mouse_event(kLeftDown | kLeftUp, 0, 0, 0, 0);
  // The last pixel inside the window: 500 + 200 - 1 = 699 and 400 + 100 - 1 = 499.
  platform::SetCursorPos(699, 499);
  platform::mouse_event(kRightDown | kRightUp, 0, 0, 0, 0);
  logged(5);
  const char* expected[] = {"left down 550 420 ", "left up 550 420 ", "right down 699 499 ",
                            "right up 699 499 "};
  failures->Expect(lines.size() == 5, std::to_string(lines.size()) + " lines, not 5");
  for (size_t i = 1; i < lines.size() && i < 5; ++i) {
    // rfind with position 0 can match only at the start, which makes it a prefix test; what
    // follows differs from run to run.
    failures->Expect(lines[i].rfind(expected[i - 1], 0) == 0,
                     "line " + std::to_string(i) + " is \"" + lines[i] + "\"");
    double ms = 0;
    long message_time = 0;
    // Reads on from the end of the prefix and asks only that two numbers are there, not what they
    // are.
    failures->Expect(std::sscanf(lines[i].c_str() + std::strlen(expected[i - 1]), "%lf %ld", &ms,
                                 &message_time) == 2,
                     "line " + std::to_string(i) + " has no times");
  }
  DeleteFileW(log.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Unbuffered, so the results so far are already out if a later behaviour hangs or crashes.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  WSADATA winsock;
  // Readable calls select, which fails until Winsock is started. It stands before the role test
  // because a child that serves requests needs it too.
  WSAStartup(MAKEWORD(2, 2), &winsock);
  int wide_count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  // A start with a role must branch off here, or it would run the whole list itself and start
  // children of its own.
  if (wide_count >= 4 &&
      (std::wcscmp(wide[1], L"claim") == 0 || std::wcscmp(wide[1], L"mute") == 0)) {
    return RunChild(std::wcscmp(wide[1], L"claim") == 0, wide[2], wide[3],
                    wide_count >= 5 ? wide[4] : nullptr);
  }
  struct Row {
    const char* behaviour;
    std::function<void(Failures*)> check;
  };
  std::vector<Row> rows = {
      {"the pointer moves where asked, clamped to the screen, and reads back",
       PointerMovesAndReadsBack},
      {"presses land on the window under the pointer, in order, with no move",
       PressesLandOnTheWindowInOrderWithoutAMove},
      {"the colour key layers the window and keys it, and off unlayers it",
       ColourKeyLayersAndKeysTheWindow},
      {"F8 is taken only between Take and GiveBack",
       [](Failures* f) { GlobalKeys(f, F8IsTakenOnlyBetweenTakeAndGiveBack); }},
      {"presses of F8 reach the descriptor only while taken",
       [](Failures* f) { GlobalKeys(f, PressesWhileTakenReachTheDescriptor); }},
      {"F8 held by another is heard once per press and still reaches that program",
       [](Failures* f) { GlobalKeys(f, F8HeldByAnotherIsHeardAndStillReachesIt); }},
      {"the listener hears a program's moves and presses, and finds warps",
       ListenerHearsProgramsMovesPressesAndWarps},
      {"of two starts at once one holds the lock and shows its windows for the other",
       OneOfTwoStartsAtOnceHoldsAndShowsForTheOther},
      {"an ended holder leaves the lock free; a holder serves a later start",
       AnEndedHolderLeavesTheLockAndAHolderServesLaterStarts},
      {"a later start says so when the holder does not answer", AHolderThatDoesNotAnswerIsSaidSo},
  };
  // Without a recorder the row is not added at all, so it counts neither as passed nor as failed.
  if (argc >= 2) {
    const char* recorder = argv[1];
    rows.push_back({"the recorder logs each press where it landed",
                    [recorder](Failures* f) { RecorderLogsEachPressWhereItLanded(f, recorder); }});
  }
  int failed = 0;
  for (const Row& row : rows) {
    // A new list for each row, so that a failure is printed under its own behaviour only.
    Failures failures;
    row.check(&failures);
    std::printf("%s %s\n", failures.list.empty() ? "ok  " : "FAIL", row.behaviour);
    for (const std::string& failure : failures.list) std::printf("       %s\n", failure.c_str());
    // Counts behaviours, not expectations: a row with three failures adds one.
    failed += failures.list.empty() ? 0 : 1;
  }
  std::printf("%d of %zu behaviours failed\n", failed, rows.size());
  return failed == 0 ? 0 : 1;
}
