// Win32 back end of the one-instance lock: not there yet. It will be a named
// mutex in the session's namespace (the system drops it with the process)
// and a registered window message that asks the holder to show its windows;
// until the Windows port of the toolkit, every start runs on its own.
#include "platform/instance_lock.h"

namespace platform {

InstanceClaim ClaimInstance() {
  return {.outcome = InstanceClaim::Outcome::Unavailable,
          .lock = nullptr,
          .message = "the one-instance lock is not hooked up on Windows yet"};
}

}  // namespace platform
