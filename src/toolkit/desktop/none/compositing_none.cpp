// Desktops that always composite (Windows since 8).
#include "toolkit/desktop/compositing.h"

namespace toolkit {

bool DesktopComposites() {
  return true;
}

}  // namespace toolkit
