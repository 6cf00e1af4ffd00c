// Where a point of the X screen lands among the screens the desktop shares
// with a remote desktop session: which stream, and where inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::portal {

// One shared monitor as the portal describes it: its stream's node id and
// its place in the desktop's logical layout. A size of 0 means the portal
// did not say, and then the stream takes any point. `positioned` is false
// where the portal gave no position (KDE Plasma gives only a size, in
// device pixels).
struct PortalStream {
  uint32_t node_id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool positioned = true;
};

// One monitor of the X screen: its rectangle in X pixels, which on XWayland
// are the compositor's logical pixels.
struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct StreamPoint {
  uint32_t node_id = 0;
  double x = 0;
  double y = 0;
};

// The stream that holds (x, y) and the point relative to its corner; a point
// outside every stream goes to the nearest point of the nearest stream.
// Empty when there is no stream at all.
std::optional<StreamPoint> LocateOnStreams(const std::vector<PortalStream>& streams, int32_t x,
                                           int32_t y);

// Gives streams without a position their monitors' rectangles: KDE Plasma
// makes one stream per monitor in its own order of monitors, which is also
// the order XWayland lists them in (`monitors`). True when it placed them;
// false, and the streams unchanged, when every stream has its position or
// the counts differ (then no stream can be told from another).
bool PlaceStreams(std::vector<PortalStream>* streams, const std::vector<ScreenRect>& monitors);

// How a move to (x, y) of the X screen is sent: absolute motion on a stream,
// then, where `relative` is set, a relative motion by (dx, dy).
struct PortalMove {
  StreamPoint absolute;
  bool relative = false;
  double dx = 0;
  double dy = 0;
};

// For streams placed by PlaceStreams: KDE Plasma 5.27 lands absolute motion
// relative to its last stream's monitor whichever stream the call names, and
// its portal refuses a point outside the named stream's size. A point on
// that monitor goes there directly; any other goes to that monitor's middle
// and on by a relative motion, which KWin carries out exactly and across
// monitors. For streams with their own positions, absolute motion on the
// stream that holds the point. Points outside every stream are brought to
// the nearest as LocateOnStreams does. Empty when there is no stream.
std::optional<PortalMove> PlanMove(const std::vector<PortalStream>& streams, bool placed, int32_t x,
                                   int32_t y);

}  // namespace platform::portal
