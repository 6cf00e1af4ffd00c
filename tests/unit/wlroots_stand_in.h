// A stand-in Wayland compositor in the test's own process, on a socket of
// its own: it offers a seat, optionally the virtual pointer manager and a
// logical output layout, records what the virtual pointer is asked, and can
// refuse a request or drop its clients as a failing compositor would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wlroots_test {

struct StandInOutput {
  int32_t x, y, width, height;
};

struct StandInOptions {
  bool offers_virtual_pointer = true;
  // Reported through the logical output protocol.
  std::vector<StandInOutput> outputs = {{0, 0, 1920, 1080}};
};

// One request the virtual pointer got, with its arguments as sent.
struct PointerRequest {
  std::string name;
  std::vector<uint32_t> args;
  bool operator==(const PointerRequest&) const = default;
};

class StandInCompositor {
 public:
  explicit StandInCompositor(StandInOptions options = {});
  ~StandInCompositor();

  // Absolute, for WAYLAND_DISPLAY; its folder for XDG_RUNTIME_DIR.
  const std::string& socket_path() const;
  const std::string& folder() const;

  // What the virtual pointers got so far (without the times, which
  // times() has).
  std::vector<PointerRequest> requests() const;
  std::vector<uint32_t> times() const;
  // Waits, up to a bound that only catches a hang, for count requests.
  bool WaitForRequests(size_t count) const;

  // Closes every client's connection, as a compositor that quits does.
  void DropClients();
  // Answers the next button request with a protocol error.
  void RefuseButtons();
  // Takes the last output away.
  void RemoveLastOutput();

  // The server's parts, known only to its own file.
  struct Server;

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace wlroots_test
