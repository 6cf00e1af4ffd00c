/*
 * Splits a change of shape into steps to be applied in order, at most one Unite and then a
 * Subtract for each column that loses pixels.
 */
#include "toolkit/see_through/shape_steps.h"

namespace toolkit {

std::vector<ShapeStep> ShapeSteps(const QRegion& before, const QRegion& after) {
  if (after.isEmpty()) return {{ShapeStep::Operation::Set, QRegion()}};
  std::vector<ShapeStep> steps;
  const QRegion uncovered = after - before;
  if (!uncovered.isEmpty()) steps.push_back({ShapeStep::Operation::Unite, uncovered});
  const QRegion cut = before - after;
  const QRect extent = cut.boundingRect();
  // A cut from x = 10 to 80 gives columns starting at 10, 42 and 74.
  for (int left = extent.left(); left <= extent.right(); left += kCutColumnWidth) {
    const QRegion column = cut & QRect(left, extent.top(), kCutColumnWidth, extent.height());
    if (!column.isEmpty()) steps.push_back({ShapeStep::Operation::Subtract, column});
  }
  return steps;
}

}  // namespace toolkit
