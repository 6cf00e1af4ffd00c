#include "toolkit/windows/show_requests.h"

#include <QSocketNotifier>

namespace toolkit {

std::unique_ptr<QObject> ServeShowRequests(platform::InstanceLock* lock,
                                           std::function<void()> show) {
  if (lock == nullptr || lock->FileDescriptor() < 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(lock->FileDescriptor(), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated,
                   [lock, show] { lock->ServeShowRequests(show); });
  // A request read into the lock's queue before the notifier existed leaves
  // the descriptor quiet.
  lock->ServeShowRequests(show);
  return notifier;
}

}  // namespace toolkit
