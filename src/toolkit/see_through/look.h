// The program's look: the classic "Windows" widget style and an 11-pixel
// font narrow enough for the captions' fixed design widths.
#pragma once

#include <QFont>

class QApplication;

namespace toolkit {

// Liberation Sans Narrow fits every caption, English and Czech, at the
// design sizes; the wider families clip some of them.
inline constexpr char kDesignFontFamily[] = "Liberation Sans Narrow";
inline constexpr int kDesignFontPixels = 11;

QFont DesignFont();
void ApplyLook(QApplication& app);

}  // namespace toolkit
