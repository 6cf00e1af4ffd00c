#include "toolkit/windows/form_group.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "toolkit/windows/monitor_placement.h"
#include "toolkit/desktop/window_frame.h"

namespace toolkit {

namespace {

struct Member {
  QWidget* form;
  QPoint design_corner;
  std::optional<QSize> outer_size;
  // The frame's corner the group gave it last; a form found elsewhere has
  // been moved by the user, and stays.
  std::optional<QPoint> given;
  // Given before the window manager framed it: a move of a form that has
  // a native window but no frame yet places its client area, so the frame
  // lands elsewhere; given again once the frame is known.
  bool given_unframed = false;
};

std::vector<Member>& Members() {
  static std::vector<Member> members;
  return members;
}

bool placing = false;

bool Framed(const QWidget* form) {
  return form->frameGeometry() != form->geometry();
}

Member* Find(const QWidget* form) {
  auto& members = Members();
  const auto it = std::find_if(members.begin(), members.end(),
                               [form](const Member& member) { return member.form == form; });
  return it == members.end() ? nullptr : &*it;
}

QList<QRect> UsableAreas() {
  QList<QRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) areas.append(screen->availableGeometry());
  }
  return areas;
}

// A form not framed yet is taken to get the frame another has, so that the
// group keeps its place when the options window is first shown and framed.
QMargins KnownFrameMargins() {
  for (const Member& member : Members()) {
    if (member.outer_size || !Framed(member.form)) continue;
    const QRect frame = member.form->frameGeometry(), client = member.form->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  }
  return {};
}

QSize FrameSize(const Member& member, const QMargins& margins) {
  if (member.outer_size) return *member.outer_size;
  if (Framed(member.form)) return member.form->frameGeometry().size();
  return member.form->size().grownBy(margins);
}

// A form found elsewhere than given while its frame is still to be placed
// again moved with the frame's coming, not by the user.
bool FollowsGroup(const Member& member) {
  return !member.given || member.form->pos() == *member.given ||
         (member.given_unframed && Framed(member.form));
}

void Give(Member& member, QPoint corner) {
  member.given = corner;
  member.given_unframed = !Framed(member.form);
  if (member.form->pos() == corner) return;
  member.form->move(corner);
  if (member.outer_size) RefitOuterSize(member.form);
}

void PlaceGroup() {
  // A move may report itself at once; the group is being placed already.
  if (placing) return;
  placing = true;
  auto& members = Members();
  const QMargins margins = KnownFrameMargins();
  QList<QRect> frames;
  for (const Member& member : members) {
    frames.append(QRect(member.design_corner, FrameSize(member, margins)));
  }
  const QList<QPoint> corners = PlacedAsGroup(frames, UsableAreas());
  for (size_t i = 0; i < members.size(); ++i) {
    if (FollowsGroup(members[i])) Give(members[i], corners[qsizetype(i)]);
  }
  placing = false;
}

}  // namespace

void JoinFormGroup(QWidget* form, QPoint design_corner, std::optional<QSize> outer_size) {
  Members().push_back({form, design_corner, outer_size, std::nullopt, false});
  PlaceGroup();
}

void LeaveFormGroup(QWidget* form) {
  auto& members = Members();
  members.erase(std::remove_if(members.begin(), members.end(),
                               [form](const Member& member) { return member.form == form; }),
                members.end());
}

void PlaceFormForShow(QWidget* form) {
  Member* member = Find(form);
  if (!member) return;
  if (FollowsGroup(*member)) {
    PlaceGroup();
    return;
  }
  // Where the user put it, as long as that lies on a monitor.
  const QRect frame(form->pos(), FrameSize(*member, KnownFrameMargins()));
  const QPoint corner = PlacedOnMonitors(frame, UsableAreas());
  if (corner != frame.topLeft()) form->move(corner);
}

void FormMoved(QWidget* form) {
  const Member* member = Find(form);
  if (member && member->given_unframed && Framed(form)) PlaceGroup();
}

}  // namespace toolkit
