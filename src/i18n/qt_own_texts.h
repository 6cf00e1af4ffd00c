// Qt's own texts (a field's Undo, Copy, Paste, Select All; the error box's
// button) in the language of the captions: Qt's Czech translations, as the
// system ships them, installed while Czech is in force.
#pragma once

#include <QTranslator>

namespace i18n {

class QtOwnTexts {
 public:
  // Installs Qt's Czech texts for Czech and removes them for English, on a
  // change of language only: each install or removal makes Qt send every
  // widget a LanguageChange, which repaints it.
  void Follow(bool english);

 private:
  QTranslator czech_;
  bool loaded_ = false;
  bool installed_ = false;
  bool missing_said_ = false;
};

}  // namespace i18n
