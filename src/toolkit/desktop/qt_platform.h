// Which of Qt's platform plugins the program's windows use, chosen before
// Qt starts, and the fonts the design needs that the desktop may lack.
#pragma once

namespace toolkit {

// Sets Qt's platform where the desktop needs a choice made for it; a
// platform chosen by the caller's environment for tests (offscreen) is
// kept.
void ChooseQtPlatform();

// Makes the design's font (look.h) available to Qt where the desktop has
// none of its own; once the application object exists.
void AddDesignFonts();

}  // namespace toolkit
