// X11 back end of the window colour key: there is none. X draws a window
// whole or through a shape, so the toolkit cuts the key colour away with a
// shape mask of its own.
#include "platform/window_key.h"

namespace platform {

bool SetWindowColourKey(NativeWindow, bool, uint32_t) {
  return false;
}

}  // namespace platform
