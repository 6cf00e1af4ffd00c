#include "toolkit/keys/global_key_commands.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/activity.h"
#include "toolkit/application.h"

namespace toolkit {
namespace {

class KeyHearing;
KeyHearing* the_hearing = nullptr;

class KeyHearing : public QObject {
 public:
  explicit KeyHearing(std::function<void(platform::GlobalKey)> on_press)
      : on_press_(std::move(on_press)) {
    // Opened once the event loop runs, after the windows are shown: nothing
    // is taken before a run, and opening costs the desktop's connection and
    // its round trips. A zero timer, as its tick is no activity to the
    // program-state pollers.
    open_soon_.setSingleShot(true);
    QObject::connect(&open_soon_, &QTimer::timeout, this, [this] { Open(); });
    open_soon_.start(0);
    the_hearing = this;
  }
  ~KeyHearing() override {
    if (keys_) keys_->GiveBack();
    if (notifier_) StopIgnoringEventsTo(notifier_.get());
    if (the_hearing == this) the_hearing = nullptr;
  }

  void Hold(bool hold) {
    // A run started before the event loop came round still gets its keys.
    if (hold) Open();
    if (hold == held_ || !keys_) return;
    held_ = hold;
    if (!hold) {
      keys_->GiveBack();
      return;
    }
    std::array<platform::KeyHold, platform::kGlobalKeys.size()> before{};
    for (platform::GlobalKey key : platform::kGlobalKeys) before[size_t(key)] = keys_->Hold(key);
    keys_->Take();
    // Said when it becomes so, not at every run.
    for (platform::GlobalKey key : platform::kGlobalKeys) {
      if (keys_->Hold(key) == platform::KeyHold::HeldByAnother &&
          before[size_t(key)] != platform::KeyHold::HeldByAnother) {
        std::fprintf(stderr,
                     "clickchain: %s is held by another program, which also gets it; "
                     "clickchain still hears it.\n",
                     platform::KeyName(key));
      }
    }
    // Presses already queued on the connection leave the descriptor quiet.
    Hear();
  }
  bool Held() const { return held_; }

  std::optional<platform::KeyHold> HoldOf(platform::GlobalKey key) const {
    if (!keys_) return std::nullopt;
    return keys_->Hold(key);
  }

 private:
  void Open() {
    if (opened_) return;
    opened_ = true;
    open_soon_.stop();
    std::string why_not;
    keys_ = platform::OpenGlobalKeys(&why_not);
    if (!keys_) {
      std::fprintf(stderr, "clickchain: F8 is not heard: %s\n", why_not.c_str());
      return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(keys_->FileDescriptor(), QSocketNotifier::Read);
    // Only our own keys' commands are the program's activity, and they note
    // it themselves.
    IgnoreEventsTo(notifier_.get());
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Hear(); });
  }

  void Hear() {
    std::vector<platform::GlobalKey> presses;
    keys_->ReadPresses(&presses);
    for (platform::GlobalKey key : presses) {
      // A press read in the same batch as the one that ended the run is
      // no longer ours.
      if (!held_) return;
      Application().RunCommand(this, [this, key] { on_press_(key); });
    }
  }

  std::function<void(platform::GlobalKey)> on_press_;
  QTimer open_soon_;
  bool opened_ = false;
  std::unique_ptr<platform::GlobalKeys> keys_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<QObject> HearGlobalKeys(std::function<void(platform::GlobalKey)> on_press) {
  return std::make_unique<KeyHearing>(std::move(on_press));
}

void HoldGlobalKeys(bool hold) {
  if (the_hearing != nullptr) the_hearing->Hold(hold);
}

bool GlobalKeysHeld() {
  return the_hearing != nullptr && the_hearing->Held();
}

bool KeyHeldByAnother(platform::GlobalKey key) {
  return the_hearing != nullptr && the_hearing->HoldOf(key) == platform::KeyHold::HeldByAnother;
}

bool KeyHeardInXWindowsOnly(platform::GlobalKey key) {
  return the_hearing != nullptr && the_hearing->HoldOf(key) == platform::KeyHold::XWindowsOnly;
}

}  // namespace toolkit
