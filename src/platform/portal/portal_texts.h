// What the portal route says to the user: the sentence Start shows in its
// error box while the route cannot click, and the lines for standard error.
#pragma once

#include <string>

namespace platform::portal {

// Granted() gives this both before Begin() and while a request is still unanswered.
inline const std::string kWaiting =
    "clickchain is waiting for the desktop's permission to control the pointer: answer the "
    "desktop's dialog, then press Start again.";
// For a Response of 1. Where the desktop remembers grants, the stored token is dropped first, so a
// restart does bring the dialog back.
inline const std::string kDeclined =
    "The desktop's permission to control the pointer was declined, so clickchain cannot click: "
    "restart clickchain to be asked again, or log in to an X11 session.";
// For a Response other than 0 and 1, at whichever of the four requests it arrives.
inline const std::string kPortalFailed =
    "The desktop could not grant control of the pointer (its portal answered with an error): "
    "restart clickchain to try again, or log in to an X11 session.";
inline const std::string kNoSessionBus =
    "No D-Bus session bus is reachable, so the desktop's portal cannot be asked for control of "
    "the pointer: start clickchain from within the desktop session, or log in to an X11 "
    "session.";
// The call found no owner for the portal's bus name; a portal that was there and then vanished
// gets kFrontEndGone instead.
inline const std::string kPortalMissing =
    "The desktop portal service (org.freedesktop.portal.Desktop) is not running, so clickchain "
    "cannot ask for control of the pointer: install xdg-desktop-portal with the desktop's back "
    "end (xdg-desktop-portal-gnome or xdg-desktop-portal-kde) and log in again, or log in to an "
    "X11 session.";
// The portal answered, but with an unknown method, interface or object.
inline const std::string kNoRemoteDesktop =
    "The desktop's portal has no remote desktop service, so clickchain cannot control the "
    "pointer: install the desktop's portal back end (xdg-desktop-portal-gnome or "
    "xdg-desktop-portal-kde) and log in again, or log in to an X11 session.";
inline const std::string kSessionClosed =
    "The desktop ended clickchain's control of the pointer, so clicks no longer reach it: "
    "restart clickchain to be asked again.";
// Start succeeded without the pointer bit in its devices mask: with the bit being 2, a mask of 1
// ends here and 3 passes.
inline const std::string kNoPointerGranted =
    "The desktop granted no control of the pointer: restart clickchain and allow pointer "
    "control in the desktop's dialog.";
// Absolute motion is given relative to a stream, so a grant with no streams ends the session too.
inline const std::string kNoScreenShared =
    "The desktop shared no screen, so clickchain cannot tell where to click: restart clickchain "
    "and share all screens in the desktop's dialog.";

inline const std::string kFrontEndGone =
    "The desktop's portal (org.freedesktop.portal.Desktop) ended, so clicks no longer reach the "
    "desktop: restart clickchain to be asked again.";

// `name` is the bus name that lost its owner, one of those watched besides the portal's own.
inline std::string BackEndGone(const std::string& name) {
  return "The desktop's portal back end (" + name +
         ") ended, so clicks no longer reach the desktop: restart clickchain to be asked again.";
}

// `method` is the notification that failed, such as NotifyPointerButton, and `detail` the D-Bus
// error's name and message.
inline std::string PressesFailed(const std::string& method, const std::string& detail) {
  return "The desktop's portal failed " + method + " (" + detail +
         "), so clicks no longer reach the desktop: restart clickchain to be asked again.";
}

// Only the start of a line: the caller appends the token's path and a full stop. The session
// carries on after it.
inline const std::string kTokenNotKept =
    "the desktop's permission could not be kept for the next start, so it will ask again: "
    "cannot write ";

// The fallback for an immediate call error that matches neither kPortalMissing nor
// kNoRemoteDesktop.
inline std::string PortalRefused(const std::string& detail) {
  return "The desktop's portal refused to control the pointer (" + detail +
         "): restart clickchain to try again, or log in to an X11 session.";
}

}  // namespace platform::portal
