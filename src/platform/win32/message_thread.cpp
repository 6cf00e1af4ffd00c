#include "platform/win32/message_thread.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"clickchain message window";
constexpr UINT kRunJob = WM_APP;

// Registered once per process; a second registration fails harmlessly.
bool RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<MessageThread> MessageThread::Start(const wchar_t* title, Handler handler,
                                                    DWORD* error) {
  std::unique_ptr<MessageThread> thread(new MessageThread(std::move(handler)));
  thread->title_ = title;
  thread->started_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (thread->started_ != nullptr) {
    // CreateThread rather than std::thread: Debian's default mingw-w64
    // compiler has the win32 thread model, whose libstdc++ has no threads.
    thread->thread_ = ::CreateThread(nullptr, 0, &Serve, thread.get(), 0, nullptr);
  }
  if (thread->thread_ == nullptr) {
    *error = ::GetLastError();
    if (thread->started_ != nullptr) ::CloseHandle(thread->started_);
    thread->started_ = nullptr;
    return nullptr;
  }
  ::WaitForSingleObject(thread->started_, INFINITE);
  if (thread->window_ == nullptr) {
    *error = thread->error_;
    return nullptr;  // the thread has ended; the destructor collects it
  }
  return thread;
}

MessageThread::~MessageThread() {
  if (window_ != nullptr) {
    Run([this] {
      ::DestroyWindow(window_);
      ::PostQuitMessage(0);
    });
  }
  if (thread_ != nullptr) {
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }
  if (started_ != nullptr) ::CloseHandle(started_);
}

void MessageThread::Run(const std::function<void()>& job) const {
  // Sent, not posted: the caller waits until the thread has run it, while
  // its own windows' sent messages are still served.
  ::SendMessageW(window_, kRunJob, 0, reinterpret_cast<LPARAM>(&job));
}

DWORD WINAPI MessageThread::Serve(void* self) {
  auto* thread = static_cast<MessageThread*>(self);
  HWND window = nullptr;
  if (RegisterWindowClass(&WindowProcedure)) {
    window = ::CreateWindowExW(0, kWindowClass, thread->title_, 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, ::GetModuleHandleW(nullptr), thread);
  }
  if (window == nullptr) thread->error_ = ::GetLastError();
  thread->window_ = window;
  ::SetEvent(thread->started_);
  if (window == nullptr) return 1;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}

LRESULT CALLBACK MessageThread::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* thread = reinterpret_cast<MessageThread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (thread != nullptr) {
    if (message == kRunJob) {
      (*reinterpret_cast<const std::function<void()>*>(lparam))();
      return 0;
    }
    LRESULT result = 0;
    if (thread->handler_ && thread->handler_(message, wparam, lparam, &result)) return result;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND FindThreadWindow(const wchar_t* title) {
  return ::FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, title);
}

}  // namespace platform::win32
