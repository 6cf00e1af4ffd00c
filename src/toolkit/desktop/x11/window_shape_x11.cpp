// X11: the SHAPE extension on Qt's own connection, in device pixels. Qt's
// widget mask would do the same in logical pixels: at a scale factor such as
// 1.5 or 2 its rounding leaves rims of cut-away pixels on screen, and Qt
// clips every paint to the mask, which is slow for the many small rectangles
// a window full of text gives. The shape is set on the same connection that
// carries the window's pixels, before them, so the server never shows new
// pixels under an old shape once the new one is sent: the requests of one
// change all go out before any of its pixels.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QWidget>
#include <vector>

#include "toolkit/see_through/shape_steps.h"
#include "toolkit/desktop/window_shape.h"
#include "toolkit/see_through/window_shape_mask.h"
#include "toolkit/desktop/x11/qt_xcb.h"

namespace toolkit {

namespace {

void SendShape(xcb_connection_t* connection, xcb_window_t window, const ShapeStep& step) {
  std::vector<xcb_rectangle_t> rectangles;
  rectangles.reserve(size_t(step.region.rectCount()));
  for (const QRect& rect : step.region) {
    rectangles.push_back(
        {int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())});
  }
  xcb_shape_op_t operation = XCB_SHAPE_SO_SET;
  if (step.operation == ShapeStep::Operation::Unite) operation = XCB_SHAPE_SO_UNION;
  if (step.operation == ShapeStep::Operation::Subtract) operation = XCB_SHAPE_SO_SUBTRACT;
  // An empty list with SET shapes the window to nothing. QRegion keeps its
  // rectangles in y-x bands, which saves the server sorting them.
  xcb_shape_rectangles(connection, operation, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                       window, 0, 0, uint32_t(rectangles.size()), rectangles.data());
}

}  // namespace

void SetWindowShape(QWidget* window, const QRegion& device_visible, const QRegion& shown_before) {
  xcb_connection_t* connection = QtXcbConnection();
  const WId id = window->internalWinId();
  if (connection == nullptr || id == 0) {
    SetMaskShape(window, device_visible);
    return;
  }
  for (const ShapeStep& step : ShapeSteps(shown_before, device_visible)) {
    SendShape(connection, xcb_window_t(id), step);
  }
  xcb_flush(connection);
}

void ClearWindowShape(QWidget* window) {
  xcb_connection_t* connection = QtXcbConnection();
  const WId id = window->internalWinId();
  if (connection == nullptr || id == 0) {
    ClearMaskShape(window);
    return;
  }
  xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, xcb_window_t(id), 0, 0,
                 XCB_NONE);
  xcb_flush(connection);
}

}  // namespace toolkit
