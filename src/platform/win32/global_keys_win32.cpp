// Win32 back end of the global keys, on a message thread of its own: while
// the keys are taken, a hot key registered for the thread's window takes F8
// from the focused program (the plain key: Windows matches a hot key whatever
// lock keys are on, as the X11 grab of every lock combination does). When
// another program registered F8 first, a low-level keyboard hook hears the
// presses instead and passes them on, so that program still gets them. While
// the keys are given back nothing is registered or hooked, and no key press
// wakes the program.
#include "platform/global_keys.h"

#include <atomic>

#include "platform/win32/message_thread.h"
#include "platform/win32/wake_queue.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

using win32::MessageThread;
using win32::WakeQueue;

constexpr int kStopHotKey = 1;

UINT VirtualKeyOf(GlobalKey) {
  return VK_F8;
}

class Win32GlobalKeys;
// A low-level hook is called with no context of its own: the one hooking
// instance, read by the hook on that instance's message thread.
std::atomic<Win32GlobalKeys*> the_hooking_keys = nullptr;

class Win32GlobalKeys : public GlobalKeys {
 public:
  static std::unique_ptr<Win32GlobalKeys> Open(std::string* why_not) {
    std::unique_ptr<Win32GlobalKeys> keys(new Win32GlobalKeys);
    keys->presses_ = WakeQueue<GlobalKey>::Open(why_not);
    if (!keys->presses_) return nullptr;
    DWORD error = 0;
    Win32GlobalKeys* self = keys.get();
    keys->thread_ = MessageThread::Start(
        nullptr,
        [self](UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
          if (message != WM_HOTKEY || wparam != kStopHotKey) return false;
          if (self->hearing_) self->presses_->Push(GlobalKey::Stop);
          *result = 0;
          return true;
        },
        &error);
    if (!keys->thread_) {
      *why_not = "no thread to hear the keys on (system error " + std::to_string(error) + ")";
      return nullptr;
    }
    return keys;
  }

  ~Win32GlobalKeys() override { GiveBack(); }

  int FileDescriptor() const override { return presses_->FileDescriptor(); }

  void Take() override {
    if (taken_) return;
    taken_ = true;
    thread_->Run([this] {
      for (GlobalKey key : kGlobalKeys) {
        KeyState& state = keys_[size_t(key)];
        state = KeyState{};
        // MOD_NOREPEAT: a held key's repeats are no new hot key messages.
        // Wine 8 ignores it: there they come as presses, which find the
        // keys given back by the first press's end of the run.
        state.registered =
            ::RegisterHotKey(thread_->Window(), kStopHotKey, MOD_NOREPEAT, VirtualKeyOf(key));
        if (!state.registered) state.hold = KeyHold::HeldByAnother;
      }
      Win32GlobalKeys* none = nullptr;
      if (keys_[size_t(GlobalKey::Stop)].hold == KeyHold::HeldByAnother &&
          the_hooking_keys.compare_exchange_strong(none, this)) {
        hook_ = ::SetWindowsHookExW(WH_KEYBOARD_LL, &HearKey, ::GetModuleHandleW(nullptr), 0);
        if (hook_ == nullptr) the_hooking_keys = nullptr;
      }
      hearing_ = true;
    });
  }

  void GiveBack() override {
    if (!taken_) return;
    taken_ = false;
    thread_->Run([this] {
      hearing_ = false;
      for (GlobalKey key : kGlobalKeys) {
        KeyState& state = keys_[size_t(key)];
        if (state.registered) ::UnregisterHotKey(thread_->Window(), kStopHotKey);
        state.registered = false;
      }
      if (hook_ != nullptr) {
        ::UnhookWindowsHookEx(hook_);
        the_hooking_keys = nullptr;
      }
      hook_ = nullptr;
    });
    // What the thread queued before it stopped hearing is no press for us.
    presses_->TakeAll();
  }

  void ReadPresses(std::vector<GlobalKey>* presses) override {
    std::vector<GlobalKey> heard = presses_->TakeAll();
    if (taken_) presses->insert(presses->end(), heard.begin(), heard.end());
  }

  KeyHold Hold(GlobalKey key) const override { return keys_[size_t(key)].hold; }

 private:
  Win32GlobalKeys() = default;

  static LRESULT CALLBACK HearKey(int code, WPARAM message, LPARAM data) {
    Win32GlobalKeys* keys = the_hooking_keys;
    if (code == HC_ACTION && keys != nullptr) {
      keys->Note(message, *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data));
    }
    return ::CallNextHookEx(nullptr, code, message, data);
  }

  // Any F8 press counts, whatever modifiers are down, as the X11 back end's
  // raw key events count them; a held key's repeats come as presses without
  // releases between them and count once.
  void Note(WPARAM message, const KBDLLHOOKSTRUCT& event) {
    const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    for (GlobalKey key : kGlobalKeys) {
      KeyState& state = keys_[size_t(key)];
      if (event.vkCode != VirtualKeyOf(key)) continue;
      if (press && !state.down && hearing_) presses_->Push(key);
      state.down = press;
    }
  }

  struct KeyState {
    KeyHold hold = KeyHold::Grabbed;
    bool registered = false;
    // Held down: the repeats the hook sees are no new presses.
    bool down = false;
  };

  std::unique_ptr<WakeQueue<GlobalKey>> presses_;
  std::unique_ptr<MessageThread> thread_;
  // The program's thread's view; the thread's own is hearing_.
  bool taken_ = false;
  // Written and read on the message thread only (Take and GiveBack run
  // there); keys_' holds are read by the program's thread after Take.
  bool hearing_ = false;
  HHOOK hook_ = nullptr;
  std::array<KeyState, kGlobalKeys.size()> keys_{};
};

}  // namespace

std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not) {
  std::string reason;
  std::unique_ptr<GlobalKeys> keys = Win32GlobalKeys::Open(&reason);
  if (why_not != nullptr) *why_not = keys ? std::string() : reason;
  return keys;
}

}  // namespace platform
