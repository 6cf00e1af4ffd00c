// Where a point of the X screen lands among the screens the desktop shares
// with a remote desktop session: which stream, and where inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::portal {

// One shared monitor as the portal describes it: its stream's node id and
// its place in the desktop's logical layout. A size of 0 means the portal
// did not say, and then the stream takes any point.
struct PortalStream {
  uint32_t node_id = 0;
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

}  // namespace platform::portal
