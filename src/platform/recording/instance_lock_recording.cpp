// Recording back end of the one-instance lock: every test process is the one
// instance of its own recorded desktop, and nobody asks it to show itself.
#include "platform/instance_lock.h"

namespace platform {
namespace {

class RecordingInstanceLock : public InstanceLock {
 public:
  int FileDescriptor() const override { return -1; }
  void ServeShowRequests(const std::function<void()>& /*show*/) override {}
};

}  // namespace

InstanceClaim ClaimInstance() {
  return {.outcome = InstanceClaim::Outcome::Claimed,
          .lock = std::make_unique<RecordingInstanceLock>(),
          .message = {}};
}

}  // namespace platform
