// One descriptor for both: an epoll set of the X connection's and the
// portal's, readable while either is.
#include "platform/portal/portal_global_keys.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/portal/portal_shortcut.h"

namespace platform::portal {

namespace {

// Joins two sources of the stop key behind the one GlobalKeys interface and owns both. Callers see
// one descriptor and one list of presses, and cannot tell which source a press came from.
class KeysWithShortcut final : public GlobalKeys {
 public:
  KeysWithShortcut(std::unique_ptr<GlobalKeys> x11_keys, std::unique_ptr<PortalShortcut> shortcut)
      : x11_keys_(std::move(x11_keys)), shortcut_(std::move(shortcut)) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    for (const int fd : {x11_keys_->FileDescriptor(), shortcut_->FileDescriptor()}) {
      epoll_event event{};
      // Level-triggered: the set stays readable while either source has something waiting, which
      // is why ReadPresses has to serve both each time.
      event.events = EPOLLIN;
      event.data.fd = fd;
      epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
    }
  }
  ~KeysWithShortcut() override {
    if (epoll_fd_ >= 0) close(epoll_fd_);
  }
  KeysWithShortcut(const KeysWithShortcut&) = delete;
  KeysWithShortcut& operator=(const KeysWithShortcut&) = delete;

  int FileDescriptor() const override { return epoll_fd_; }

  void Take() override {
    x11_keys_->Take();
    shortcut_->Bind();
    taken_ = true;
  }

  void GiveBack() override {
    // Undoes Take in reverse order. Clearing the flag first means that no shortcut press read from
    // now on is reported.
    taken_ = false;
    shortcut_->Release();
    x11_keys_->GiveBack();
  }

  void ReadPresses(std::vector<GlobalKey>* presses) override {
    x11_keys_->ReadPresses(presses);
    // Asked for even when the keys are not taken; the flag only decides whether the count is
    // passed on. Two presses heard during a run append two Stops, the same two read after GiveBack
    // append none.
    const int heard = shortcut_->TakePresses();
    for (int i = 0; taken_ && i < heard; ++i) presses->push_back(GlobalKey::Stop);
  }

  KeyHold Hold(GlobalKey key) const override {
    const KeyHold x11_hold = x11_keys_->Hold(key);
    // A grab on the X server alone does not hear keys typed into a Wayland window, so Grabbed is
    // passed on only if the desktop offers its shortcut as well. The other answers go through
    // unchanged.
    if (x11_hold == KeyHold::Grabbed && !shortcut_->Offered()) return KeyHold::XWindowsOnly;
    return x11_hold;
  }

 private:
  std::unique_ptr<GlobalKeys> x11_keys_;
  std::unique_ptr<PortalShortcut> shortcut_;
  int epoll_fd_ = -1;
  bool taken_ = false;
};

}  // namespace

// Takes the bus and the message output as arguments, so a caller can supply its own;
// WithDesktopShortcut below fills in the session bus and standard error.
std::unique_ptr<GlobalKeys> WithDesktopShortcutOn(std::unique_ptr<GlobalKeys> x11_keys,
                                                  BusOpener open_bus, Say say) {
  return std::make_unique<KeysWithShortcut>(
      std::move(x11_keys), std::make_unique<PortalShortcut>(std::move(open_bus), std::move(say)));
}

std::unique_ptr<GlobalKeys> WithDesktopShortcut(std::unique_ptr<GlobalKeys> x11_keys) {
  return WithDesktopShortcutOn(std::move(x11_keys), DesktopSessionBus, [](const std::string& line) {
    std::fprintf(stderr, "clickchain: %s\n", line.c_str());
  });
}

}  // namespace platform::portal
