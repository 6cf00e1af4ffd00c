// Whether the desktop composites windows, so that a window's own alpha
// reaches the screen; without a compositor a see-through window must show
// a picture of what lies behind it instead.
#pragma once

namespace toolkit {

// True where alpha is drawn (a compositing manager runs, or the platform
// always composites), and where there is no desktop to look at anyway.
bool DesktopComposites();

}  // namespace toolkit
