// main() of the in-process end-to-end tests: a private Xvfb, then the
// QApplication on it with the program's look, then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "in_process.h"
#include "toolkit/see_through/look.h"

namespace {
const e2e::XvfbServer* the_server = nullptr;
}  // namespace

const e2e::XvfbServer& e2e::InProcessServer() {
  return *the_server;
}

int main(int argc, char** argv) {
  // Static, so that it outlives the input back end's own connection, which
  // closes at exit.
  static e2e::XvfbServer xvfb;
  the_server = &xvfb;
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit::ApplyLook(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
