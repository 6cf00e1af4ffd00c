// Win32 back end of the global keys: not there yet. RegisterHotKey for the
// grab and raw input (RegisterRawInputDevices) for a key another program
// registered first will come with the Windows port of the toolkit.
#include "platform/global_keys.h"

namespace platform {

std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not) {
  if (why_not != nullptr) *why_not = "global keys are not hooked up on Windows yet";
  return nullptr;
}

}  // namespace platform
