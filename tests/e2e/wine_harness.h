// Windows programs under Wine on a private Xvfb: a Wine prefix of the test
// binary's own, made once, and every Wine process started in it ended with
// the session, so one test's programs never meet the next test's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "x_harness.h"

namespace e2e {

class WineSession {
 public:
  // Why Windows programs cannot be run here ("wine64 is not installed"), or
  // empty when they can.
  static std::string Missing();

  // Makes the prefix on first use (Wine's own set-up, some seconds), with
  // the server as its display. Throws std::runtime_error when Wine fails.
  explicit WineSession(const XvfbServer& server);
  // Ends every process of the prefix (wineserver -k) and waits for them.
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Starts a Windows program on the server. Wine gives it the Unix working
  // directory, on its drive Z:, as its current directory.
  ChildProcess Start(const std::string& program, const std::vector<std::string>& arguments = {},
                     const std::string& working_directory = {}) const;

 private:
  std::vector<std::pair<std::string, std::string>> Environment() const;

  const XvfbServer& server_;
  std::string prefix_;
};

// One button message as the recorder logs it.
struct WindowsPress {
  std::string button;  // "left" or "right"
  int x = 0, y = 0;    // on the screen
  double ms = 0;       // the recorder's performance counter when it read the message
};

// The tests' own Windows program (tests/windows/recorder.cpp): a window over
// a part of the screen that logs the button messages reaching it.
class WindowsRecorder {
 public:
  WindowsRecorder(const WineSession& wine, const std::string& recorder, int x, int y, int width,
                  int height);
  // Waits until its window is shown; false when it never is.
  bool WaitReady();
  // The presses logged so far, releases left out.
  std::vector<WindowsPress> Presses() const;
  bool WaitForPresses(size_t count, Milliseconds timeout);
  std::string Output() const { return process_.Output(); }

 private:
  std::vector<std::string> Lines() const;
  ChildProcess process_;
};

}  // namespace e2e
