/*
 * Runs a small Wayland compositor on a background thread and keeps a list of what clients ask of
 * its virtual pointers. The constructor binds the socket, registers the globals and then starts
 * the thread, whose loop feeds client requests to the handler tables below. Tests read copies of
 * the list under a mutex, or wait on a condition variable for it to grow. Changes to the running
 * compositor are queued with Run and executed between two dispatches, because libwayland's server
 * objects are not thread-safe.
 */
#include "wlroots_stand_in.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "virtual_pointer_v1-server.h"
#include "xdg_output_v1-server.h"

namespace wlroots_test {

// How long a wait may take before the test calls it a hang.
constexpr auto kPatience = std::chrono::seconds(10);

struct StandInCompositor::Server {
  // Held by unique_ptr so that its address stays fixed while the vector grows: the global and the
  // bound resources point into it.
  struct Output {
    Server* server;
    StandInOutput place;
    // Null until the constructor registers it, and again after RemoveLastOutput.
    wl_global* global;
  };

  StandInOptions options;
  std::string folder;
  std::string socket_path;
  wl_display* display = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  std::thread thread;
  // Atomic because the destructor sets it without taking the mutex.
  std::atomic<bool> stop{false};
  // Written through Run and read in the button handler, both on that thread, so it needs no lock.
  bool refuse_buttons = false;  // the server thread's

  // Guards requests, times, commands and commands_done.
  mutable std::mutex mutex;
  // Signals both new requests and finished commands, so each waiter checks its own condition.
  mutable std::condition_variable changed;
  std::vector<PointerRequest> requests;
  std::vector<uint32_t> times;
  std::vector<std::function<void()>> commands;
  size_t commands_done = 0;

  // Only timed requests add to times, so the two lists do not share indexes: motion, frame, button
  // gives three requests and two times.
  void Record(std::string name, std::vector<uint32_t> args, uint32_t time = 0, bool timed = false) {
    std::lock_guard lock(mutex);
    requests.push_back({std::move(name), std::move(args)});
    if (timed) times.push_back(time);
    changed.notify_all();
  }

  // Runs command on the server's thread and waits until it has.
  void Run(std::function<void()> command) {
    std::unique_lock lock(mutex);
    commands.push_back(std::move(command));
    // With 2 commands done and this one alone in the queue, the target is 3, which Loop reaches
    // after running it. Calling Run from inside a command would wait on the very thread that has
    // to do the work.
    const size_t target = commands_done + commands.size();
    if (!changed.wait_for(lock, kPatience, [&] { return commands_done >= target; }))
      throw std::runtime_error("stand-in compositor hangs");
  }

  void Loop() {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    while (!stop) {
      // Waits at most 5 ms for client traffic, which also bounds how long an idle loop takes to
      // notice a queued command or stop.
      wl_event_loop_dispatch(loop, 5);
      std::vector<std::function<void()>> pending;
      {
        std::lock_guard lock(mutex);
        // Taking the whole batch out lets the commands run without the mutex, so tests can go on
        // reading and queueing meanwhile.
        pending.swap(commands);
      }
      for (auto& command : pending) command();
      // Events stay buffered until flushed. Doing it before commands_done rises means that a
      // command's events have been handed to the sockets when Run returns.
      wl_display_flush_clients(display);
      if (!pending.empty()) {
        std::lock_guard lock(mutex);
        commands_done += pending.size();
        changed.notify_all();
      }
    }
  }
};

namespace {

using Server = StandInCompositor::Server;

// Valid only for pointer managers and the pointers made from them; outputs and logical outputs
// carry other user data or none.
Server* ServerOf(wl_resource* resource) {
  return static_cast<Server*>(wl_resource_get_user_data(resource));
}

void DestroyResource(wl_client*, wl_resource* resource) {
  wl_resource_destroy(resource);
}

// These handlers run on the server's thread, inside Loop's dispatch. The axis requests are
// recorded by name alone, with neither arguments nor time.
const struct zwlr_virtual_pointer_v1_interface kPointer = {
    .motion =
        [](wl_client*, wl_resource* resource, uint32_t time, wl_fixed_t dx, wl_fixed_t dy) {
          // Fixed-point values keep their raw bits, in units of 1/256: a dx of 1.0 is recorded as
          // 256, and -1.0 as 4294967040.
          ServerOf(resource)->Record(
              "motion", {static_cast<uint32_t>(dx), static_cast<uint32_t>(dy)}, time, true);
        },
    .motion_absolute =
        [](wl_client*, wl_resource* resource, uint32_t time, uint32_t x, uint32_t y,
           uint32_t x_extent, uint32_t y_extent) {
          ServerOf(resource)->Record("motion_absolute", {x, y, x_extent, y_extent}, time, true);
        },
    .button =
        [](wl_client*, wl_resource* resource, uint32_t time, uint32_t button, uint32_t state) {
          Server* server = ServerOf(resource);
          // A refused button is not recorded, so WaitForRequests does not count it. The protocol
          // error is fatal to the client's connection.
          if (server->refuse_buttons) {
            wl_resource_post_error(resource, ZWLR_VIRTUAL_POINTER_V1_ERROR_INVALID_AXIS,
                                   "the stand-in refuses buttons");
            return;
          }
          server->Record("button", {button, state}, time, true);
        },
    .axis = [](wl_client*, wl_resource* resource, uint32_t, uint32_t,
               wl_fixed_t) { ServerOf(resource)->Record("axis", {}); },
    .frame = [](wl_client*, wl_resource* resource) { ServerOf(resource)->Record("frame", {}); },
    .axis_source = [](wl_client*, wl_resource* resource,
                      uint32_t) { ServerOf(resource)->Record("axis_source", {}); },
    .axis_stop = [](wl_client*, wl_resource* resource, uint32_t,
                    uint32_t) { ServerOf(resource)->Record("axis_stop", {}); },
    .axis_discrete = [](wl_client*, wl_resource* resource, uint32_t, uint32_t, wl_fixed_t,
                        int32_t) { ServerOf(resource)->Record("axis_discrete", {}); },
    .destroy =
        [](wl_client*, wl_resource* resource) {
          // Recorded first, while the resource still exists to lead to the server. A client that
          // merely disconnects leaves no such entry.
          ServerOf(resource)->Record("destroy", {});
          wl_resource_destroy(resource);
        },
};

// Hands the manager's server pointer on to the new pointer, so all pointers record into one list.
// The seat and output a client names are ignored, and the creation itself is not recorded.
void CreatePointer(wl_client* client, wl_resource* manager, uint32_t id) {
  wl_resource* pointer = wl_resource_create(client, &zwlr_virtual_pointer_v1_interface,
                                            wl_resource_get_version(manager), id);
  wl_resource_set_implementation(pointer, &kPointer, ServerOf(manager), nullptr);
}

const struct zwlr_virtual_pointer_manager_v1_interface kPointerManager = {
    .create_virtual_pointer = [](wl_client* client, wl_resource* manager, wl_resource*,
                                 uint32_t id) { CreatePointer(client, manager, id); },
    .destroy = DestroyResource,
    .create_virtual_pointer_with_output = [](wl_client* client, wl_resource* manager, wl_resource*,
                                             wl_resource*,
                                             uint32_t id) { CreatePointer(client, manager, id); },
};

const struct zxdg_output_v1_interface kLogicalOutput = {.destroy = DestroyResource};

const struct zxdg_output_manager_v1_interface kLogicalOutputManager = {
    .destroy = DestroyResource,
    .get_xdg_output =
        [](wl_client* client, wl_resource* manager, uint32_t id, wl_resource* output) {
          wl_resource* logical = wl_resource_create(client, &zxdg_output_v1_interface,
                                                    wl_resource_get_version(manager), id);
          wl_resource_set_implementation(logical, &kLogicalOutput, nullptr, nullptr);
          // This is the place that BindOutput attached to the wl_output resource.
          const auto* place = static_cast<const StandInOutput*>(wl_resource_get_user_data(output));
          // An output already taken away answers nothing.
          if (place == nullptr) return;
          zxdg_output_v1_send_logical_position(logical, place->x, place->y);
          zxdg_output_v1_send_logical_size(logical, place->width, place->height);
          // Marks position and size as one complete update for the client to apply together.
          zxdg_output_v1_send_done(logical);
        },
};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  // The client sends the seat nothing; it only names it.
  wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
}

void BindPointerManager(wl_client* client, void* data, uint32_t version, uint32_t id) {
  wl_resource* manager = wl_resource_create(client, &zwlr_virtual_pointer_manager_v1_interface,
                                            static_cast<int>(version), id);
  wl_resource_set_implementation(manager, &kPointerManager, data, nullptr);
}

void BindLogicalOutputManager(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* manager =
      wl_resource_create(client, &zxdg_output_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(manager, &kLogicalOutputManager, nullptr, nullptr);
}

void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  // The data pointer is the Output given to wl_global_create, so each global reports its own size.
  auto* output = static_cast<Server::Output*>(data);
  wl_resource* resource =
      wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
  // Version 2 has no requests.
  wl_resource_set_implementation(resource, nullptr, &output->place, nullptr);
  // The physical size, as wl_output alone would tell it; the logical place
  // comes through the logical output protocol.
  wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "stand-in",
                          "output", WL_OUTPUT_TRANSFORM_NORMAL);
  // The refresh rate is in mHz, so 60000 is 60 Hz.
  wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, output->place.width, output->place.height,
                      60000);
  wl_output_send_done(resource);
}

}  // namespace

StandInCompositor::StandInCompositor(StandInOptions options) : server_(std::make_unique<Server>()) {
  Server& server = *server_;
  server.options = std::move(options);
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/clickchain-wayland-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
  server.folder = folder;
  server.socket_path = server.folder + "/wayland-stand-in";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte less than the zeroed field holds keeps the path null-terminated.
  std::strncpy(address.sun_path, server.socket_path.c_str(), sizeof address.sun_path - 1);
  // Listening before the constructor returns lets a client connect at once; the connection waits
  // in the backlog until the loop accepts it.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    throw std::runtime_error("stand-in compositor cannot listen");
  }
  // The client's failures are what the tests look at; the stand-in's own
  // report of them would only mix into the captured standard error.
  wl_log_set_handler_server([](const char*, va_list) {});
  server.display = wl_display_create();
  // The display takes over the descriptor and closes it when destroyed.
  wl_display_add_socket_fd(server.display, listener);
  wl_global_create(server.display, &wl_seat_interface, 1, &server, BindSeat);
  if (server.options.offers_virtual_pointer) {
    wl_global_create(server.display, &zwlr_virtual_pointer_manager_v1_interface, 2, &server,
                     BindPointerManager);
  }
  wl_global_create(server.display, &zxdg_output_manager_v1_interface, 2, &server,
                   BindLogicalOutputManager);
  for (const StandInOutput& place : server.options.outputs) {
    auto output = std::make_unique<Server::Output>(Server::Output{&server, place, nullptr});
    output->global =
        wl_global_create(server.display, &wl_output_interface, 2, output.get(), BindOutput);
    server.outputs.push_back(std::move(output));
  }
  // Started last, since Loop uses the display at once and from here on the display belongs to that
  // thread.
  server.thread = std::thread([&server] { server.Loop(); });
}

StandInCompositor::~StandInCompositor() {
  server_->stop = true;
  // Once the thread has ended, the display can be torn down from here. Clients go first because
  // wl_display_destroy does not destroy them.
  server_->thread.join();
  wl_display_destroy_clients(server_->display);
  wl_display_destroy(server_->display);
  std::filesystem::remove_all(server_->folder);
}

// Needs no lock: the string is set before the thread starts and does not change afterwards.
const std::string& StandInCompositor::socket_path() const {
  return server_->socket_path;
}

const std::string& StandInCompositor::folder() const {
  return server_->folder;
}

// Returns a copy, since the server's thread may append to the list as soon as the lock is
// released.
std::vector<PointerRequest> StandInCompositor::requests() const {
  std::lock_guard lock(server_->mutex);
  return server_->requests;
}

std::vector<uint32_t> StandInCompositor::times() const {
  std::lock_guard lock(server_->mutex);
  return server_->times;
}

// The count is the total since construction, not the number of new requests: after 3 recorded
// requests, waiting for 2 more means passing 5. Returns false if the time runs out.
bool StandInCompositor::WaitForRequests(size_t count) const {
  std::unique_lock lock(server_->mutex);
  return server_->changed.wait_for(lock, kPatience,
                                   [&] { return server_->requests.size() >= count; });
}

// The listening socket and the recorded requests stay, so a client can connect again and adds to
// the same list.
void StandInCompositor::DropClients() {
  Server& server = *server_;
  server.Run([&server] { wl_display_destroy_clients(server.display); });
}

// The flag is never cleared, so every button request after this call is refused, from any client.
void StandInCompositor::RefuseButtons() {
  Server& server = *server_;
  server.Run([&server] { server.refuse_buttons = true; });
}

// Needs at least one output whose global still exists. The entry stays in the vector, so back()
// names the same output on each call.
void StandInCompositor::RemoveLastOutput() {
  Server& server = *server_;
  server.Run([&server] {
    // Kept alive: a client may still bind the global it was told of.
    wl_global_destroy(server.outputs.back()->global);
    server.outputs.back()->global = nullptr;
  });
}

}  // namespace wlroots_test
