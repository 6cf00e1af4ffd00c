// Win32 back end of the one-instance lock: a mutex named in the session's
// namespace, owned by the instance's thread that claimed it. The system
// gives an owner's mutex up when its thread or process ends, so a crashed
// instance leaves no lock behind; the name alone proves nothing, as any
// start's handle keeps the mutex in being. The holder serves show requests
// on a message-only window of a thread of its own, which a later start
// finds by its title; the answer comes back to the asker's own such window.
#include "platform/instance_lock.h"

#include <string>
#include <vector>

#include "platform/win32/message_thread.h"
#include "platform/win32/wake_queue.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

using win32::MessageThread;
using win32::WakeQueue;

constexpr wchar_t kLockName[] = L"Local\\clickchain-instance";
constexpr wchar_t kHolderTitle[] = L"clickchain instance lock";
// wparam: the asker's window, for the answer.
constexpr UINT kShowWindows = win32::kFirstUserMessage;
constexpr UINT kWindowsShown = win32::kFirstUserMessage + 1;

// How long a second start waits for the running instance to say that it has
// shown its windows: that one may be busy in a handler for a while.
constexpr ULONGLONG kAnswerPatienceMs = 3000;

std::string SystemError(const char* what, DWORD error) {
  return std::string(what) + " (system error " + std::to_string(error) + ")";
}

class Win32InstanceLock : public InstanceLock {
 public:
  Win32InstanceLock(HANDLE mutex, std::unique_ptr<WakeQueue<HWND>> askers)
      : mutex_(mutex), askers_(std::move(askers)) {}

  ~Win32InstanceLock() override {
    // The window first, so that no later start asks a holder that is going.
    thread_.reset();
    // Given up here when the claiming thread ends the run; from another
    // thread the system gives it up with that thread.
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }

  // The window that later starts find; null and *error when none was made.
  bool OpenWindow(DWORD* error) {
    WakeQueue<HWND>* askers = askers_.get();
    thread_ = MessageThread::Start(
        kHolderTitle,
        [askers](UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
          if (message != kShowWindows) return false;
          askers->Push(reinterpret_cast<HWND>(wparam));
          *result = 0;
          return true;
        },
        error);
    return thread_ != nullptr;
  }

  int FileDescriptor() const override { return askers_->FileDescriptor(); }

  void ServeShowRequests(const std::function<void()>& show) override {
    const std::vector<HWND> askers = askers_->TakeAll();
    if (askers.empty()) return;
    show();
    for (HWND asker : askers) ::PostMessageW(asker, kWindowsShown, 0, 0);
  }

 private:
  HANDLE mutex_;
  std::unique_ptr<WakeQueue<HWND>> askers_;
  std::unique_ptr<MessageThread> thread_;
};

InstanceClaim Unavailable(std::string message) {
  return {.outcome = InstanceClaim::Outcome::Unavailable,
          .lock = nullptr,
          .message = std::move(message)};
}

InstanceClaim HeldByAnother(bool answered) {
  return {.outcome = InstanceClaim::Outcome::HeldByAnother,
          .lock = nullptr,
          .message = answered ? "already running in this session; its windows were raised."
                              : "already running in this session, but it did not answer the "
                                "request to show its windows."};
}

InstanceClaim Claim(HANDLE mutex) {
  std::string why_not;
  auto askers = WakeQueue<HWND>::Open(&why_not);
  if (!askers) {
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return Unavailable(why_not);
  }
  auto lock = std::make_unique<Win32InstanceLock>(mutex, std::move(askers));
  DWORD error = 0;
  if (!lock->OpenWindow(&error)) {
    return Unavailable(SystemError("no window to hear show requests on", error));
  }
  return {.outcome = InstanceClaim::Outcome::Claimed, .lock = std::move(lock), .message = {}};
}

// Asks the holder to show its windows and waits for its answer until the
// deadline. False when the request could not be sent (the holder just ended).
bool Ask(HWND holder, ULONGLONG deadline, bool* answered) {
  HANDLE answer = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (answer == nullptr) return false;
  DWORD error = 0;
  std::unique_ptr<MessageThread> asker = MessageThread::Start(
      nullptr,
      [answer](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != kWindowsShown) return false;
        ::SetEvent(answer);
        *result = 0;
        return true;
      },
      &error);
  bool sent = false;
  if (asker) {
    // The start the user just made may bring a window forward; the holder,
    // in the background, may only once this start lets it.
    DWORD holder_process = 0;
    ::GetWindowThreadProcessId(holder, &holder_process);
    ::AllowSetForegroundWindow(holder_process);
    sent = ::PostMessageW(holder, kShowWindows, reinterpret_cast<WPARAM>(asker->Window()), 0);
  }
  if (sent) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD wait = now < deadline ? DWORD(deadline - now) : 0;
    *answered = ::WaitForSingleObject(answer, wait) == WAIT_OBJECT_0;
  }
  asker.reset();
  ::CloseHandle(answer);
  return sent;
}

}  // namespace

InstanceClaim ClaimInstance() {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kLockName);
  if (mutex == nullptr) {
    return Unavailable(
        SystemError("the session's one-instance lock cannot be opened", ::GetLastError()));
  }
  const ULONGLONG deadline = ::GetTickCount64() + kAnswerPatienceMs;
  for (;;) {
    // Of two starts at once, the system lets one thread own the mutex.
    const DWORD taken = ::WaitForSingleObject(mutex, 0);
    // Abandoned: the last holder ended without giving it up.
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) return Claim(mutex);
    if (taken != WAIT_TIMEOUT) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(mutex);
      return Unavailable(SystemError("the session's one-instance lock cannot be taken", error));
    }
    // The holder makes its window just after it takes the mutex, and a
    // holder that ended between the two looks left the mutex free.
    bool answered = false;
    const HWND holder = win32::FindThreadWindow(kHolderTitle);
    if (holder != nullptr && Ask(holder, deadline, &answered)) {
      ::CloseHandle(mutex);
      return HeldByAnother(answered);
    }
    if (::GetTickCount64() >= deadline) {
      ::CloseHandle(mutex);
      return HeldByAnother(false);
    }
    ::Sleep(10);
  }
}

}  // namespace platform
