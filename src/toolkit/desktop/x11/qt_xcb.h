// Qt's own connection to the X server, for the toolkit's X11 helpers that
// must speak to the window manager or the server on the windows Qt made.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>

namespace toolkit {

// Null where Qt runs on another platform (offscreen, Wayland) or before the
// application object exists.
xcb_connection_t* QtXcbConnection();

// The atom of that name, asked for with a round trip; XCB_ATOM_NONE when the
// server does not answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);

// The halves of a round trip for an atom.
xcb_intern_atom_cookie_t AskForAtom(xcb_connection_t* connection, const char* name);
xcb_atom_t AtomAnswered(xcb_connection_t* connection, xcb_intern_atom_cookie_t asked);

// The atoms of those names, in their order, asked for together: one round
// trip for all of them, as each is a wait for the server.
template <size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* connection,
                                      const std::array<const char*, N>& names) {
  std::array<xcb_intern_atom_cookie_t, N> asked{};
  for (size_t i = 0; i < N; ++i) asked[i] = AskForAtom(connection, names[i]);
  std::array<xcb_atom_t, N> atoms{};
  for (size_t i = 0; i < N; ++i) atoms[i] = AtomAnswered(connection, asked[i]);
  return atoms;
}

}  // namespace toolkit
