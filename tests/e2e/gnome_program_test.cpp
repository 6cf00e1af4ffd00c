// The real program on GNOME: its windows on mutter's XWayland, the portal's
// dialog asked for once they are up. The dialog must come above them, its
// Share button in reach of a click, though the program's windows stay on
// top of everything else. Nothing is stored for a desktop that cannot
// remember the grant.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mutter_harness.h"

namespace {

using e2e::Milliseconds;

TEST(GnomeProgramTest, TheDialogComesAboveTheProgramsWindowsShareTakesAClickAndNothingIsStored) {
  if (const std::string missing = e2e::HeadlessMutter::Missing(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  e2e::HeadlessMutter mutter({.monitors = {"1280x800", "1280x800"}});
  e2e::ChildProcess answer = mutter.AnswerShareDialog();
  e2e::ChildProcess program =
      mutter.Start({CLICKCHAIN_BINARY}, {{"CLICKCHAIN_NO_GLOBAL_KEYS", "1"}});
  EXPECT_EQ(answer.WaitExit(Milliseconds(90000)), std::optional<int>(0))
      << "the answerer said:\n"
      << answer.Output() << "\nthe program said:\n"
      << program.Output();
  EXPECT_EQ(program.Output().find("declined"), std::string::npos) << program.Output();
  // GNOME 43's portal (RemoteDesktop version 1) cannot remember a grant:
  // nothing is kept for the next start.
  EXPECT_FALSE(std::filesystem::exists(mutter.StateHome() + "/clickchain"));
}

}  // namespace
