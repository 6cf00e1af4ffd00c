// Not a test: bench/see_through_latency runs it. Times "Transparent windows"
// from another client's XTest click on the check box until all three windows
// show the desktop through their backgrounds (ticked) or show their
// backgrounds again (unticked), polling a few pixels of each window as fast
// as the server answers. Prints one line per switch: "tick N.N ms" or
// "untick N.N ms", and one "shapes" line per switch: per window, the shape
// requests the server handled before the switch showed (and when the last
// was read, ms after the click) and those that came later, before the next
// click. Then the rectangles of each window's shape once ticked, and the
// X server's CPU time per tick and per untick, and how many pixels on the
// screen mix the key colour into a window's own once ticked. Last, with the program
// ticked once more and then closed, the server's time to cut its windows'
// final shapes again on windows of this client's own (shape_replay.h): in
// one request per window and in the program's steps.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "key_colour_mix.h"
#include "shape_replay.h"
#include "shape_watch.h"
#include "x_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::CpuMs;

constexpr uint32_t kDesktop = 0x00C000;
constexpr int kMainLeft = 819, kMainTop = 515;
constexpr int kClicksLeft = 768, kClicksTop = 87;
constexpr int kOptionsLeft = 463, kOptionsTop = 95;

struct Spot {
  int x, y;
};

// Background pixels of each window: the desktop shows there only while the
// option is on.
const Spot kBackgrounds[] = {
    {kMainLeft + 170, kMainTop + 215},     {kMainLeft + 150, kMainTop + 152 + 25},
    {kClicksLeft + 100, kClicksTop + 420}, {kClicksLeft + 188, kClicksTop + 40 + 30},
    {kOptionsLeft + 60, kOptionsTop + 44},
};

std::vector<uint32_t> Look(e2e::XObserver& observer) {
  std::vector<uint32_t> pixels;
  for (const Spot& spot : kBackgrounds) {
    pixels.push_back(observer.TakeScreenshot(spot.x, spot.y, 1, 1).At(0, 0));
  }
  return pixels;
}

// The X server this process started: the child of ours called Xvfb.
pid_t XvfbPid() {
  std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (pid_t pid; children >> pid;) {
    std::ifstream name("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    if (std::getline(name, comm) && comm == "Xvfb") return pid;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
  e2e::XvfbServer server;
  e2e::XObserver observer(server.display());
  observer.SetRootColor(kDesktop);
  observer.WatchMaps();
  // $CLICKCHAIN_BINARY measures another build of the program.
  const char* binary = std::getenv("CLICKCHAIN_BINARY");
  e2e::ChildProcess program = server.Start({binary != nullptr ? binary : CLICKCHAIN_BINARY});
  if (!observer.WaitForMaps(2)) {
    std::fprintf(stderr, "the program's windows never came\n%s", program.Output().c_str());
    return 1;
  }
  observer.Click(kMainLeft + 92, kMainTop + 200);  // "Special options"
  if (!observer.WaitForMaps(3)) return 1;
  std::vector<uint32_t> drawn;
  e2e::WaitUntil([&] {
    drawn = Look(observer);
    for (uint32_t pixel : drawn) {
      if (pixel == kDesktop) return false;
    }
    return true;
  });

  e2e::ShapeWatch shapes(server.display());
  std::map<unsigned long, std::string> names;
  for (const e2e::MappedWindow& map : observer.maps()) {
    shapes.Watch(map.window);
    names[map.window] = map.name;
  }
  // Per window: how many shape requests the server handled, and when the
  // last one was read, in ms after the click.
  const auto describe = [&](const std::vector<e2e::ShapeChange>& changes, Clock::time_point from) {
    std::map<std::string, std::pair<int, double>> per_window;
    for (const e2e::ShapeChange& change : changes) {
      auto& [count, last] = per_window[names[change.window]];
      ++count;
      last = std::chrono::duration<double, std::milli>(change.seen - from).count();
    }
    std::string text;
    for (const auto& [name, figures] : per_window) {
      char entry[128];
      std::snprintf(entry, sizeof entry, " %s %d (last %.1f)", name.c_str(), figures.first,
                    figures.second);
      text += entry;
    }
    return text.empty() ? std::string(" none") : text;
  };

  // Pauses of varying length put the clicks at every phase of the
  // program's timers.
  std::mt19937 random(1);
  std::uniform_int_distribution<int> pause_ms(150, 450);
  const std::vector<uint32_t> desktop(std::size(kBackgrounds), kDesktop);
  const pid_t xvfb = XvfbPid();
  const double program_cpu = CpuMs(program.pid()), xvfb_cpu = xvfb > 0 ? CpuMs(xvfb) : 0;
  Clock::time_point clicked;
  std::string rectangles;
  // The X server's CPU time from each click to the next, per way.
  double server_ms[2] = {0, 0};
  double server_before = xvfb_cpu;
  for (int run = 0; run < 2 * runs; ++run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    if (run > 0) std::printf("; later:%s\n", describe(shapes.Take(), clicked).c_str());
    const bool ticking = run % 2 == 0;
    const std::vector<uint32_t>& wanted = ticking ? desktop : drawn;
    shapes.Take();
    if (run > 0 && xvfb > 0) {
      const double now = CpuMs(xvfb);
      server_ms[(run - 1) % 2] += now - server_before;
      server_before = now;
    }
    clicked = Clock::now();
    observer.Click(kOptionsLeft + 8 + 6, kOptionsTop + 16 + 8);
    // A millisecond between looks: finer than WaitUntil, and still leaves
    // the program the cores.
    while (Look(observer) != wanted) {
      if (Clock::now() - clicked > std::chrono::seconds(5)) {
        std::fprintf(stderr, "%s never showed\n", ticking ? "see-through" : "the backgrounds");
        return 1;
      }
      shapes.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double, std::milli> took = Clock::now() - clicked;
    std::printf("%s %.1f ms\n", ticking ? "tick" : "untick", took.count());
    std::printf("shapes %s %.1f ms:%s", ticking ? "tick" : "untick", took.count(),
                describe(shapes.Take(), clicked).c_str());
    if (run == 0) {
      for (const auto& [window, name] : names) {
        rectangles += "rectangles " + name + " " + std::to_string(shapes.Rectangles(window)) + "\n";
        const std::optional<e2e::WindowGeometry> area = observer.Geometry(window);
        if (!area) continue;
        rectangles += "mixed with the key " + name + " " +
                      std::to_string(e2e::PixelsMixedWithTheKey(
                          observer.TakeScreenshot(area->x, area->y, area->width, area->height))) +
                      "\n";
      }
    }
    std::fflush(stdout);
  }
  std::printf("; later:%s\n", describe(shapes.Take(), clicked).c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (xvfb > 0) server_ms[1] += CpuMs(xvfb) - server_before;
  // The work a switch costs, which the machine's load does not change.
  std::printf("cpu per switch: program %.1f ms, X server %.1f ms\n",
              (CpuMs(program.pid()) - program_cpu) / (2 * runs),
              xvfb > 0 ? (CpuMs(xvfb) - xvfb_cpu) / (2 * runs) : 0.0);
  std::fputs(rectangles.c_str(), stdout);
  std::printf("X server cpu per tick %.1f ms, per untick %.1f ms\n", server_ms[0] / runs,
              server_ms[1] / runs);

  observer.Click(kOptionsLeft + 8 + 6, kOptionsTop + 16 + 8);
  if (!e2e::WaitUntil([&] { return Look(observer) == desktop; })) {
    std::fprintf(stderr, "see-through never showed for the replay\n");
    return 1;
  }
  shapes.Take();
  std::vector<e2e::ShapedWindow> shaped;
  for (const auto& [window, name] : names) {
    const std::optional<e2e::WindowGeometry> geometry = observer.Geometry(window);
    if (!geometry) return 1;
    shaped.push_back({*geometry, shapes.Shape(window)});
  }
  kill(program.pid(), SIGTERM);
  program.WaitExit(std::chrono::seconds(5));
  const e2e::ReplayResult replay = e2e::ReplayCuts(server.display(), xvfb, shaped, 20);
  for (const auto& [way, figures] : {std::pair{"one request per window", replay.one_request},
                                     std::pair{"the program's steps", replay.program_steps}}) {
    std::printf("server cut alone, %s: median %.1f ms, p95 %.1f ms, X server cpu %.1f ms\n", way,
                figures.median_ms, figures.p95_ms, figures.server_cpu_ms);
  }
  return 0;
}
