// What a back-end thread hands to the program's thread: items queued under a
// lock, with a wake socket that is readable exactly while some wait.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/wake_socket.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

template <typename Item>
class WakeQueue {
 public:
  static std::unique_ptr<WakeQueue> Open(std::string* why_not) {
    std::unique_ptr<WakeSocket> wake = WakeSocket::Open(why_not);
    if (!wake) return nullptr;
    return std::unique_ptr<WakeQueue>(new WakeQueue(std::move(wake)));
  }

  int FileDescriptor() const { return wake_->FileDescriptor(); }

  // From any thread.
  void Push(Item item) {
    Hold hold(&lock_);
    // One wake for a batch: the reader takes every item at once.
    if (items_.empty()) wake_->Wake();
    items_.push_back(std::move(item));
  }

  // Every item queued so far; the descriptor stays quiet until the next.
  // The wakes go with the items under one lock, so that neither is left
  // without the other.
  std::vector<Item> TakeAll() {
    Hold hold(&lock_);
    wake_->Drain();
    return std::exchange(items_, {});
  }

 private:
  explicit WakeQueue(std::unique_ptr<WakeSocket> wake) : wake_(std::move(wake)) {}

  // A slim reader/writer lock rather than std::mutex, which the win32
  // thread model's libstdc++ lacks.
  struct Hold {
    explicit Hold(SRWLOCK* lock) : lock_(lock) { ::AcquireSRWLockExclusive(lock_); }
    ~Hold() { ::ReleaseSRWLockExclusive(lock_); }
    SRWLOCK* lock_;
  };

  std::unique_ptr<WakeSocket> wake_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<Item> items_;
};

}  // namespace platform::win32
