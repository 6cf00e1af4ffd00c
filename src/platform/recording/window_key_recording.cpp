// Recording back end of the window colour key: the calls go into a list, and
// the answer is the test's choice.
#include "platform/recording/recording.h"

namespace platform {
namespace recording {
namespace {

struct WindowKeyState {
  std::vector<WindowKeyCall> calls;
  bool desktop_keys = false;
};

WindowKeyState& TheWindowKeyState() {
  static WindowKeyState state;
  return state;
}

}  // namespace

const std::vector<WindowKeyCall>& WindowKeyCalls() {
  return TheWindowKeyState().calls;
}

void SetDesktopKeysColours(bool keys) {
  TheWindowKeyState().desktop_keys = keys;
}

void ResetWindowKeys() {
  TheWindowKeyState() = WindowKeyState{};
}

}  // namespace recording

bool SetWindowColourKey(NativeWindow window, bool on, uint32_t key) {
  recording::WindowKeyState& state = recording::TheWindowKeyState();
  state.calls.push_back({.window = window, .on = on, .key = key});
  return state.desktop_keys;
}

}  // namespace platform
