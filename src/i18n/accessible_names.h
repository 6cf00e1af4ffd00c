// The names screen readers speak for the controls whose caption does not say
// what they are: edit fields, labels that show a value, the save guard and
// each step's Left/Right choice, in English and Czech. A control with a
// telling caption of its own (buttons, group boxes, options) is spoken by it.
#pragma once

#include <vector>

#include "i18n/captions.h"

namespace i18n {

// Rows as in the caption table: window, designer name, English, Czech.
const std::vector<CaptionRow>& AccessibleNameTable();

// The point picker's window: its name, and what to do there.
QString PointPickerName(bool english);

}  // namespace i18n
