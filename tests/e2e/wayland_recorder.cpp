// wayland_recorder: a native Wayland client that records the pointer buttons
// it receives, for the end-to-end tests and the benches on a Wayland
// compositor. An X client would not do: XTest reaches X clients without
// going through the compositor at all.
//
//   WAYLAND_DISPLAY=... wayland_recorder [OUTPUT]
//
// Opens one fullscreen xdg-shell window, on the output named OUTPUT (its
// wl_output name, "Virtual-1", or the top left corner it announces, "1280,0",
// for a compositor that names none) or else where the compositor puts it, and
// prints, one line each, flushed
// at once so a reader polling the output sees every event as it comes:
//   ready WIDTH HEIGHT             once the compositor has shown it fullscreen
//                                  and focused (presses sent earlier would
//                                  land elsewhere)
//   press|release BUTTON X Y USEC MS
//                                  per button event: BUTTON is "left",
//                                  "right" or the Linux input code; X and Y
//                                  the pointer's position on the window (the
//                                  output's own coordinates, as the window
//                                  covers it); USEC this process's
//                                  CLOCK_MONOTONIC in microseconds when the
//                                  event was read; MS the event's own time
//                                  in ms, which a wlroots compositor takes
//                                  from the virtual pointer's request: the
//                                  sender's clock, whatever that is.
//   key CODE                       per key press while the window has the
//                                  keyboard focus: CODE the Linux input code
// It runs until the compositor goes away or it is killed.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "xdg-shell-client-protocol.h"

namespace {

// Runs a single-threaded Wayland client whose callbacks share this one struct, handed to each
// listener as its user data. main connects and lets the registry callbacks bind the globals, then
// picks the output, creates the window and dispatches until the connection fails. Configure events
// are gathered in the pending fields and applied when the surface configure arrives, which draws a
// buffer if the size changed and asks for a frame callback. That callback and later configures
// both try to print the ready line. Pointer and keyboard callbacks print their lines straight from
// the dispatch loop.
struct Recorder {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;

  // Every wl_output with the name it announced, to find the one asked for.
  struct Output {
    wl_output* output = nullptr;
    int x = 0;
    int y = 0;
    // Stays empty when the compositor sends no name, in which case only the corner can match the
    // output asked for.
    char name[64] = {};
  };
  Output outputs[16];
  int output_count = 0;

  // From the latest xdg_toplevel.configure, applied at xdg_surface.configure.
  int pending_width = 0;
  int pending_height = 0;
  bool pending_fullscreen = false;
  bool pending_activated = false;

  // What the last surface configure put into force, as opposed to the pending values; width and
  // height are also the size of the current buffer.
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool activated = false;
  // Cleared whenever a buffer of a new size is attached and set by its frame callback, so a resize
  // before the ready line delays that line until the new size has had its frame.
  bool shown = false;
  bool ready_said = false;
  // Last position in surface coordinates, kept because a Wayland button event carries none of its
  // own.
  double x = 0;
  double y = 0;
};

uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened to 64 bits before the multiplication. For example, 12 s and 345678901
  // ns give 12000000 + 345678 = 12345678; the division drops the part below a microsecond.
  return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

// The three conditions can come true in any order, so both the frame callback and each surface
// configure call this. The line is printed once: losing and regaining focus later does not repeat
// it.
void SayReadyWhenShown(Recorder* recorder) {
  if (recorder->ready_said || !recorder->shown || !recorder->fullscreen || !recorder->activated) {
    return;
  }
  recorder->ready_said = true;
  std::printf("ready %d %d\n", recorder->width, recorder->height);
  std::fflush(stdout);
}

// A plain dark buffer of the window's size in shared memory.
wl_buffer* MakeBuffer(wl_shm* shm, int width, int height) {
  // Four bytes per pixel with no padding between rows: 1280x1024 gives a stride of 5120 and a size
  // of 5242880 bytes, which the fill loop below covers as 1310720 words.
  const int stride = width * 4;
  const size_t size = size_t(stride) * size_t(height);
  const int fd = memfd_create("wayland-recorder", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* words = static_cast<uint32_t*>(pixels);
  for (size_t i = 0; i < size / 4; ++i) words[i] = 0xff203040u;
  // The pixels live in the memory file, not in this mapping, so unmapping loses nothing; the
  // compositor maps the same file through the descriptor.
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The protocol keeps the pool's memory alive as long as a buffer made from it exists, and
  // libwayland duplicates the descriptor when it queues the request, so both can be let go here.
  // The caller owns the returned buffer.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* recorder = static_cast<Recorder*>(data);
  // A frame callback fires once, and the client must destroy its own proxy for it.
  wl_callback_destroy(callback);
  recorder->shown = true;
  SayReadyWhenShown(recorder);
}
const wl_callback_listener kFrameListener = {.done = FrameDone};

// Only records what the compositor proposes; nothing changes on the window until the
// xdg_surface.configure that closes the sequence reaches SurfaceConfigure.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  auto* recorder = static_cast<Recorder*>(data);
  recorder->pending_width = width;
  recorder->pending_height = height;
  // The array lists only the states that hold now, so a state missing from it has ended. Without
  // this reset a window that lost its focus would still count as activated.
  recorder->pending_fullscreen = false;
  recorder->pending_activated = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  // The array's size is in bytes: 8 bytes hold two states.
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) recorder->pending_fullscreen = true;
    if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) recorder->pending_activated = true;
  }
}
// A close request is ignored, so the window stays open and recording goes on. The empty handlers
// here and below fill their slots because libwayland aborts when an event arrives for a listener
// entry that is null.
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {.configure = ToplevelConfigure,
                                                 .close = ToplevelClose,
                                                 .configure_bounds = ToplevelBounds,
                                                 .wm_capabilities = ToplevelCapabilities};

// Ends each configure sequence: acknowledges it, applies the pending values and commits. A
// configure that changes only the states, such as gaining focus at an unchanged 1280x1024, keeps
// the buffer and the shown flag, so the ready line can follow at once.
void SurfaceConfigure(void* data, xdg_surface* shell_surface, uint32_t serial) {
  auto* recorder = static_cast<Recorder*>(data);
  // The acknowledgement has to precede the commit below, which is what makes the new state take
  // effect.
  xdg_surface_ack_configure(shell_surface, serial);
  // A width or height of zero means the compositor leaves the choice to the client, hence the
  // fallback of 640x480.
  const int width = recorder->pending_width > 0 ? recorder->pending_width : 640;
  const int height = recorder->pending_height > 0 ? recorder->pending_height : 480;
  recorder->fullscreen = recorder->pending_fullscreen;
  recorder->activated = recorder->pending_activated;
  if (recorder->buffer == nullptr || width != recorder->width || height != recorder->height) {
    if (recorder->buffer != nullptr) wl_buffer_destroy(recorder->buffer);
    recorder->buffer = MakeBuffer(recorder->shm, width, height);
    if (recorder->buffer == nullptr) {
      std::fprintf(stderr, "wayland_recorder: cannot make a %dx%d buffer\n", width, height);
      std::exit(1);
    }
    recorder->width = width;
    recorder->height = height;
    recorder->shown = false;
    wl_surface_attach(recorder->surface, recorder->buffer, 0, 0);
    wl_surface_damage(recorder->surface, 0, 0, width, height);
    // The frame request belongs to the next commit, so it must be made before the commit below;
    // requested after it, the callback would wait for a further commit.
    wl_callback_add_listener(wl_surface_frame(recorder->surface), &kFrameListener, recorder);
  }
  wl_surface_commit(recorder->surface);
  SayReadyWhenShown(recorder);
}
const xdg_surface_listener kSurfaceListener = {.configure = SurfaceConfigure};

// A client that leaves pings unanswered may be treated as hung by the compositor.
void Ping(void*, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {.ping = Ping};

// Entering sets the position too, since a press can follow without any motion in between and would
// otherwise be printed at a stale point.
void PointerEnter(void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  auto* recorder = static_cast<Recorder*>(data);
  recorder->x = wl_fixed_to_double(x);
  recorder->y = wl_fixed_to_double(y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* recorder = static_cast<Recorder*>(data);
  recorder->x = wl_fixed_to_double(x);
  recorder->y = wl_fixed_to_double(y);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t time, uint32_t button,
                   uint32_t state) {
  // Read before the formatting and output, so that their cost does not enter the recorded time.
  const uint64_t now = MonotonicMicroseconds();
  const auto* recorder = static_cast<const Recorder*>(data);
  const char* action = state == WL_POINTER_BUTTON_STATE_PRESSED ? "press" : "release";
  // Wayland fixed-point values have 1/256 steps; rounding to nearest prints 100.25 as 100 and
  // 100.5 as 101.
  const long x = std::lround(recorder->x);
  const long y = std::lround(recorder->y);
  const unsigned long long usec = (unsigned long long)now;
  if (button == BTN_LEFT || button == BTN_RIGHT) {
    std::printf("%s %s %ld %ld %llu %u\n", action, button == BTN_LEFT ? "left" : "right", x, y,
                usec, time);
  } else {
    std::printf("%s %u %ld %ld %llu %u\n", action, button, x, y, usec, time);
  }
  std::fflush(stdout);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    .enter = PointerEnter,
    .leave = PointerLeave,
    .motion = PointerMotion,
    .button = PointerButton,
    .axis = PointerAxis,
    .frame = PointerFrame,
    .axis_source = PointerAxisSource,
    .axis_stop = PointerAxisStop,
    .axis_discrete = PointerAxisDiscrete,
    .axis_value120 = PointerAxisValue120,
};

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
  // The received descriptor belongs to this client, and each keymap event brings another, so it is
  // closed although the keymap goes unused.
  close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  // Releases print nothing. Repeating a held key is left to the client in this protocol, and none
  // is done here, so holding a key gives one line.
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  std::printf("key %u\n", key);
  std::fflush(stdout);
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {.keymap = KeyboardKeymap,
                                                .enter = KeyboardEnter,
                                                .leave = KeyboardLeave,
                                                .key = KeyboardKey,
                                                .modifiers = KeyboardModifiers,
                                                .repeat_info = KeyboardRepeat};

// A seat may gain its pointer late: Sway's has none until some client makes
// a virtual pointer.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* recorder = static_cast<Recorder*>(data);
  const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  // Capabilities are sent again whenever they change, so the null checks keep one pointer object
  // with one listener; a second would print each button twice. After a loss the field is null
  // again and a returning pointer is bound anew.
  if (has_pointer && recorder->pointer == nullptr) {
    recorder->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(recorder->pointer, &kPointerListener, recorder);
  } else if (!has_pointer && recorder->pointer != nullptr) {
    wl_pointer_release(recorder->pointer);
    recorder->pointer = nullptr;
  }
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && recorder->keyboard == nullptr) {
    recorder->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(recorder->keyboard, &kKeyboardListener, recorder);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = SeatCapabilities, .name = SeatName};

void OutputGeometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
  auto* recorder = static_cast<Recorder*>(data);
  for (int i = 0; i < recorder->output_count; ++i) {
    if (recorder->outputs[i].output == output) {
      recorder->outputs[i].x = x;
      recorder->outputs[i].y = y;
    }
  }
}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
void OutputName(void* data, wl_output* output, const char* name) {
  auto* recorder = static_cast<Recorder*>(data);
  for (int i = 0; i < recorder->output_count; ++i) {
    if (recorder->outputs[i].output == output) {
      // Names are cut to 63 characters plus the terminator, so a longer one cannot be matched in
      // full.
      std::snprintf(recorder->outputs[i].name, sizeof recorder->outputs[i].name, "%s", name);
    }
  }
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {.geometry = OutputGeometry,
                                            .mode = OutputMode,
                                            .done = OutputDone,
                                            .scale = OutputScale,
                                            .name = OutputName,
                                            .description = OutputDescription};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* recorder = static_cast<Recorder*>(data);
  const auto bind = [&](const wl_interface* wanted, uint32_t highest) {
    // Binding above the advertised version is a protocol error, so the lower one is used:
    // wl_output at version 3 is bound as 3 and sends no name event. The upper limits also bound
    // which events can arrive, so raising one may call for more listener entries.
    return wl_registry_bind(registry, name, wanted, version < highest ? version : highest);
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    recorder->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    recorder->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    recorder->wm_base = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(recorder->wm_base, &kWmBaseListener, recorder);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && recorder->seat == nullptr) {
    // Only the first seat announced is used; its capabilities arrive after this binding, through
    // the listener.
    recorder->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(recorder->seat, &kSeatListener, recorder);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && recorder->output_count < 16) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
    // The entry is stored before any of the output's events are dispatched, because the geometry
    // and name handlers find it by its proxy. Outputs past the sixteenth are not bound.
    recorder->outputs[recorder->output_count++].output = output;
    wl_output_add_listener(output, &kOutputListener, recorder);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = Global, .global_remove = GlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  const char* wanted_output = argc > 1 ? argv[1] : nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "wayland_recorder: cannot connect to \"%s\"\n",
                 name != nullptr ? name : "wayland-0");
    return 2;
  }
  Recorder recorder;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &recorder);
  // Waits until the registry has announced its globals and the callback has bound them; the checks
  // and requests below rely on those pointers.
  wl_display_roundtrip(display);
  // The outputs' names come in answer to their binding.
  wl_display_roundtrip(display);
  wl_output* fullscreen_on = nullptr;
  if (wanted_output != nullptr) {
    for (int i = 0; i < recorder.output_count; ++i) {
      char corner[32];
      // Rebuilds the form "1280,0" to compare with the argument as text, so "1280, 0" would not
      // match. If several outputs match, the last one wins.
      std::snprintf(corner, sizeof corner, "%d,%d", recorder.outputs[i].x, recorder.outputs[i].y);
      if (std::strcmp(recorder.outputs[i].name, wanted_output) == 0 ||
          std::strcmp(corner, wanted_output) == 0) {
        fullscreen_on = recorder.outputs[i].output;
      }
    }
    if (fullscreen_on == nullptr) {
      std::fprintf(stderr, "wayland_recorder: no output is named \"%s\"\n", wanted_output);
      return 2;
    }
  }
  // The pointer is not required here, as the seat may gain it later; without the seat itself no
  // input could be recorded.
  if (recorder.compositor == nullptr || recorder.shm == nullptr || recorder.wm_base == nullptr ||
      recorder.seat == nullptr) {
    std::fprintf(stderr,
                 "wayland_recorder: the compositor lacks wl_compositor, wl_shm, xdg_wm_base or "
                 "wl_seat\n");
    return 2;
  }
  recorder.surface = wl_compositor_create_surface(recorder.compositor);
  recorder.shell_surface = xdg_wm_base_get_xdg_surface(recorder.wm_base, recorder.surface);
  xdg_surface_add_listener(recorder.shell_surface, &kSurfaceListener, &recorder);
  recorder.toplevel = xdg_surface_get_toplevel(recorder.shell_surface);
  xdg_toplevel_add_listener(recorder.toplevel, &kToplevelListener, &recorder);
  xdg_toplevel_set_title(recorder.toplevel, "wayland_recorder");
  xdg_toplevel_set_app_id(recorder.toplevel, "wayland_recorder");
  // A null output leaves the choice to the compositor.
  xdg_toplevel_set_fullscreen(recorder.toplevel, fullscreen_on);
  // The first commit carries no buffer: the compositor answers it with the
  // fullscreen size.
  wl_surface_commit(recorder.surface);

  // Each call sends the queued requests, waits for events and runs the callbacks above, so the
  // body has nothing to do. It returns -1 once the connection has failed, and the exit status is
  // then 0, unlike the 2 of a failed set-up.
  while (wl_display_dispatch(display) != -1) {
  }
  return 0;
}
