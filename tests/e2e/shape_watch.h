// Counts the shape changes of other programs' windows as the X server
// reports them (ShapeNotify), from a connection of its own: how many times
// a window was reshaped, and into how many rectangles.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct ShapeChange {
  unsigned long window = 0;  // as XWindow
  bool shaped = false;       // false: the window is whole again
  // When this client read the event.
  std::chrono::steady_clock::time_point seen;
};

struct ShapeRectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

class ShapeWatch {
 public:
  explicit ShapeWatch(const std::string& display);  // throws when it cannot connect
  ~ShapeWatch();

  // Reports this window's bounding-shape changes from now on.
  void Watch(unsigned long window);
  // Reads what has arrived, without waiting, stamped as read now.
  void Poll();
  // The changes reported since the last call, in the server's order; waits
  // for the server to have handled every request sent before the call.
  std::vector<ShapeChange> Take();
  // The rectangles of the window's bounding shape (1 when unshaped).
  int Rectangles(unsigned long window) { return int(Shape(window).size()); }
  // The window's bounding shape, from its top-left corner.
  std::vector<ShapeRectangle> Shape(unsigned long window);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::vector<ShapeChange> changes_;
};

}  // namespace e2e
