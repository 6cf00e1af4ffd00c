// The fixed captions of the three windows in English and Czech, in the
// order they are written: options window, click-step window, main window,
// each window's own caption first, then the rows of the global keys' line.
#pragma once

#include <QString>
#include <vector>

namespace i18n {

enum class Window { Options, Clicks, Main };

struct CaptionRow {
  Window window;
  QString control;  // designer name; empty for the window's own caption
  QString english;
  QString czech;
};

const std::vector<CaptionRow>& CaptionTable();

// The main window's footer: the program's name and version.
QString FooterCaption(bool english);

// The step X and Y fields' context-menu entry that opens the point picker.
QString PickPointEntry(bool english);

}  // namespace i18n
