/*
 * Listens on its own X connection for shape changes of selected windows and queues the bounding
 * ones with the time each was read. Poll drains what has arrived; Take makes a round trip first,
 * then polls and hands the queue over. A window's changes are reported only after Watch, while
 * Shape asks the server directly and needs no selection.
 */
#include "shape_watch.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace e2e {

struct ShapeWatch::Connection {
  xcb_connection_t* xcb = nullptr;
  uint8_t first_event = 0;
};

ShapeWatch::ShapeWatch(const std::string& display) : connection_(new Connection) {
  connection_->xcb = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection_->xcb) != 0) {
    // A throwing constructor never runs the destructor, and xcb wants even a failed connection
    // released.
    xcb_disconnect(connection_->xcb);
    throw std::runtime_error("cannot connect to " + display);
  }
  const xcb_query_extension_reply_t* shape =
      xcb_get_extension_data(connection_->xcb, &xcb_shape_id);
  if (shape == nullptr || !shape->present) {
    xcb_disconnect(connection_->xcb);
    throw std::runtime_error("no SHAPE extension on " + display);
  }
  connection_->first_event = shape->first_event;
}

ShapeWatch::~ShapeWatch() {
  xcb_disconnect(connection_->xcb);
}

void ShapeWatch::Watch(unsigned long window) {
  xcb_shape_select_input(connection_->xcb, xcb_window_t(window), 1);
  // Waiting for any reply proves that the server has handled the selection, so a change made after
  // Watch returns is reported.
  std::free(
      xcb_get_input_focus_reply(connection_->xcb, xcb_get_input_focus(connection_->xcb), nullptr));
}

void ShapeWatch::Poll() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb)) {
    // The mask drops the bit that marks events sent by another client; the extension's codes start
    // at a base the server assigns.
    if ((event->response_type & 0x7f) == connection_->first_event + XCB_SHAPE_NOTIFY) {
      const auto* notify = reinterpret_cast<xcb_shape_notify_event_t*>(event);
      if (notify->shape_kind == XCB_SHAPE_SK_BOUNDING) {
        changes_.push_back(
            {notify->affected_window, notify->shaped != 0, std::chrono::steady_clock::now()});
      }
    }
    std::free(event);
  }
}

std::vector<ShapeChange> ShapeWatch::Take() {
  xcb_connection_t* x = connection_->xcb;
  // A round trip: every event the server sent before it is read with it.
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
  Poll();
  return std::exchange(changes_, {});
}

std::vector<ShapeRectangle> ShapeWatch::Shape(unsigned long window) {
  xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
      connection_->xcb,
      xcb_shape_get_rectangles(connection_->xcb, xcb_window_t(window), XCB_SHAPE_SK_BOUNDING),
      nullptr);
  std::vector<ShapeRectangle> shape;
  // An error, such as a destroyed window, gives an empty list, so Rectangles returns 0 here and
  // not an unshaped window's 1.
  if (reply == nullptr) return shape;
  const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
    shape.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
  }
  std::free(reply);
  return shape;
}

}  // namespace e2e
