// When failed handlers get an error box, and what the box says.
#include "toolkit/error_reporter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using toolkit::ErrorReporter;

struct FakePresenter : toolkit::ErrorBoxPresenter {
  std::vector<QString> shown;
  std::vector<QString> updates;
  void ShowBox(const QString& text) override { shown.push_back(text); }
  void UpdateBox(const QString& text) override { updates.push_back(text); }
};

struct BoxTextCase {
  const char16_t* message;
  int repeats;
  const char16_t* expected;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  const BoxTextCase cases[] = {
      {u"File not found", 0, u"File not found."},
      {u"'x' is not a valid integer value", 0, u"'x' is not a valid integer value."},
      {u"Done.", 0, u"Done."},
      {u"Really?", 0, u"Really?."},  // '?' sorts after '.'
      {u"Hm!", 0, u"Hm!"},           // '!' sorts before '.'
      {u"dash-", 0, u"dash-"},       // '-' sorts before '.'
      {u"slash/", 0, u"slash/."},    // '/' sorts after '.'
      {u"I/O error 28", 0, u"I/O error 28."},
      {u"Chyba č", 0, u"Chyba č."},
      {u"", 0, u""},
      {u"Boom", 3, u"Boom.\n\n(repeated 3 times)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorReporter::BoxText(QString::fromUtf16(c.message), c.repeats),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.message).toStdString();
  }
}

class ErrorReporterTest : public ::testing::Test {
 protected:
  FakePresenter presenter;
  ErrorReporter reporter{&presenter};
  const int timer_a = 0, timer_b = 0;
  const void* a = &timer_a;
  const void* b = &timer_b;
};

TEST_F(ErrorReporterTest, OneBoxAtATimeAndRepeatsOfTheShownFailureAreCountedInIt) {
  reporter.Failed(a, "bad");
  for (int i = 0; i < 1000; ++i) reporter.Failed(a, "bad");
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0], "bad.");
  ASSERT_EQ(presenter.updates.size(), 1000u);
  EXPECT_EQ(presenter.updates.back(), "bad.\n\n(repeated 1000 times)");
  EXPECT_TRUE(reporter.BoxOpen());

  reporter.BoxClosed();
  EXPECT_FALSE(reporter.BoxOpen());
  // Closed by the user, the same failure opens no new box...
  reporter.Failed(a, "bad");
  EXPECT_EQ(presenter.shown.size(), 1u);
  // ...until the handler has had a tick without failure.
  reporter.Succeeded(a);
  reporter.Failed(a, "bad");
  EXPECT_EQ(presenter.shown.size(), 2u);
}

TEST_F(ErrorReporterTest, ADifferentMessageOrHandlerWaitsForTheOpenBoxAndKeepsItsCount) {
  reporter.Failed(a, "first");
  reporter.Failed(a, "second");  // same handler, new message
  reporter.Failed(b, "first");   // same message, other handler
  reporter.Failed(b, "first");
  reporter.Failed(b, "first");
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(reporter.PendingBoxes(), 2u);

  reporter.BoxClosed();
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[1], "second.");
  reporter.BoxClosed();
  ASSERT_EQ(presenter.shown.size(), 3u);
  EXPECT_EQ(presenter.shown[2], "first.\n\n(repeated 2 times)");
  reporter.BoxClosed();
  EXPECT_FALSE(reporter.BoxOpen());
}

TEST_F(ErrorReporterTest, AHandlerThatFailsAnotherWayIsReportedAgain) {
  reporter.Failed(a, "'x' is not a valid integer value");
  reporter.BoxClosed();
  reporter.Failed(a, "'y' is not a valid integer value");
  reporter.Failed(a, "'x' is not a valid integer value");
  ASSERT_EQ(presenter.shown.size(), 2u);
  reporter.BoxClosed();
  EXPECT_EQ(presenter.shown.size(), 3u);
}

TEST_F(ErrorReporterTest, SuccessOfOneHandlerDoesNotReleaseAnother) {
  reporter.Failed(a, "bad");
  reporter.BoxClosed();
  reporter.Succeeded(b);
  reporter.Failed(a, "bad");
  EXPECT_EQ(presenter.shown.size(), 1u);
}

}  // namespace
