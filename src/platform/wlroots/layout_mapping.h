// Where a point of the X screen lies on the compositor's output layout, in
// the terms of the virtual pointer's absolute motion. Pure, so that layouts a
// test machine cannot make are still checked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::wlroots {

// An output's place in the layout, in logical pixels (after its scale).
struct LayoutRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// x / x_extent and y / y_extent of the box around all outputs.
struct AbsoluteMotion {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t x_extent = 0;
  uint32_t y_extent = 0;
};

// XWayland's root window starts at the layout's origin, so an X screen point
// is the layout point of the same numbers, wherever the outputs sit (outputs
// left of or above the origin lie outside the X screen). Absolute motion
// spans the box around all outputs; a point outside it is brought to its
// nearest edge. Nothing when no output has a size.
std::optional<AbsoluteMotion> ToAbsoluteMotion(const std::vector<LayoutRect>& outputs, int32_t x,
                                               int32_t y);

}  // namespace platform::wlroots
