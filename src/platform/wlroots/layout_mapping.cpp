/*
 * Builds the box around all outputs that have a size, then gives the point as an offset from the
 * box's top left corner.
 */
#include "platform/wlroots/layout_mapping.h"

#include <algorithm>

namespace platform::wlroots {

std::optional<AbsoluteMotion> ToAbsoluteMotion(const std::vector<LayoutRect>& outputs, int32_t x,
                                               int32_t y) {
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const LayoutRect& output : outputs) {
    if (output.width <= 0 || output.height <= 0) continue;
    // Summed in 64 bits, since position plus size may exceed int32_t.
    const int64_t output_right = int64_t{output.x} + output.width;
    const int64_t output_bottom = int64_t{output.y} + output.height;
    // The first output sets the box; starting from the zeros would wrongly stretch it to the
    // origin.
    left = any ? std::min<int64_t>(left, output.x) : output.x;
    top = any ? std::min<int64_t>(top, output.y) : output.y;
    right = any ? std::max(right, output_right) : output_right;
    bottom = any ? std::max(bottom, output_bottom) : output_bottom;
    any = true;
  }
  if (!any) return std::nullopt;
  AbsoluteMotion motion;
  motion.x_extent = static_cast<uint32_t>(right - left);
  motion.y_extent = static_cast<uint32_t>(bottom - top);
  // With outputs spanning -1280 to 1920 the extent is 3200: x = 100 becomes 1380, and x = 5000 is
  // held at 3199.
  motion.x = static_cast<uint32_t>(std::clamp<int64_t>(x - left, 0, right - left - 1));
  motion.y = static_cast<uint32_t>(std::clamp<int64_t>(y - top, 0, bottom - top - 1));
  return motion;
}

}  // namespace platform::wlroots
