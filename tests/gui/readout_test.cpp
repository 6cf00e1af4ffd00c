// The main window's pointer read-out during a run, with a listener on the
// recording desktop: the run's moves show in it, and between them it sleeps
// through the run's ticks, which move nothing.
#include <gtest/gtest.h>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"

namespace {

namespace recording = platform::recording;

class ReadoutTest : public gui_test::FormsFixture {
 protected:
  void SetUp() override {
    recording::Reset();
    recording::SetListenerAvailable(true);
    CreateForms();
  }
};

TEST_F(ReadoutTest, ARunsMovesShowAndTheReadoutSleepsThroughItsTicks) {
  // The recording desktop tells the listener of no move: the read-out
  // learns of the program's own from the program alone.
  struct Step {
    const char* seconds;
    const char* x;
    const char* y;
  };
  const Step steps[] = {{"1", "50", "60"}, {"2", "70", "80"}};
  for (int n = 1; n <= 2; ++n) {
    Form2->StepAt(n).Seconds->SetText(steps[n - 1].seconds);
    Form2->StepAt(n).X->SetText(steps[n - 1].x);
    Form2->StepAt(n).Y->SetText(steps[n - 1].y);
  }
  Form1->Edit4->SetText("1");
  ASSERT_SOON(Form1->Timer1->Sleeping());
  Form1->Button1->Click();

  ASSERT_SOON(Form1->Edit1->Text() == "50" && Form1->Edit2->Text() == "60");
  // Step 2's wait: the seconds counter ticks, the read-out sleeps on.
  ASSERT_SOON(Form1->Timer1->Sleeping());
  const QString seconds = Form1->Label8->Caption();
  ASSERT_SOON(Form1->Label8->Caption() != seconds);
  EXPECT_TRUE(Form1->Timer1->Sleeping()) << "the seconds counter's tick woke the read-out";
  EXPECT_EQ(Form1->Edit1->Text(), "50");

  ASSERT_SOON(Form1->Edit1->Text() == "70" && Form1->Edit2->Text() == "80");
  Form1->Button2->Click();
}

}  // namespace
