// A thread of the Win32 back end's own, serving one message-only window: hot
// keys, another process's requests and low-level hooks are answered there at
// once, however long the program's own thread is busy in a handler, and reach
// that thread only through a wake queue (wake_queue.h).
#pragma once

#include <functional>
#include <memory>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// WM_APP is the thread's own; its users number their messages from here.
constexpr UINT kFirstUserMessage = WM_APP + 1;

class MessageThread {
 public:
  // Called on the thread for each message to the window; returns true when
  // the message was its own, with the answer in *result.
  using Handler = std::function<bool(UINT message, WPARAM, LPARAM, LRESULT* result)>;

  // Starts the thread and makes the window on it, titled `title` (null: no
  // title) so that another process can find it (FindThreadWindow). Null,
  // with the system's error code in *error, when either cannot be made.
  static std::unique_ptr<MessageThread> Start(const wchar_t* title, Handler handler, DWORD* error);
  // Destroys the window (its hot keys and hooks must be gone) and waits for
  // the thread to end.
  ~MessageThread();
  MessageThread(const MessageThread&) = delete;
  MessageThread& operator=(const MessageThread&) = delete;

  HWND Window() const { return window_; }

  // Runs `job` on the thread and returns once it has run: the calls that
  // bind to the calling thread (RegisterHotKey, SetWindowsHookEx, SetTimer)
  // are made there.
  void Run(const std::function<void()>& job) const;

 private:
  explicit MessageThread(Handler handler) : handler_(std::move(handler)) {}
  static DWORD WINAPI Serve(void* self);
  static LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);

  Handler handler_;
  const wchar_t* title_ = nullptr;
  HWND window_ = nullptr;
  DWORD error_ = 0;
  HANDLE started_ = nullptr;
  HANDLE thread_ = nullptr;
};

// The message-only window of a MessageThread titled `title` in any process
// on this desktop; null when there is none.
HWND FindThreadWindow(const wchar_t* title);

}  // namespace platform::win32
