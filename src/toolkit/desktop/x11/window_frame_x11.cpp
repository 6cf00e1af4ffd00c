// X11: the window manager reads the Motif hints for the frame's buttons, and
// says how wide its frame is in _NET_FRAME_EXTENTS on the client window (on
// mapping, or earlier when asked with _NET_REQUEST_FRAME_EXTENTS). Qt writes
// its own Motif hints from the window flags when it creates the window; the
// ones here replace them, and Qt writes them again only if the flags change.
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "toolkit/desktop/window_frame.h"
#include "toolkit/desktop/x11/qt_xcb.h"

namespace toolkit {

namespace {

xcb_window_t RootAnswered(xcb_connection_t* connection, xcb_query_tree_cookie_t asked) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, asked, nullptr);
  const xcb_window_t root = tree != nullptr ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
  std::free(tree);
  return root;
}

// The frame's widths in device pixels (left, right, top, bottom); nothing
// while no window manager has said.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t extents_atom) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, extents_atom, XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  std::optional<QMargins> extents;
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
  }
  std::free(reply);
  return extents;
}

// A maximised or full-screen window has the frame of that state, often a
// thinner one, which says nothing about the normal frame.
bool IsMaximised(xcb_connection_t* connection, xcb_window_t window,
                 const std::array<xcb_atom_t, 4>& states) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, states[0], XCB_ATOM_ATOM, 0, 64),
      nullptr);
  bool maximised = false;
  if (reply != nullptr && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i) {
      maximised =
          maximised || std::find(states.begin() + 1, states.end(), atoms[i]) != states.end();
    }
  }
  std::free(reply);
  return maximised;
}

// Child of the window it sizes, so it goes with it.
class OuterSizeKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  OuterSizeKeeper(QWidget* window, QSize outer, xcb_connection_t* connection)
      : QObject(window),
        window_(window),
        outer_(outer),
        connection_(connection),
        id_(xcb_window_t(window->winId())) {
    // Asked together: the start waits for the server once, not seven times.
    const xcb_query_tree_cookie_t tree_asked = xcb_query_tree(connection, id_);
    const auto atoms = InternAtoms(
        connection,
        std::array<const char*, 6>{"_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                                   "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                   "_NET_WM_STATE_FULLSCREEN", "_NET_REQUEST_FRAME_EXTENTS"});
    const xcb_window_t root = RootAnswered(connection, tree_asked);
    extents_atom_ = atoms[0];
    states_ = {atoms[1], atoms[2], atoms[3], atoms[4]};
    QCoreApplication::instance()->installNativeEventFilter(this);
    window->installEventFilter(this);
    // A window manager that takes the request sets the extents before the
    // window is mapped, so it can be mapped at its final size (see Show).
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id_;
    request.type = atoms[5];
    xcb_send_event(connection_, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection_);
  }

  ~OuterSizeKeeper() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  void Refit() {
    applied_.reset();
    Fit();
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->window == id_ && property->atom == extents_atom_) Fit();
    return false;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Show comes before Qt maps the window: extents the window manager set
    // on request are known by now.
    if (event->type() == QEvent::Show) Fit();
    return false;
  }

 private:
  void Fit() {
    const std::optional<QMargins> extents = FrameExtents(connection_, id_, extents_atom_);
    // Only a new frame resizes: the user's own resizing stays.
    if (!extents || extents == applied_ || IsMaximised(connection_, id_, states_)) return;
    // Width and height only, straight to the server: the window manager
    // keeps the frame's corner where it is. Qt's own resize would also
    // place the client at the position Qt last knew, which right after
    // mapping or a maximise is not the window manager's.
    const double ratio = window_->devicePixelRatioF();
    const std::array<uint32_t, 2> size = {
        uint32_t(std::lround(outer_.width() * ratio)) - (extents->left() + extents->right()),
        uint32_t(std::lround(outer_.height() * ratio)) - (extents->top() + extents->bottom())};
    xcb_configure_window(connection_, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size.data());
    xcb_flush(connection_);
    applied_ = extents;
  }

  QWidget* window_;
  const QSize outer_;
  xcb_connection_t* connection_;
  const xcb_window_t id_;
  xcb_atom_t extents_atom_ = XCB_ATOM_NONE;
  std::array<xcb_atom_t, 4> states_{};  // _NET_WM_STATE, then the maximised ones
  std::optional<QMargins> applied_;
};

}  // namespace

void AskForNoTitleBarButtons(QWidget* window) {
  xcb_connection_t* connection = QtXcbConnection();
  if (connection == nullptr) return;
  enum : uint32_t {
    kFunctionsGiven = 1 << 0,
    kDecorationsGiven = 1 << 1,
    kFunctionResize = 1 << 1,
    kFunctionMove = 1 << 2,
    kDecorBorder = 1 << 1,
    kDecorResizeHandles = 1 << 2,
    kDecorTitle = 1 << 3,
  };
  // Moved and resized by the user; no menu, minimise, maximise or close.
  const std::array<uint32_t, 5> hints = {kFunctionsGiven | kDecorationsGiven,
                                         kFunctionMove | kFunctionResize,
                                         kDecorBorder | kDecorResizeHandles | kDecorTitle, 0, 0};
  const xcb_atom_t motif = InternAtom(connection, "_MOTIF_WM_HINTS");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), motif,
                      motif, 32, uint32_t(hints.size()), hints.data());
  xcb_flush(connection);
}

void KeepOuterSize(QWidget* window, QSize outer) {
  xcb_connection_t* connection = QtXcbConnection();
  if (connection == nullptr) return;
  new OuterSizeKeeper(window, outer, connection);
}

void RefitOuterSize(QWidget* window) {
  for (QObject* child : window->children()) {
    if (auto* keeper = dynamic_cast<OuterSizeKeeper*>(child)) keeper->Refit();
  }
}

}  // namespace toolkit
