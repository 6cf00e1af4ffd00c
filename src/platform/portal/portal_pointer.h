// The portal route's sink on a bus of the caller's choice, and what it says
// on standard error; OpenPortalPointer uses the session bus and stderr.
#pragma once

#include <memory>

#include "platform/portal/portal_session.h"
#include "platform/routes/pointer_sink.h"

namespace platform::portal {

std::unique_ptr<routes::PointerSink> OpenPortalPointerOn(BusOpener open_bus, Say say,
                                                         MonitorReader read_monitors = {});

}  // namespace platform::portal
