// Recording back end of the descriptor room: the recorded desktop opens
// nothing, so there is always room.
#include "platform/descriptor_room.h"

namespace platform {

bool EnoughDescriptors(std::string*) {
  return true;
}

}  // namespace platform
