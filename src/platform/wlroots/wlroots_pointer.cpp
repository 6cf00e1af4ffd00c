// The compositor's virtual pointer on wlroots-based Wayland sessions (Sway,
// Hyprland, labwc, river): each move and press goes out as its own frame and
// leaves at once, so a step's timing is the sequencer's, not a buffer's.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <ctime>

#include "platform/routes/pointer_sink.h"
#include "platform/wlroots/compositor_link.h"
#include "virtual_pointer_v1-client.h"

namespace platform::routes {

namespace {

using wlroots::CompositorLink;

// Event times as the compositor's own devices give them.
uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// How long leaving waits for the compositor to have read the last events.
constexpr int kLastEventsPatienceMs = 500;

class WlrootsPointer final : public PointerSink {
 public:
  WlrootsPointer(std::unique_ptr<CompositorLink> link, zwlr_virtual_pointer_v1* pointer)
      : link_(std::move(link)), pointer_(pointer) {}

  ~WlrootsPointer() override {
    // A compositor that sees the connection end drops the requests it has
    // not read yet (libwayland-server looks at the hang-up first), so the
    // last click would be lost: wait until it has read them all.
    link_->RoundTrip(kLastEventsPatienceMs);
    zwlr_virtual_pointer_v1_destroy(pointer_);
    link_->Flush();
  }

  bool MoveTo(int32_t x, int32_t y) override {
    if (!Usable()) return false;
    const auto motion = wlroots::ToAbsoluteMotion(link_->Layout(), x, y);
    if (!motion) {
      if (!told_no_output_) {
        std::fprintf(stderr, "clickchain: the Wayland compositor shows no output to move to\n");
        told_no_output_ = true;
      }
      return false;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, NowMs(), motion->x, motion->y,
                                            motion->x_extent, motion->y_extent);
    zwlr_virtual_pointer_v1_frame(pointer_);
    return Sent();
  }

  bool SetButton(PointerButton button, bool pressed) override {
    if (!Usable()) return false;
    zwlr_virtual_pointer_v1_button(
        pointer_, NowMs(), button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
    return Sent();
  }

  bool Ready(std::string* why_not) override {
    if (Usable()) return true;
    if (why_not != nullptr) *why_not = link_->failure();
    return false;
  }

 private:
  // Reads what the compositor said since the last call: a new layout, or
  // the connection's end.
  bool Usable() { return link_->Pump() || TellFailureOnce(); }
  bool Sent() { return link_->Flush() || TellFailureOnce(); }

  bool TellFailureOnce() {
    if (!told_failure_) {
      std::fprintf(stderr, "clickchain: %s\n", link_->failure().c_str());
      told_failure_ = true;
    }
    return false;
  }

  std::unique_ptr<CompositorLink> link_;
  zwlr_virtual_pointer_v1* pointer_;
  bool told_failure_ = false;
  bool told_no_output_ = false;
};

}  // namespace

std::unique_ptr<PointerSink> OpenWlrootsPointer(std::string* error) {
  std::unique_ptr<CompositorLink> link = CompositorLink::Open(error);
  if (!link) return nullptr;
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(link->manager(), link->seat());
  // The compositor takes the device and reports the outputs' places before
  // the first move needs them.
  if (!link->RoundTrip(CompositorLink::kAnswerPatienceMs)) {
    *error = link->failure();
    zwlr_virtual_pointer_v1_destroy(pointer);
    return nullptr;
  }
  return std::make_unique<WlrootsPointer>(std::move(link), pointer);
}

}  // namespace platform::routes
