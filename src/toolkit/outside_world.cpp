/*
 * Shares one input listener among all samplers and hand watches. The first registration opens it
 * and the last removal closes it; when it cannot open, registrations stand but OutsideWorldHeard
 * stays false. While it is open, its descriptors signal through socket notifiers to Hear, which
 * counts the events, offers a touch to the watches and then tells the samplers of motion. All of
 * this state sits in one Hearing with no lock around it, so calls belong on the thread that runs
 * the event loop.
 */
#include "toolkit/outside_world.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/activity.h"
#include "toolkit/application.h"
#include "toolkit/timer.h"

namespace toolkit {
namespace {

class HandWatch;

struct Hearing {
  // Declared before the notifiers, so it is destroyed after them: they watch its descriptors.
  std::unique_ptr<platform::InputListener> listener;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  std::vector<TTimer*> samplers;
  std::vector<HandWatch*> hand_watches;
  uint32_t pointer_check_ms = kDefaultPointerCheckMs;
  bool running = false;
  std::array<uint64_t, 3> heard = {};
  bool told_why_not = false;
};

Hearing& TheHearing() {
  static Hearing hearing;
  return hearing;
}

// The run's pace is a lower bound: the default 240 becomes 500 while a run plays, but a set 1000
// stays 1000.
uint32_t LookInterval() {
  const Hearing& hearing = TheHearing();
  return hearing.running ? std::max(hearing.pointer_check_ms, kRunPointerCheckMs)
                         : hearing.pointer_check_ms;
}

bool Listened() {
  const Hearing& hearing = TheHearing();
  return !hearing.samplers.empty() || !hearing.hand_watches.empty();
}

void Open();
void Close();

class HandWatch : public QObject {
 public:
  HandWatch(std::function<bool()> armed, std::function<void()> on_touch)
      : armed_(std::move(armed)), on_touch_(std::move(on_touch)) {
    // Asked before the push: Listened() is still false only for the first registration, which is
    // the one that opens the listener.
    if (!Listened()) Open();
    TheHearing().hand_watches.push_back(this);
  }
  ~HandWatch() override {
    auto& watches = TheHearing().hand_watches;
    // Erased before the check below, or this watch would still count and the last one would never
    // close the listener.
    watches.erase(std::find(watches.begin(), watches.end(), this));
    if (!Listened()) Close();
  }

  void Touched() {
    if (armed_()) Application().RunCommand(this, on_touch_);
  }

 private:
  std::function<bool()> armed_;
  std::function<void()> on_touch_;
};

bool ByHand(const platform::InputEvent& event) {
  return event.from_physical_device && (event.kind == platform::InputEventKind::RawMotion ||
                                        event.kind == platform::InputEventKind::RawButtonPress);
}

// Compares addresses only, so it can be asked about a watch that is already destroyed.
bool Watching(HandWatch* watch) {
  const auto& watches = TheHearing().hand_watches;
  return std::find(watches.begin(), watches.end(), watch) != watches.end();
}

// Motion counts here whether or not a device made it, so samplers also wake for events that ByHand
// turns down.
bool Moved(const platform::InputEvent& event) {
  return event.kind != platform::InputEventKind::RawButtonPress;
}

void TellSamplers() {
  Hearing& hearing = TheHearing();
  // A copy: a woken sampler's handler may end a sampler.
  const std::vector<TTimer*> samplers = hearing.samplers;
  for (TTimer* sampler : samplers) {
    // The copy may still hold a sampler that has gone, so each is looked up in the live list
    // before it is called.
    if (std::find(hearing.samplers.begin(), hearing.samplers.end(), sampler) !=
        hearing.samplers.end()) {
      sampler->HearOutside();
    }
  }
}

void Hear() {
  Hearing& hearing = TheHearing();
  std::vector<platform::InputEvent> events;
  hearing.listener->ReadEvents(&events);
  if (events.empty()) return;
  // The kind's value is the index, so the array needs a slot for each kind. The counts live
  // outside the listener and carry on when it reopens.
  for (const platform::InputEvent& event : events) ++hearing.heard[size_t(event.kind)];
  // One touch per read, however much motion it holds: a hand moves the
  // mouse in bursts, and the first touch's command has usually disarmed
  // the watch before the next read.
  if (std::any_of(events.begin(), events.end(), ByHand)) {
    // A copy: a command may end a watch.
    const std::vector<HandWatch*> watches = hearing.hand_watches;
    for (HandWatch* watch : watches) {
      if (Watching(watch)) watch->Touched();
    }
  }
  // A press leaves the pointer where it was.
  if (std::any_of(events.begin(), events.end(), Moved)) TellSamplers();
}

void Open() {
  Hearing& hearing = TheHearing();
  // The notifier needs the event loop of a running application.
  if (QCoreApplication::instance() == nullptr) return;
  std::string why_not;
  hearing.listener = platform::OpenInputListener({.pointer_check_ms = LookInterval()}, &why_not);
  if (!hearing.listener) {
    // Each later first registration tries again, but the reason is printed once per process.
    if (!hearing.told_why_not) {
      std::fprintf(stderr, "clickchain: the pointer read-out polls: %s\n", why_not.c_str());
      hearing.told_why_not = true;
    }
    return;
  }
  for (int descriptor : hearing.listener->FileDescriptors()) {
    auto& notifier = hearing.notifiers.emplace_back(
        std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read));
    // Motion outside the program changes nothing the program-state pollers
    // read; only the samplers are told.
    IgnoreEventsTo(notifier.get());
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] { Hear(); });
  }
}

void Close() {
  Hearing& hearing = TheHearing();
  // The notifiers go before the listener whose descriptors they watch, and each is taken off the
  // ignore list while its address is still valid.
  for (const auto& notifier : hearing.notifiers) StopIgnoringEventsTo(notifier.get());
  hearing.notifiers.clear();
  hearing.listener.reset();
}

}  // namespace

bool ListenForSampler(TTimer* sampler) {
  Hearing& hearing = TheHearing();
  if (!Listened()) Open();
  hearing.samplers.push_back(sampler);
  return OutsideWorldHeard();
}

void StopListeningFor(TTimer* sampler) {
  Hearing& hearing = TheHearing();
  auto& samplers = hearing.samplers;
  const auto found = std::find(samplers.begin(), samplers.end(), sampler);
  if (found == samplers.end()) return;
  samplers.erase(found);
  if (!Listened()) Close();
}

std::unique_ptr<QObject> WatchHands(std::function<bool()> armed, std::function<void()> on_touch) {
  auto watch = std::make_unique<HandWatch>(std::move(armed), std::move(on_touch));
  // Returning null destroys the new watch, and its destructor takes it off the list again.
  if (!OutsideWorldHeard()) return nullptr;
  return watch;
}

void NotePointerMoved() {
  // Bypasses the listener, so it works with none open and adds nothing to HeardCount.
  TellSamplers();
}

bool OutsideWorldHeard() {
  return TheHearing().listener != nullptr;
}

void SetPointerCheckInterval(uint32_t milliseconds) {
  // Only stored: an open listener keeps its pace until a run starts or ends.
  TheHearing().pointer_check_ms = milliseconds;
}

void PaceLooksForRun(bool running) {
  Hearing& hearing = TheHearing();
  if (hearing.running == running) return;
  hearing.running = running;
  // With no listener open the flag is still kept, and Open picks it up through LookInterval.
  if (hearing.listener) hearing.listener->SetPointerCheckInterval(LookInterval());
}

uint64_t HeardCount(platform::InputEventKind kind) {
  return TheHearing().heard[size_t(kind)];
}

}  // namespace toolkit
