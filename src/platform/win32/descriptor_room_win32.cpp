// Win32 back end of the descriptor room: Windows sets no small limit on a
// process's handles, so there is always room.
#include "platform/descriptor_room.h"

namespace platform {

bool EnoughDescriptors(std::string*) {
  return true;
}

}  // namespace platform
