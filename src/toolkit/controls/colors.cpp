#include "toolkit/controls/colors.h"

#include <QApplication>
#include <QPalette>

namespace toolkit {

namespace {

constexpr uint32_t kSystemColorFlag = 0xFF000000;
constexpr uint32_t kSystemWindowIndex = 5;

}  // namespace

QColor ColorToQColor(TColor color) {
  if ((color & kSystemColorFlag) == kSystemColorFlag) {
    const QPalette palette = QApplication::palette();
    // Only the two system colours the forms use are told apart; any other
    // index is a face colour, which is what the design would show anyway.
    return (color & 0xFF) == kSystemWindowIndex ? palette.color(QPalette::Base)
                                                : palette.color(QPalette::Button);
  }
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

}  // namespace toolkit
