#include "platform/win32/wake_socket.h"

// First: its lean <windows.h> leaves out the older <winsock.h>, which
// <winsock2.h> replaces.
#include "platform/win32/windows_api.h"

#include <winsock2.h>

namespace platform::win32 {
namespace {

bool BindToLoopback(SOCKET socket, sockaddr_in* bound) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof *bound;
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         ::getsockname(socket, reinterpret_cast<sockaddr*>(bound), &length) == 0;
}

bool NeverBlock(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

std::unique_ptr<WakeSocket> WakeSocket::Open(std::string* why_not) {
  std::unique_ptr<WakeSocket> wake(new WakeSocket);
  WSADATA data;
  const int started = ::WSAStartup(MAKEWORD(2, 2), &data);
  if (started != 0) {
    *why_not = "Winsock does not start (error " + std::to_string(started) + ")";
    return nullptr;
  }
  wake->started_ = true;
  const SOCKET reader = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  wake->reader_ = reader;
  const SOCKET writer = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  wake->writer_ = writer;
  sockaddr_in reader_address{}, writer_address{};
  // Each end connected to the other: a connected datagram socket takes
  // datagrams from its peer only, so no other program can wake this one.
  if (reader == INVALID_SOCKET || writer == INVALID_SOCKET ||
      !BindToLoopback(reader, &reader_address) || !BindToLoopback(writer, &writer_address) ||
      ::connect(reader, reinterpret_cast<const sockaddr*>(&writer_address),
                sizeof writer_address) != 0 ||
      ::connect(writer, reinterpret_cast<const sockaddr*>(&reader_address),
                sizeof reader_address) != 0 ||
      !NeverBlock(reader) || !NeverBlock(writer)) {
    *why_not = "no loopback socket pair to wake the event loop (Winsock error " +
               std::to_string(::WSAGetLastError()) + ")";
    return nullptr;
  }
  return wake;
}

WakeSocket::~WakeSocket() {
  if (reader_ != INVALID_SOCKET) ::closesocket(reader_);
  if (writer_ != INVALID_SOCKET) ::closesocket(writer_);
  if (started_) ::WSACleanup();
}

void WakeSocket::Wake() {
  // A full buffer already holds a wake.
  const char byte = 1;
  ::send(writer_, &byte, 1, 0);
}

void WakeSocket::Drain() {
  char bytes[64];
  while (::recv(reader_, bytes, sizeof bytes, 0) > 0) {
  }
}

}  // namespace platform::win32
