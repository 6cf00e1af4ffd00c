// Puts the program's windows back in view and on top, as a second start of
// the program asks the running one to.
#pragma once

#include <vector>

namespace toolkit {

class TForm;

// Restores the visible ones of `forms` from minimised and raises them in the
// given order, so the last ends on top and active. An open modal box is
// raised above them all and keeps the focus: it holds their input.
void BringForward(const std::vector<TForm*>& forms);

}  // namespace toolkit
