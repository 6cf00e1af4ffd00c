// Recording back end of the input listener: the test says whether there is
// one, reads the options it was opened with and hands it events, which
// arrive through a real descriptor as the desktop's would.
#include <fcntl.h>
#include <unistd.h>

#include <deque>

#include "platform/recording/recording.h"

namespace platform {
namespace recording {
namespace {

// Passes options from the program to the test and events from the test to the program, through one
// static state that points at the open listener. OpenInputListener stores the options and creates
// the listener, which registers itself; SendInputEvent finds it there and queues the event. The
// pipe carries wake-up bytes only, the queue the events themselves.
class RecordingListener;

struct ListenerState {
  bool available = false;
  std::optional<InputListenerOptions> options;
  RecordingListener* open = nullptr;
};

ListenerState& TheListenerState() {
  static ListenerState state;
  return state;
}

class RecordingListener : public InputListener {
 public:
  RecordingListener() {
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
    TheListenerState().open = this;
  }
  ~RecordingListener() override {
    // With two listeners opened in turn, closing the first must not unregister the second.
    if (TheListenerState().open == this) TheListenerState().open = nullptr;
    for (int fd : pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  std::vector<int> FileDescriptors() const override { return {pipe_[0]}; }

  void ReadEvents(std::vector<InputEvent>* events) override {
    char buffer[64];
    // With 100 bytes waiting, the reads give 64 and 36, then -1, because the pipe is non-blocking;
    // a blocking one would hang here.
    while (read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    events->insert(events->end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
  }

  void Send(const InputEvent& event) {
    waiting_.push_back(event);
    const char byte = 1;
    // A full pipe makes this fail at once, but the event is already queued and the descriptor is
    // readable anyway.
    [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
  }

 private:
  int pipe_[2] = {-1, -1};
  std::deque<InputEvent> waiting_;
};

}  // namespace

void SetListenerAvailable(bool available) {
  TheListenerState().available = available;
}

std::optional<InputListenerOptions> ListenerOptions() {
  return TheListenerState().options;
}

bool ListenerOpen() {
  return TheListenerState().open != nullptr;
}

bool SendInputEvent(const InputEvent& event) {
  RecordingListener* listener = TheListenerState().open;
  if (listener == nullptr) return false;
  listener->Send(event);
  return true;
}

void ResetListener() {
  ListenerState& state = TheListenerState();
  state.available = false;
  state.options.reset();
}

}  // namespace recording

std::unique_ptr<InputListener> OpenInputListener(const InputListenerOptions& options,
                                                 std::string* why_not) {
  recording::ListenerState& state = recording::TheListenerState();
  if (!state.available) {
    if (why_not != nullptr) *why_not = "the recording desktop has no listener in this test";
    return nullptr;
  }
  // Stored only past the availability check: a refused open keeps the earlier options. They
  // outlast the listener, until ResetListener.
  state.options = options;
  if (why_not != nullptr) why_not->clear();
  return std::make_unique<recording::RecordingListener>();
}

}  // namespace platform
