// What the offscreen window tests share: the three windows made afresh for
// each test on the recording desktop, and how long a test waits for what
// the program does at once.
#pragma once

#include <gtest/gtest.h>

#include "app/run_state.h"
#include "app/startup.h"
#include "platform/recording/recording.h"
#include "toolkit/application.h"

namespace gui_test {

// Long enough that only a hang runs out of it on a busy machine: a waiting
// test returns as soon as its condition holds, and how soon that is belongs
// in bench/, not in a verdict.
constexpr int kPatienceMs = 5000;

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
