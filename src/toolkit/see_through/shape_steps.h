// How a window's shape goes from one region to another in requests the
// desktop repaints cheaply. Where a cut uncovers the desktop, the X server
// repaints it rectangle by rectangle, and for each rectangle passes over
// every rectangle of the desktop then in view: a window full of text cut at
// once makes that thousands times thousands. Cut column by column, each
// request uncovers bands that end only where that column's own pixels
// change, about half the rectangles in all.
#pragma once

#include <QRegion>
#include <vector>

namespace toolkit {

struct ShapeStep {
  enum class Operation { Set, Unite, Subtract };
  Operation operation;
  QRegion region;

  bool operator==(const ShapeStep&) const = default;
};

// Width of the columns a cut is sent in, in device pixels; narrower ones
// gain little more and cost more requests.
inline constexpr int kCutColumnWidth = 32;

// The steps that take a window's shape from `before` to `after`: what is
// uncovered first, as uncovering repaints no desktop, then the cut column by
// column. A change to nothing is one step.
std::vector<ShapeStep> ShapeSteps(const QRegion& before, const QRegion& after);

}  // namespace toolkit
