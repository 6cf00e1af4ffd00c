// XWayland's screen spans the compositor's logical layout with the same
// origin (GNOME and KDE both keep the layout's top-left corner at 0,0), so an
// X pixel is a logical point and needs no scaling, only the stream's offset.
#include "platform/portal/stream_layout.h"

#include <algorithm>
#include <limits>

namespace platform::portal {

namespace {

// How far (x, y) lies outside the stream along one axis; 0 inside.
int64_t Outside(int64_t value, int64_t start, int64_t length) {
  if (length <= 0) return 0;
  if (value < start) return start - value;
  if (value >= start + length) return value - (start + length - 1);
  return 0;
}

int64_t Clamp(int64_t value, int64_t start, int64_t length) {
  if (length <= 0) return value;
  return std::clamp<int64_t>(value, start, start + length - 1);
}

}  // namespace

std::optional<StreamPoint> LocateOnStreams(const std::vector<PortalStream>& streams, int32_t x,
                                           int32_t y) {
  // A point no stream holds (a monitor the user did not share, or the gap
  // between monitors of different heights) cannot be sent as it is: the
  // portal takes positions inside a stream only, and drops the rest. The
  // nearest edge of the nearest stream is where the pointer would come to
  // rest anyway, and the press that follows still lands on a shared screen
  // instead of wherever the pointer happened to be.
  const PortalStream* nearest = nullptr;
  int64_t nearest_distance = std::numeric_limits<int64_t>::max();
  for (const PortalStream& stream : streams) {
    const int64_t dx = Outside(x, stream.x, stream.width);
    const int64_t dy = Outside(y, stream.y, stream.height);
    const int64_t distance = dx * dx + dy * dy;
    if (distance < nearest_distance) {
      nearest = &stream;
      nearest_distance = distance;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  const int64_t inside_x = Clamp(x, nearest->x, nearest->width);
  const int64_t inside_y = Clamp(y, nearest->y, nearest->height);
  return StreamPoint{nearest->node_id, static_cast<double>(inside_x - nearest->x),
                     static_cast<double>(inside_y - nearest->y)};
}

bool PlaceStreams(std::vector<PortalStream>* streams, const std::vector<ScreenRect>& monitors) {
  const bool unpositioned =
      std::any_of(streams->begin(), streams->end(),
                  [](const PortalStream& stream) { return !stream.positioned; });
  if (!unpositioned || streams->size() != monitors.size()) return false;
  for (size_t i = 0; i < monitors.size(); ++i) {
    PortalStream& stream = (*streams)[i];
    stream.x = monitors[i].x;
    stream.y = monitors[i].y;
    stream.width = monitors[i].width;
    stream.height = monitors[i].height;
  }
  return true;
}

std::optional<PortalMove> PlanMove(const std::vector<PortalStream>& streams, bool placed, int32_t x,
                                   int32_t y) {
  const std::optional<StreamPoint> point = LocateOnStreams(streams, x, y);
  if (!point) return std::nullopt;
  PortalMove move{*point};
  const PortalStream& anchor = streams.back();
  if (!placed || point->node_id == anchor.node_id) return move;
  const auto held = std::find_if(streams.begin(), streams.end(), [&](const PortalStream& stream) {
    return stream.node_id == point->node_id;
  });
  // From the middle of that monitor: a corner or an edge of the layout may
  // be one of KWin's screen edges, which push the pointer back.
  const int32_t middle_x = anchor.width / 2, middle_y = anchor.height / 2;
  move.absolute = StreamPoint{anchor.node_id, double(middle_x), double(middle_y)};
  move.relative = true;
  move.dx = held->x + point->x - (anchor.x + middle_x);
  move.dy = held->y + point->y - (anchor.y + middle_y);
  return move;
}

}  // namespace platform::portal
