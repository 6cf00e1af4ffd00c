// Serves a later start's request that the running program show its windows
// (platform/instance_lock.h), watched by Qt's event loop through a socket
// notifier.
#pragma once

#include <functional>
#include <memory>

#include "platform/instance_lock.h"

class QObject;

namespace toolkit {

// Calls show() for every request that arrives on `lock` while the returned
// object lives, and at once for requests that came before this call; null
// when the lock never carries any. Needs a running application.
std::unique_ptr<QObject> ServeShowRequests(platform::InstanceLock* lock,
                                           std::function<void()> show);

}  // namespace toolkit
