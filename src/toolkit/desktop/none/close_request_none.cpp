// Desktops whose close requests need no help from the toolkit.
#include "toolkit/desktop/close_request.h"

#include <QAbstractNativeEventFilter>

namespace toolkit {

std::unique_ptr<QAbstractNativeEventFilter> PassMainFormCloseRequests() {
  return nullptr;
}

}  // namespace toolkit
