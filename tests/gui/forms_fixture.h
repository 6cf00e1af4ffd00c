// What the offscreen window tests share: the three windows made afresh for
// each test on the recording desktop, and how long a test waits for what
// the program does at once.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include "app/run_state.h"
#include "app/startup.h"
#include "platform/recording/recording.h"
#include "toolkit/application.h"

namespace gui_test {

// Long enough that only a hang runs out of it on a busy machine: a waiting
// test returns as soon as its condition holds, and how soon that is belongs
// in bench/, not in a verdict.
constexpr int kPatienceMs = 5000;

// Runs the event loop until `condition` holds, for kPatienceMs at most, and
// fails the test (returning from it) when it never does. Qt's QTRY_, QVERIFY
// and QCOMPARE report to QTestLib, which a GoogleTest run never reads: a
// failure of theirs only returns, and the test passes.
#define ASSERT_SOON(condition)                                                           \
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ::gui_test::kPatienceMs)) \
      << "never came: " #condition
#define ASSERT_SOON_EQ(actual, expected)                                                    \
  do {                                                                                      \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ::gui_test::kPatienceMs); \
    ASSERT_EQ(actual, expected);                                                            \
  } while (false)

// Creates the windows as start-up does (the click-step window shows itself)
// and leaves nothing behind for the next test: the desktop's recording, the
// run state (which outlives the windows, as in the program) and the
// application object with its error box all start from scratch.
template <class Base = ::testing::Test>
class WithForms : public Base {
 protected:
  void SetUp() override {
    platform::recording::Reset();
    ClickPhase = ClickX = ClickY = 0;
    CreateForms();
  }
  void TearDown() override {
    DestroyForms();
    toolkit::ResetApplication();
    ClickPhase = ClickX = ClickY = 0;
    platform::recording::Reset();
  }
};

using FormsFixture = WithForms<>;

}  // namespace gui_test
