// A run of one step, the portal's session lost after its first press, on
// whichever desktop the forms run on in this process: the run must be held
// at its step with its box before another step passes, press nothing more,
// and the input route must say why in `said`. Shared by every desktop's
// tests, which differ only in how the session is lost.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <functional>
#include <string>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/input_route.h"
#include "toolkit/application.h"
#include "toolkit/error_reporter.h"

namespace e2e {

struct LossRun {
  int x = 0, y = 0;  // the step's point on the X screen
  int wait_seconds = 1;
  int hang_ms = 20000;              // only a hang runs out of this
  std::function<size_t()> presses;  // button events recorded so far
};

inline void RunThenLose(const LossRun& run, const std::function<void()>& lose,
                        const std::string& said) {
  const TForm2::Step& step = Form2->StepAt(1);
  step.Seconds->SetText(QString::number(run.wait_seconds));
  step.X->SetText(QString::number(run.x));
  step.Y->SetText(QString::number(run.y));
  step.Left->SetChecked(true);
  const int step_ms = run.wait_seconds * 1000 + Form1->Edit4->Text().toInt();
  Form1->Button1->Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return run.presses() >= 2; }, run.hang_ms))
      << "no press before the loss";
  lose();
  const QString clicks_at_loss = Form1->Label10->Caption();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return toolkit::Application().Errors().BoxOpen(); }, run.hang_ms))
      << "the run went on without its box";
  const size_t presses = run.presses();
  const QString clicks = Form1->Label10->Caption();
  EXPECT_LE(clicks.toInt(), clicks_at_loss.toInt() + 1) << "more than one step passed";
  QTest::qWait(3 * step_ms);
  EXPECT_EQ(Form1->Label10->Caption(), clicks) << "the run went on after its box";
  EXPECT_EQ(run.presses(), presses);
  std::string why;
  EXPECT_FALSE(platform::InputRouteReady(&why));
  EXPECT_NE(why.find(said), std::string::npos) << why;
  Form1->Button2->Click();
}

}  // namespace e2e
