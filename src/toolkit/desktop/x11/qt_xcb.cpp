/*
 * Borrows the connection Qt opened and splits an atom lookup into sending and waiting, so that
 * several requests can go out before the first wait.
 */
#include "toolkit/desktop/x11/qt_xcb.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace toolkit {

xcb_connection_t* QtXcbConnection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  return AtomAnswered(connection, AskForAtom(connection, name));
}

xcb_intern_atom_cookie_t AskForAtom(xcb_connection_t* connection, const char* name) {
  // With only_if_exists at 0 the server creates an unknown name instead of answering
  // XCB_ATOM_NONE.
  return xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
}

xcb_atom_t AtomAnswered(xcb_connection_t* connection, xcb_intern_atom_cookie_t asked) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, asked, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  // xcb leaves the reply to its caller to free; null is fine here.
  std::free(reply);
  return atom;
}

}  // namespace toolkit
