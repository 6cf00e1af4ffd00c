// What screen readers get from a label: its accessible name when it has one
// ("Total clicks"), else its caption, and its caption as readable text, so a
// label that shows a value is read as both what it is and what it holds.
#pragma once

class QLabel;
class QString;

namespace toolkit {

// Makes every label's screen-reader view the one above; idempotent. Needs
// the QApplication, and comes before Qt's own view of labels from then on.
void InstallAccessibleLabels();

// Tells screen readers that a named label's caption has changed from `old`
// (a counter's or the status line's value). Qt tells them only of an unnamed
// label's change, as a change of its name.
void AnnounceCaptionChange(QLabel* label, const QString& old);

}  // namespace toolkit
