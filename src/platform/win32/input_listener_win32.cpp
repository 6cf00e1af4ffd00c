// Win32 back end of the input listener: not there yet. Raw input
// (RegisterRawInputDevices) will come with the Windows port of the toolkit;
// until then callers poll, as they do without a listener anywhere.
#include "platform/input_listener.h"

namespace platform {

std::unique_ptr<InputListener> OpenInputListener(const InputListenerOptions& /*options*/,
                                                 std::string* why_not) {
  if (why_not != nullptr) *why_not = "raw input events are not hooked up on Windows yet";
  return nullptr;
}

}  // namespace platform
