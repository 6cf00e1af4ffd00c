// What screen readers get from a label: its accessible name when it has one
// ("Total clicks"), else its caption, and its caption as readable text, so a
// label that shows a value is read as both what it is and what it holds.
#pragma once

namespace toolkit {

// Makes every label's screen-reader view the one above; idempotent. Needs
// the QApplication, and comes before Qt's own view of labels from then on.
void InstallAccessibleLabels();

}  // namespace toolkit
