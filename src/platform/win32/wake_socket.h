// The descriptor the program's event loop watches for the Win32 back end: a
// socket, as Qt's socket notifier on Windows watches sockets only. A pair of
// datagram sockets on the loopback interface, connected to each other; the
// reading end is readable while a wake waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::win32 {

class WakeSocket {
 public:
  // Null, with a sentence for the user in *why_not, when Winsock or the
  // loopback interface gives no such pair.
  static std::unique_ptr<WakeSocket> Open(std::string* why_not);
  ~WakeSocket();
  WakeSocket(const WakeSocket&) = delete;
  WakeSocket& operator=(const WakeSocket&) = delete;

  // The reading end. Windows numbers sockets as it numbers handles, within
  // 32 bits, so that 32-bit and 64-bit processes can share them.
  int FileDescriptor() const { return static_cast<int>(reader_); }

  // From any thread; never blocks.
  void Wake();
  // Takes every wake that waits, without blocking.
  void Drain();

 private:
  WakeSocket() = default;

  std::uintptr_t reader_ = ~std::uintptr_t{0};
  std::uintptr_t writer_ = ~std::uintptr_t{0};
  bool started_ = false;
};

}  // namespace platform::win32
