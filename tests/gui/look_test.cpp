// Every caption of the caption table, in both languages, fits the control
// that shows it at the design size with the design font and style, also
// drawn without smoothing as see-through draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <string>
#include <tuple>
#include <vector>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "i18n/captions.h"
#include "toolkit/see_through/look.h"

namespace {

using namespace toolkit;

// Chooses the language and lets the caption poll write it.
void ShowLanguage(bool english) {
  (english ? Form3->RadioButton1 : Form3->RadioButton2)->SetChecked(true);
  Form3->Timer2Timer();
}

// How wide the control would have to be to show its caption whole.
int NeededWidth(QWidget* control) {
  const QFontMetrics metrics = control->fontMetrics();
  if (auto* box = dynamic_cast<TGroupBox*>(control)) {
    // The Windows style starts the title 8 px in and leaves as much after it.
    return metrics.horizontalAdvance(box->Caption()) + 16;
  }
  if (auto* button = dynamic_cast<TButton*>(control)) {
    return metrics.horizontalAdvance(button->Caption()) + 6;  // bevel and focus frame
  }
  QStyle* style = control->style();
  if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
           metrics.horizontalAdvance(radio->Caption());
  }
  auto* check = dynamic_cast<TCheckBox*>(control);
  return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) +
         metrics.horizontalAdvance(check->Caption());
}

// Neighbouring controls of the design share their edge pixel row or column.
bool Overlaps(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.width() > 1 && common.height() > 1;
}

// The language (English or not), and see-through.
using Look = std::tuple<bool, bool>;

class LookTest : public gui_test::WithForms<::testing::TestWithParam<Look>> {
 protected:
  void SetUp() override {
    WithForms::SetUp();
    Form1->show();
    Form3->show();
  }
};

TEST_P(LookTest, EveryCaptionFitsItsControl) {
  const auto [english, see_through] = GetParam();
  ShowLanguage(english);
  Form3->CheckBox1->SetChecked(see_through);
  Form3->Timer1Timer();
  for (const auto& row : i18n::CaptionTable()) {
    if (row.control.isEmpty()) continue;
    QWidget* control = FormOf(row.window)->findChild<QWidget*>(row.control);
    const std::string name = row.control.toStdString() + " \"" +
                             (english ? row.english : row.czech).toStdString() + "\"";
    if (dynamic_cast<TLabel*>(control)) {
      // Labels grow to the right: they must not run into a neighbour or out
      // of their parent.
      EXPECT_LE(control->geometry().right(), control->parentWidget()->width()) << name;
      for (QObject* sibling : control->parentWidget()->children()) {
        auto* other = qobject_cast<QWidget*>(sibling);
        if (other && other != control && !dynamic_cast<TLabel*>(other)) {
          EXPECT_FALSE(Overlaps(control->geometry(), other->geometry()))
              << name << " runs into " << other->objectName().toStdString();
        }
      }
    } else {
      EXPECT_LE(NeededWidth(control), control->width()) << name;
    }
  }

  // Pictures for a person to look at: CLICKCHAIN_SCREENSHOTS=<folder>.
  const QString folder = qEnvironmentVariable("CLICKCHAIN_SCREENSHOTS");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    const QString look =
        QString::fromLatin1(english ? "en" : "cs") + (see_through ? "-see-through" : "");
    for (TForm* form :
         {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(Form3)}) {
      form->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, form->objectName(), look));
    }
  }
}

// The style that draws a see-through window's radio rings unsmoothed draws
// everything as the Windows style does while text is smooth: see-through
// off looks exactly as it did before there was such a style.
using StyleTest = gui_test::FormsFixture;

TEST_F(StyleTest, WithSmoothTextTheWindowsAreDrawnAsTheWindowsStyleDrawsThem) {
  std::vector<QImage> ours;
  const std::vector<TForm*> forms = {Form1, Form2, Form3};
  for (TForm* form : forms) form->show();
  // The click-step window lays out its scroll bars once it is shown.
  QCoreApplication::processEvents();
  for (TForm* form : forms) ours.push_back(form->grab().toImage());
  auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
  app.setStyle(QStyleFactory::create(QStringLiteral("Windows")));
  QCoreApplication::processEvents();
  for (size_t i = 0; i < forms.size(); ++i) {
    EXPECT_TRUE(forms[i]->grab().toImage() == ours[i]) << forms[i]->objectName().toStdString();
  }
  ApplyLook(app);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LookTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "English" : "Czech") +
                                  (std::get<1>(info.param) ? "SeeThrough" : "");
                         });

}  // namespace
