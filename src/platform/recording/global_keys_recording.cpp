// Recording back end of the global keys: the test says whether the desktop
// has them and which ones another program holds, and presses them; presses
// made while the keys are taken arrive through a real descriptor as the
// desktop's would, others go to the focused program.
#include <fcntl.h>
#include <unistd.h>

#include "platform/recording/recording.h"

namespace platform {
namespace recording {
namespace {

// Keeps the test's settings and a pointer to the open key object in one static state, apart from
// the objects OpenGlobalKeys hands out. A press is queued in the object and a byte goes into its
// pipe, so that an event loop can wake on the descriptor; ReadPresses empties both. Availability
// has to be set before OpenGlobalKeys, and holds before Take.
class RecordingKeys;

struct KeysState {
  bool available = false;
  std::array<KeyHold, kGlobalKeys.size()> holds{};
  RecordingKeys* open = nullptr;
};

KeysState& TheKeysState() {
  static KeysState state;
  return state;
}

class RecordingKeys : public GlobalKeys {
 public:
  RecordingKeys() {
    // When no pipe can be had, both ends are -1, which the destructor skips.
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
    TheKeysState().open = this;
  }
  ~RecordingKeys() override {
    // A newer object may have registered itself since, and its pointer must stay.
    if (TheKeysState().open == this) TheKeysState().open = nullptr;
    for (int fd : pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  int FileDescriptor() const override { return pipe_[0]; }

  void ReadPresses(std::vector<GlobalKey>* presses) override {
    char buffer[64];
    while (read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    presses->insert(presses->end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
  }

  void Take() override {
    if (taken_) return;
    taken_ = true;
    // A copy: a hold set after this shows only once the keys are given back and taken again, as a
    // second Take returns early.
    holds_ = TheKeysState().holds;
  }
  void GiveBack() override {
    taken_ = false;
    // The bytes stay in the pipe, so the next ReadPresses may drain it and append nothing.
    waiting_.clear();
  }
  bool Taken() const { return taken_; }

  KeyHold Hold(GlobalKey key) const override { return holds_[size_t(key)]; }

  void Press(GlobalKey key) {
    waiting_.push_back(key);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
  }

 private:
  int pipe_[2] = {-1, -1};
  std::vector<GlobalKey> waiting_;
  bool taken_ = false;
  std::array<KeyHold, kGlobalKeys.size()> holds_{};
};

}  // namespace

void SetGlobalKeysAvailable(bool available) {
  TheKeysState().available = available;
}

void SetKeyHold(GlobalKey key, KeyHold hold) {
  TheKeysState().holds[size_t(key)] = hold;
}

bool GlobalKeysTaken() {
  const RecordingKeys* keys = TheKeysState().open;
  return keys != nullptr && keys->Taken();
}

bool PressGlobalKey(GlobalKey key) {
  RecordingKeys* keys = TheKeysState().open;
  if (keys == nullptr || !keys->Taken()) return false;
  keys->Press(key);
  return true;
}

// Leaves `open` alone: the caller of OpenGlobalKeys owns the object, and its destructor clears the
// pointer.
void ResetGlobalKeys() {
  KeysState& state = TheKeysState();
  state.available = false;
  state.holds = {};
}

}  // namespace recording

std::unique_ptr<GlobalKeys> OpenGlobalKeys(std::string* why_not) {
  if (!recording::TheKeysState().available) {
    if (why_not != nullptr) *why_not = "the recording desktop has no global keys in this test";
    return nullptr;
  }
  if (why_not != nullptr) why_not->clear();
  return std::make_unique<recording::RecordingKeys>();
}

}  // namespace platform
