/*
 * Hears global keys between a take and a give-back, and runs the callback for the presses read in
 * that time. Opening builds a listener that holds nothing yet; switching the hold on takes the
 * keys, reports those newly found with another program and reads what is already queued, after
 * which the notifier brings later presses. One flag gates delivery: presses read while it is off
 * are dropped. The free functions reach the listener through a file-level pointer, and without a
 * listener they do nothing or answer false.
 */
#include "toolkit/keys/global_key_commands.h"

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <cstdio>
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
  KeyHearing(std::unique_ptr<platform::GlobalKeys> keys,
             std::function<void(platform::GlobalKey)> on_press)
      : keys_(std::move(keys)),
        on_press_(std::move(on_press)),
        notifier_(keys_->FileDescriptor(), QSocketNotifier::Read) {
    // Only our own keys' commands are the program's activity, and they note
    // it themselves.
    IgnoreEventsTo(&notifier_);
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Hear(); });
    the_hearing = this;
  }
  ~KeyHearing() override {
    // Done first, while the members still exist, and whether or not the keys are held at that
    // moment.
    keys_->GiveBack();
    StopIgnoringEventsTo(&notifier_);
    if (the_hearing == this) the_hearing = nullptr;
  }

  void Hold(bool hold) {
    if (hold == held_) return;
    // Set before the keys are taken, because the read at the end of this method drops every press
    // while the flag is false.
    held_ = hold;
    if (!hold) {
      keys_->GiveBack();
      return;
    }
    // The state before the take, indexed by the key's enum value, so those values must run from 0
    // without gaps. A key that another program holds both before and after the take prints
    // nothing; one that changes to that state prints one line.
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

  platform::KeyHold HoldOf(platform::GlobalKey key) const { return keys_->Hold(key); }

 private:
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

  // Must stay ahead of the notifier, which is initialised with this member's descriptor and
  // destroyed before it.
  std::unique_ptr<platform::GlobalKeys> keys_;
  std::function<void(platform::GlobalKey)> on_press_;
  QSocketNotifier notifier_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<QObject> HearGlobalKeys(std::function<void(platform::GlobalKey)> on_press) {
  std::string why_not;
  std::unique_ptr<platform::GlobalKeys> keys = platform::OpenGlobalKeys(&why_not);
  if (!keys) {
    std::fprintf(stderr, "clickchain: F8 is not heard: %s\n", why_not.c_str());
    return nullptr;
  }
  return std::make_unique<KeyHearing>(std::move(keys), std::move(on_press));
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
