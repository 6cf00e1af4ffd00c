// kwin_control: what the end-to-end tests ask of a headless KWin that no
// command of its own does. A Wayland client of KWin's own protocols:
//
//   WAYLAND_DISPLAY=... kwin_control layout NAME X Y SCALE [NAME X Y SCALE ...]
//       places each named output (kde_output_device_v2's name, "Virtual-0")
//       at X,Y in the logical layout at the given scale and waits until KWin
//       says the layout is applied; exits 1 when KWin refuses it.
//   WAYLAND_DISPLAY=... kwin_control key CODE
//       presses and releases the Linux input key CODE (KEY_F8 is 66) through
//       org_kde_kwin_fake_input, as a keyboard would: it goes to the focused
//       window unless a shortcut takes it. KWin lets a client use it only
//       with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
//   WAYLAND_DISPLAY=... kwin_control click X Y
//       moves the pointer to X,Y of the logical layout and clicks its left
//       button there through the same interface.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace {

// One bound output. Its address is the listener data that DeviceName writes through, so the object
// must stay where it was allocated. The name is empty until that event has been dispatched.
struct Device {
  kde_output_device_v2* device = nullptr;
  std::string name;
};

// Filled by Global during main's first round trip. A null pointer means the compositor did not
// offer the interface, or not at a high enough version; Layout and Authenticate test for it before
// use.
struct Globals {
  kde_output_management_v2* management = nullptr;
  org_kde_kwin_fake_input* fake_input = nullptr;
  std::vector<std::unique_ptr<Device>> devices;
};

enum class Outcome { Waiting, Applied, Failed };

// These empty handlers must exist although their events are not used: libwayland aborts the client
// when an event arrives for which the listener holds a null pointer.
void DeviceGeometry(void*, kde_output_device_v2*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {}
void DeviceCurrentMode(void*, kde_output_device_v2*, kde_output_device_mode_v2*) {}
void DeviceMode(void*, kde_output_device_v2*, kde_output_device_mode_v2*) {}
void DeviceDone(void*, kde_output_device_v2*) {}
void DeviceScale(void*, kde_output_device_v2*, wl_fixed_t) {}
void DeviceEdid(void*, kde_output_device_v2*, const char*) {}
void DeviceEnabled(void*, kde_output_device_v2*, int32_t) {}
void DeviceUuid(void*, kde_output_device_v2*, const char*) {}
void DeviceSerial(void*, kde_output_device_v2*, const char*) {}
void DeviceEisa(void*, kde_output_device_v2*, const char*) {}
void DeviceCapabilities(void*, kde_output_device_v2*, uint32_t) {}
void DeviceOverscan(void*, kde_output_device_v2*, uint32_t) {}
void DeviceVrr(void*, kde_output_device_v2*, uint32_t) {}
void DeviceRgb(void*, kde_output_device_v2*, uint32_t) {}
// The string lasts only as long as this call, so it is copied into the Device.
void DeviceName(void* data, kde_output_device_v2*, const char* name) {
  static_cast<Device*>(data)->name = name;
}
const kde_output_device_v2_listener kDeviceListener = {
    .geometry = DeviceGeometry,
    .current_mode = DeviceCurrentMode,
    .mode = DeviceMode,
    .done = DeviceDone,
    .scale = DeviceScale,
    .edid = DeviceEdid,
    .enabled = DeviceEnabled,
    .uuid = DeviceUuid,
    .serial_number = DeviceSerial,
    .eisa_id = DeviceEisa,
    .capabilities = DeviceCapabilities,
    .overscan = DeviceOverscan,
    .vrr_policy = DeviceVrr,
    .rgb_range = DeviceRgb,
    .name = DeviceName,
};

// Runs once for each global the compositor announces. The bound version is fixed, so a newer
// compositor speaks the older version to this client; fake input below version 4 and output
// devices below version 2 are passed over.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0) {
    globals->management = static_cast<kde_output_management_v2*>(
        wl_registry_bind(registry, name, &kde_output_management_v2_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    globals->fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  } else if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && version >= 2) {
    // Held on the heap, so that growth of the vector moves the unique_ptr and not the Device the
    // listener points to.
    auto device = std::make_unique<Device>();
    // Version 2 limits the events that can arrive to those kDeviceListener handles.
    device->device = static_cast<kde_output_device_v2*>(
        wl_registry_bind(registry, name, &kde_output_device_v2_interface, 2));
    kde_output_device_v2_add_listener(device->device, &kDeviceListener, device.get());
    globals->devices.push_back(std::move(device));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = Global, .global_remove = GlobalRemove};

void Applied(void* data, kde_output_configuration_v2*) {
  *static_cast<Outcome*>(data) = Outcome::Applied;
}
void Failed(void* data, kde_output_configuration_v2*) {
  *static_cast<Outcome*>(data) = Outcome::Failed;
}
const kde_output_configuration_v2_listener kConfigurationListener = {.applied = Applied,
                                                                     .failed = Failed};

// Takes only the groups of four, without program and command name. Returns 0 when applied, 1 when
// the compositor refuses or the connection breaks, and 2 when the interface or a named output is
// missing.
int Layout(wl_display* display, Globals& globals, int argc, char** argv) {
  if (globals.management == nullptr) {
    std::fprintf(stderr, "kwin_control: no kde_output_management_v2\n");
    return 2;
  }
  kde_output_configuration_v2* configuration =
      kde_output_management_v2_create_configuration(globals.management);
  // The handlers write here through a pointer to this local, so the loop below has to settle the
  // outcome before the function returns.
  Outcome outcome = Outcome::Waiting;
  kde_output_configuration_v2_add_listener(configuration, &kConfigurationListener, &outcome);
  // Steps through NAME X Y SCALE: with eight arguments i is 0 and then 4. An unknown name returns
  // before the apply, so no part of the layout takes effect.
  for (int i = 0; i + 3 < argc; i += 4) {
    Device* found = nullptr;
    for (const auto& device : globals.devices) {
      if (device->name == argv[i]) found = device.get();
    }
    if (found == nullptr) {
      std::fprintf(stderr, "kwin_control: no output is named \"%s\"\n", argv[i]);
      return 2;
    }
    kde_output_configuration_v2_position(configuration, found->device, std::atoi(argv[i + 1]),
                                         std::atoi(argv[i + 2]));
    // Wayland's fixed-point numbers count in 256ths: a scale of 1.5 travels as 384.
    kde_output_configuration_v2_scale(configuration, found->device,
                                      wl_fixed_from_double(std::atof(argv[i + 3])));
  }
  // Positions and scales are only collected until this request, which puts them into effect
  // together.
  kde_output_configuration_v2_apply(configuration);
  // Each dispatch blocks until events arrive. A broken connection returns -1 and ends the loop
  // with the outcome still Waiting, which counts as not applied.
  while (outcome == Outcome::Waiting && wl_display_dispatch(display) != -1) {
  }
  if (outcome != Outcome::Applied) {
    std::fprintf(stderr, "kwin_control: KWin did not apply the layout\n");
    return 1;
  }
  return 0;
}

// Must precede the input requests. True means that the request was queued; no answer from the
// compositor is awaited.
bool Authenticate(Globals& globals) {
  if (globals.fake_input == nullptr) {
    std::fprintf(stderr, "kwin_control: no org_kde_kwin_fake_input of version 4\n");
    return false;
  }
  org_kde_kwin_fake_input_authenticate(globals.fake_input, "kwin_control", "end-to-end tests");
  return true;
}

}  // namespace

// Binds the globals, runs one command and exits with its status: 1 stands only for a layout that
// was not applied, 2 for wrong usage, a missing interface or output, or no connection.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kwin_control layout|key|click ...\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kwin_control: cannot connect to the compositor\n");
    return 2;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // Returns once the compositor has announced its globals, so Global has already sent its bind
  // requests.
  wl_display_roundtrip(display);
  // The devices' names come in answer to their binding.
  wl_display_roundtrip(display);

  const std::string command = argv[1];
  int status = 2;
  // Six is the program, the command and one group of four; Layout gets the arguments from the
  // first NAME on.
  if (command == "layout" && argc >= 6) {
    status = Layout(display, globals, argc - 2, argv + 2);
  } else if (command == "key" && argc == 3 && Authenticate(globals)) {
    const auto code = uint32_t(std::atoi(argv[2]));
    // State 1 is the press and 0 the release; without the second the key would stay held down.
    org_kde_kwin_fake_input_keyboard_key(globals.fake_input, code, 1);
    org_kde_kwin_fake_input_keyboard_key(globals.fake_input, code, 0);
    status = 0;
  } else if (command == "click" && argc == 4 && Authenticate(globals)) {
    // The motion goes first, since a button request carries no position and acts where the pointer
    // is.
    org_kde_kwin_fake_input_pointer_motion_absolute(globals.fake_input,
                                                    wl_fixed_from_int(std::atoi(argv[2])),
                                                    wl_fixed_from_int(std::atoi(argv[3])));
    org_kde_kwin_fake_input_button(globals.fake_input, BTN_LEFT, 1);
    org_kde_kwin_fake_input_button(globals.fake_input, BTN_LEFT, 0);
    status = 0;
  } else {
    std::fprintf(stderr, "kwin_control: cannot tell what \"%s\" asks\n", command.c_str());
  }
  // Requests wait in the client's buffer, and disconnecting does not flush it. The round trip
  // sends them and returns after the compositor has processed them, so a caller can rely on the
  // input having reached KWin when this program exits.
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return status;
}
