// Win32 back end of the input listener, on a message thread of its own: a
// low-level mouse hook for motion and presses (the system marks what a
// program injected, this one included, and names no device), and looks at
// the pointer on a timer of that thread, for warps that no device reports.
#include "platform/input_listener.h"

#include <algorithm>
#include <atomic>

#include "platform/win32/message_thread.h"
#include "platform/win32/wake_queue.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

using win32::MessageThread;
using win32::WakeQueue;

constexpr UINT_PTR kLookTimer = 1;

class Win32InputListener;
// A low-level hook is called with no context of its own: the one listening
// instance, read by the hook on that instance's message thread.
std::atomic<Win32InputListener*> the_listener = nullptr;

class Win32InputListener : public InputListener {
 public:
  static std::unique_ptr<Win32InputListener> Open(uint32_t look_ms, std::string* why_not) {
    std::unique_ptr<Win32InputListener> listener(new Win32InputListener(look_ms));
    listener->events_ = WakeQueue<InputEvent>::Open(why_not);
    if (!listener->events_) return nullptr;
    Win32InputListener* self = listener.get();
    DWORD error = 0;
    listener->thread_ = MessageThread::Start(
        nullptr,
        [self](UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
          if (message != WM_TIMER || wparam != kLookTimer) return false;
          self->Look();
          *result = 0;
          return true;
        },
        &error);
    if (!listener->thread_) {
      *why_not = "no thread to hear the mouse on (system error " + std::to_string(error) + ")";
      return nullptr;
    }
    bool hooked = false;
    listener->thread_->Run([self, &hooked, &error] {
      Win32InputListener* none = nullptr;
      if (!the_listener.compare_exchange_strong(none, self)) {
        error = ERROR_ALREADY_EXISTS;
        return;
      }
      self->hook_ = ::SetWindowsHookExW(WH_MOUSE_LL, &HearMouse, ::GetModuleHandleW(nullptr), 0);
      hooked = self->hook_ != nullptr;
      if (!hooked) {
        error = ::GetLastError();
        the_listener = nullptr;
        return;
      }
      POINT now{};
      if (::GetCursorPos(&now)) self->last_ = now;
      self->ArmLooks();
    });
    if (!hooked) {
      *why_not =
          "the system refused a low-level mouse hook (system error " + std::to_string(error) + ")";
      return nullptr;
    }
    return listener;
  }

  ~Win32InputListener() override {
    if (thread_ && hook_ != nullptr) {
      thread_->Run([this] {
        ::KillTimer(thread_->Window(), kLookTimer);
        ::UnhookWindowsHookEx(hook_);
        the_listener = nullptr;
      });
    }
  }

  std::vector<int> FileDescriptors() const override { return {events_->FileDescriptor()}; }

  void ReadEvents(std::vector<InputEvent>* events) override {
    std::vector<InputEvent> heard = events_->TakeAll();
    events->insert(events->end(), heard.begin(), heard.end());
  }

  void SetPointerCheckInterval(uint32_t milliseconds) override {
    if (!looks_) return;
    thread_->Run([this, milliseconds] {
      look_ms_ = std::max<uint32_t>(milliseconds, 1);
      ArmLooks();
    });
  }

 private:
  explicit Win32InputListener(uint32_t look_ms) : looks_(look_ms > 0), look_ms_(look_ms) {}

  // Kept short: the system drops a low-level hook that keeps the whole
  // desktop's pointer waiting too long.
  static LRESULT CALLBACK HearMouse(int code, WPARAM message, LPARAM data) {
    Win32InputListener* listener = the_listener;
    if (code == HC_ACTION && listener != nullptr) {
      listener->Note(message, *reinterpret_cast<const MSLLHOOKSTRUCT*>(data));
    }
    return ::CallNextHookEx(nullptr, code, message, data);
  }

  void Note(WPARAM message, const MSLLHOOKSTRUCT& event) {
    InputEvent heard{.kind = InputEventKind::RawButtonPress,
                     .source_device = -1,
                     .from_physical_device = (event.flags & LLMHF_INJECTED) == 0,
                     .position = {}};
    switch (message) {
      case WM_MOUSEMOVE:
        heard.kind = InputEventKind::RawMotion;
        break;
      // A wheel's step counts as a press, as X reports it as one of
      // buttons 4 to 7.
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN:
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        break;
      default:
        return;
    }
    events_->Push(heard);
  }

  void ArmLooks() {
    // A timer's period is at least 10 ms whatever it is asked for.
    if (looks_) ::SetTimer(thread_->Window(), kLookTimer, look_ms_, nullptr);
  }

  void Look() {
    POINT now{};
    if (!::GetCursorPos(&now)) return;
    if (now.x != last_.x || now.y != last_.y) {
      events_->Push({.kind = InputEventKind::PointerMoved,
                     .source_device = -1,
                     .from_physical_device = false,
                     .position = {now.x, now.y}});
    }
    last_ = now;
  }

  std::unique_ptr<WakeQueue<InputEvent>> events_;
  std::unique_ptr<MessageThread> thread_;
  const bool looks_;
  // On the message thread only.
  uint32_t look_ms_;
  HHOOK hook_ = nullptr;
  POINT last_{};
};

}  // namespace

std::unique_ptr<InputListener> OpenInputListener(const InputListenerOptions& options,
                                                 std::string* why_not) {
  std::string reason;
  std::unique_ptr<InputListener> listener =
      Win32InputListener::Open(options.pointer_check_ms, &reason);
  if (why_not != nullptr) *why_not = listener ? std::string() : reason;
  return listener;
}

}  // namespace platform
