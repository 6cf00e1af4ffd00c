// X11 back end of the global keys: while the keys are taken, a passive grab
// of each key on the root window, with every combination of the lock
// modifiers, so that the focused program no longer receives it; and XInput 2
// raw key events on the same connection, which reach a root listener
// whatever client holds the grab, so a key another program grabbed first is
// still heard. While they are given back the connection asks for nothing,
// and no key press wakes the program.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <set>
#include <utility>

#include "platform/global_keys.h"
#include "platform/input_route.h"
#include "platform/portal/portal_global_keys.h"
#include "platform/x11/x_resources.h"

namespace platform {
namespace {

using x11::DisplayPtr;
using x11::ErrorTrap;

KeySym SymbolOf(GlobalKey) {
  return XK_F8;
}

// The modifier bit a key sits on in the server's modifier map (NumLock and
// ScrollLock move between Mod2..Mod5 from one keymap to another); 0 when it
// sits on none.
unsigned int ModifierOf(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return 0;
  unsigned int mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      const KeyCode held = map->modifiermap[modifier * map->max_keypermod + i];
      if (code != 0 && held == code) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// Every combination of the lock modifiers, none of them included: a grab
// matches its modifiers exactly, and a lit NumLock must not lose the key.
std::set<unsigned int> LockCombinations(Display* display) {
  const unsigned int locks[] = {LockMask, ModifierOf(display, XK_Num_Lock),
                                ModifierOf(display, XK_Scroll_Lock)};
  std::set<unsigned int> combinations;
  for (unsigned int subset = 0; subset < 8; ++subset) {
    unsigned int mask = 0;
    for (unsigned int bit = 0; bit < 3; ++bit) {
      if (subset & (1u << bit)) mask |= locks[bit];
    }
    combinations.insert(mask);
  }
  return combinations;
}

class X11GlobalKeys : public GlobalKeys {
 public:
  X11GlobalKeys(DisplayPtr display, int xi_opcode)
      : display_(std::move(display)), xi_opcode_(xi_opcode) {}

  void Take() override {
    if (taken_) return;
    taken_ = true;
    Display* display = display_.get();
    const Window root = DefaultRootWindow(display);
    SelectRawKeys(true);
    const std::set<unsigned int> combinations = LockCombinations(display);
    for (GlobalKey key : kGlobalKeys) {
      KeyState& state = StateOf(key);
      state = KeyState{};
      state.code = XKeysymToKeycode(display, SymbolOf(key));
      // A keymap without the key: nothing of ours can press it, nor anyone's.
      if (state.code == 0) continue;
      ErrorTrap trap(display);
      for (unsigned int modifiers : combinations) {
        XGrabKey(display, state.code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
      }
      if (trap.FirstError() == BadAccess) state.hold = KeyHold::HeldByAnother;
    }
  }

  void GiveBack() override {
    if (!taken_) return;
    taken_ = false;
    Display* display = display_.get();
    for (GlobalKey key : kGlobalKeys) {
      const KeyState& state = StateOf(key);
      // Only this connection's grabs go; another client's grab of the key
      // stays its own.
      if (state.code != 0) XUngrabKey(display, state.code, AnyModifier, DefaultRootWindow(display));
    }
    SelectRawKeys(false);
    // What the server sent before it saw the release is no press for us.
    XSync(display, False);
    DropQueuedEvents();
  }

  int FileDescriptor() const override { return ConnectionNumber(display_.get()); }

  // A press comes as a raw event. While our own grab is active, from the
  // press to the release, the server sends the raw events of that key to
  // the grab instead (XI 2.1 "raw events of a grabbed device"), and the
  // grab is a core one: the release, and the press again, come as core
  // events. A key counts as pressed once until it is released, whichever
  // road each event took.
  void ReadPresses(std::vector<GlobalKey>* presses) override {
    Display* display = display_.get();
    if (!taken_) {
      DropQueuedEvents();
      return;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress || event.type == KeyRelease) {
        Note(event.xkey.keycode, event.type == KeyPress, presses);
        continue;
      }
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xi_opcode_ ||
          !XGetEventData(display, cookie)) {
        continue;
      }
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      if (cookie->evtype == XI_RawKeyRelease) Note(raw->detail, false, presses);
      if (cookie->evtype == XI_RawKeyPress && !(raw->flags & XIKeyRepeat)) {
        Note(raw->detail, true, presses);
      }
      XFreeEventData(display, cookie);
    }
  }

  KeyHold Hold(GlobalKey key) const override {
    const KeyHold hold = keys_[size_t(key)].hold;
    // The compositor gives XWayland the keys only while an X window has the
    // focus, and a wlroots compositor offers no shortcut to bind instead.
    if (hold == KeyHold::Grabbed && ChosenInputRoute() == InputRoute::Wlroots) {
      return KeyHold::XWindowsOnly;
    }
    return hold;
  }

 private:
  void SelectRawKeys(bool on) {
    Display* display = display_.get();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
      XISetMask(bits, XI_RawKeyPress);
      XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
  }

  void DropQueuedEvents() {
    Display* display = display_.get();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.xcookie.type == GenericEvent && XGetEventData(display, &event.xcookie)) {
        XFreeEventData(display, &event.xcookie);
      }
    }
  }

  struct KeyState {
    KeyCode code = 0;
    KeyHold hold = KeyHold::Grabbed;
    // Held down: the server's repeats of it are no new presses.
    bool down = false;
  };

  void Note(int code, bool press, std::vector<GlobalKey>* presses) {
    for (GlobalKey key : kGlobalKeys) {
      KeyState& state = StateOf(key);
      if (state.code == 0 || state.code != code) continue;
      if (press && !state.down) presses->push_back(key);
      state.down = press;
    }
  }
  KeyState& StateOf(GlobalKey key) { return keys_[size_t(key)]; }

  DisplayPtr display_;
  int xi_opcode_;
  bool taken_ = false;
  std::array<KeyState, kGlobalKeys.size()> keys_{};
};

}  // namespace

std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    if (why_not != nullptr) *why_not = "cannot open the X display for the keys";
    return nullptr;
  }
  int opcode = 0, event_base = 0, error_base = 0;
  int major = 2, minor = 2;
  // From 2.1 on raw events reach the root window whatever grabs are active.
  if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event_base, &error_base) ||
      XIQueryVersion(display.get(), &major, &minor) != Success || major * 100 + minor < 202) {
    if (why_not != nullptr) *why_not = "the X server's XInput is older than 2.2";
    return nullptr;
  }
  // Repeats of a held key then come as presses without releases between
  // them, on the core road as on the raw one.
  XkbSetDetectableAutoRepeat(display.get(), True, nullptr);
  std::unique_ptr<GlobalKeys> keys = std::make_unique<X11GlobalKeys>(std::move(display), opcode);
  if (why_not != nullptr) why_not->clear();
  // Through the portal the program's windows are X windows among Wayland
  // ones, and a Wayland window with the focus keeps F8 from any X grab.
  if (ChosenInputRoute() == InputRoute::Portal) return portal::WithDesktopShortcut(std::move(keys));
  return keys;
}

}  // namespace platform
