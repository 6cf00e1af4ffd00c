// Colours as the forms name them: a 32-bit value whose low three bytes are
// red, green and blue, or, with a top byte of 0xFF, a system colour index.
#pragma once

#include <QColor>
#include <cstdint>

namespace toolkit {

using TColor = uint32_t;

constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clMaroon = 0x00000080;
constexpr TColor clRed = 0x000000FF;

// System colours resolve through the application's palette, so they follow
// the widget style in use.
QColor ColorToQColor(TColor color);

}  // namespace toolkit
