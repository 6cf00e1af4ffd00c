// Pixels on the screen that mix a see-through window's key colour (pure
// dark red) into its own colours: greys, black, white and the desktop's
// face. Such a mix keeps green and blue equal and red above both; no cut
// takes it away, as it is not the key, and it shows as a reddish rim.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "x_harness.h"

namespace e2e {

// The key itself counts too. Pure red does not: an empty limit field is
// filled with it.
inline bool MixedWithTheKey(uint32_t rgb) {
  const int red = int(rgb >> 16) & 0xFF, green = int(rgb >> 8) & 0xFF, blue = int(rgb) & 0xFF;
  return rgb != 0xFF0000 && std::abs(green - blue) <= 8 && red >= std::max(green, blue) + 12;
}

inline size_t PixelsMixedWithTheKey(const Screenshot& shot) {
  return size_t(std::count_if(shot.pixels.begin(), shot.pixels.end(), MixedWithTheKey));
}

}  // namespace e2e
