// X11: the close box sends WM_PROTOCOLS/WM_DELETE_WINDOW to the window. Qt
// drops it for a window that a modal window blocks, before any widget sees
// it, so it is caught here in the raw event stream instead.
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "toolkit/application.h"
#include "toolkit/desktop/close_request.h"
#include "toolkit/desktop/x11/qt_xcb.h"
#include "toolkit/form.h"

namespace toolkit {

namespace {

class CloseRequestFilter : public QAbstractNativeEventFilter {
 public:
  explicit CloseRequestFilter(xcb_connection_t* connection)
      : CloseRequestFilter(InternAtoms(
            connection, std::array<const char*, 2>{"WM_PROTOCOLS", "WM_DELETE_WINDOW"})) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->type != protocols_ || protocols_ == XCB_ATOM_NONE ||
        client->data.data32[0] != delete_window_) {
      return false;
    }
    // Without a modal window Qt delivers the request itself.
    QWindow* modal = QGuiApplication::modalWindow();
    TForm* main_form = Application().MainForm();
    if (modal == nullptr || main_form == nullptr ||
        !main_form->testAttribute(Qt::WA_WState_Created) ||
        main_form->internalWinId() != client->window || main_form->windowHandle() == modal) {
      return false;
    }
    // QWidget::close() sends the close event directly, past the modality
    // check, to the same handler a close box reaches: it ends the program.
    main_form->close();
    return true;
  }

 private:
  explicit CloseRequestFilter(const std::array<xcb_atom_t, 2>& atoms)
      : protocols_(atoms[0]), delete_window_(atoms[1]) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  const xcb_atom_t protocols_;
  const xcb_atom_t delete_window_;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> PassMainFormCloseRequests() {
  xcb_connection_t* connection = QtXcbConnection();
  if (connection == nullptr) return nullptr;
  return std::make_unique<CloseRequestFilter>(connection);
}

}  // namespace toolkit
