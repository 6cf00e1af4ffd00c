/*
 * Turns presses read from the platform's key source into commands run through the application.
 * Opening builds one object that owns the source and a notifier on its descriptor; when the
 * descriptor becomes readable, the waiting presses are read as a batch and the callback runs for
 * them in the order read. The caller owns that object and so decides how long keys are heard. A
 * file-level pointer, set and cleared by the object itself, lets the free query function reach it
 * without owning it.
 */
#include "toolkit/global_key_commands.h"

#include <QObject>
#include <QSocketNotifier>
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
    // Every key pressed anywhere wakes the notifier; only our own keys'
    // commands are the program's activity, and they note it themselves.
    IgnoreEventsTo(&notifier_);
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Hear(); });
    the_hearing = this;
    // Presses read into the connection's queue before the notifier existed
    // leave the descriptor quiet.
    Hear();
  }
  ~KeyHearing() override {
    StopIgnoringEventsTo(&notifier_);
    // Cleared only if it still points here: were a second listener built before this one is
    // destroyed, the pointer would already be the newer one's and must stay.
    if (the_hearing == this) the_hearing = nullptr;
  }

  platform::KeyHold Hold(platform::GlobalKey key) const { return keys_->Hold(key); }

 private:
  void Hear() {
    std::vector<platform::GlobalKey> presses;
    keys_->ReadPresses(&presses);
    for (platform::GlobalKey key : presses) {
      Application().RunCommand(this, [this, key] { on_press_(key); });
    }
  }

  // Declared before the notifier, whose initialiser asks this member for the descriptor;
  // destruction runs in reverse, so the notifier goes before the keys.
  std::unique_ptr<platform::GlobalKeys> keys_;
  std::function<void(platform::GlobalKey)> on_press_;
  QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<QObject> HearGlobalKeys(std::function<void(platform::GlobalKey)> on_press) {
  std::string why_not;
  std::unique_ptr<platform::GlobalKeys> keys = platform::OpenGlobalKeys(&why_not);
  if (!keys) {
    std::fprintf(stderr, "clickchain: F7 and F8 are not heard: %s\n", why_not.c_str());
    return nullptr;
  }
  for (platform::GlobalKey key : platform::kGlobalKeys) {
    if (keys->Hold(key) == platform::KeyHold::HeldByAnother) {
      std::fprintf(stderr,
                   "clickchain: %s is held by another program, which also gets it; clickchain "
                   "still hears it.\n",
                   platform::KeyName(key));
    }
  }
  return std::make_unique<KeyHearing>(std::move(keys), std::move(on_press));
}

bool KeyHeldByAnother(platform::GlobalKey key) {
  return the_hearing != nullptr && the_hearing->Hold(key) == platform::KeyHold::HeldByAnother;
}

}  // namespace toolkit
