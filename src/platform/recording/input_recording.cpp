// Recording back end: the calls go into a list for the test to read.
#include "platform/recording/recording.h"

namespace platform {
namespace recording {
namespace {

// Answers the pointer calls from one static state. SetCursorPos and mouse_event append to the same
// list, which keeps their order relative to each other, and SetCursorPos also moves the stored
// pointer that GetCursorPos reads back. The state lasts from test to test within a process until
// Reset is called.
struct State {
  std::vector<Call> calls;
  TPoint pointer;
  bool get_cursor_pos_fails = false;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

// Refers to the live list: later calls may move its elements, and Reset empties it.
const std::vector<Call>& Calls() {
  return TheState().calls;
}

void Reset() {
  // Covers each field of State through its default; the other interfaces hold their own state,
  // hence the calls below.
  TheState() = State{};
  ResetWindowKeys();
  ResetListener();
  ResetGlobalKeys();
  ResetInputRoute();
}

void SetPointer(int32_t x, int32_t y) {
  TheState().pointer = TPoint{x, y};
}

TPoint Pointer() {
  return TheState().pointer;
}

void SetGetCursorPosFails(bool fails) {
  TheState().get_cursor_pos_fails = fails;
}

}  // namespace recording

bool OpenInput(std::string* error) {
  if (error != nullptr) error->clear();
  return true;
}

bool GetCursorPos(TPoint* point) {
  const recording::State& state = recording::TheState();
  if (state.get_cursor_pos_fails) return false;
  *point = state.pointer;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  recording::State& state = recording::TheState();
  state.calls.push_back({.kind = recording::Call::Kind::SetCursorPos, .x = x, .y = y});
  state.pointer = TPoint{x, y};
  return true;
}

// Leaves the stored pointer as it is, whatever `dx` and `dy` say.
void mouse_event(uint32_t flags, uint32_t dx, uint32_t dy, uint32_t data, uintptr_t extra_info) {
  recording::TheState().calls.push_back({.kind = recording::Call::Kind::MouseEvent,
                                         .flags = flags,
                                         .dx = dx,
                                         .dy = dy,
                                         .data = data,
                                         .extra = extra_info});
}

}  // namespace platform
