// Qt's own connection to the X server, for the toolkit's X11 helpers that
// must speak to the window manager or the server on the windows Qt made.
#pragma once

#include <xcb/xcb.h>

namespace toolkit {

// Null where Qt runs on another platform (offscreen, Wayland) or before the
// application object exists.
xcb_connection_t* QtXcbConnection();

// The atom of that name, asked for with a round trip; XCB_ATOM_NONE when the
// server does not answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);

}  // namespace toolkit
