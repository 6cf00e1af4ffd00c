#include "wine_harness.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Debian's wine64 package puts the loader and the server beside each other,
// off PATH (the wine package's /usr/bin/wine only chooses between them).
constexpr const char* kWine = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver64";

// One prefix for the whole test binary: making one takes Wine some seconds,
// and each session ends all of its processes, so tests share only files.
class Prefix {
 public:
  Prefix() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/clickchain-wine.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a Wine prefix");
    path_ = pattern;
  }
  ~Prefix() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  bool made = false;

 private:
  std::string path_;
};

Prefix& ThePrefix() {
  static Prefix prefix;
  return prefix;
}

}  // namespace

std::string WineSession::Missing() {
  if (access(kWine, X_OK) != 0 || access(kWineServer, X_OK) != 0) {
    return "wine64 is not installed (scripts/setup.sh installs it)";
  }
  return "";
}

WineSession::WineSession(const XvfbServer& server) : server_(server), prefix_(ThePrefix().path()) {
  if (ThePrefix().made) return;
  // The programs' own windows must not share the first seconds with Wine's
  // set-up of the prefix, which maps windows of its own.
  ChildProcess boot({.argv = {kWine, "wineboot", "--init"}, .environment = Environment()});
  const std::optional<int> status = boot.WaitExit(120s);
  ChildProcess wait({.argv = {kWineServer, "-w"}, .environment = Environment()});
  wait.WaitExit(60s);
  if (status != 0) throw std::runtime_error("Wine could not make its prefix:\n" + boot.Output());
  ThePrefix().made = true;
}

WineSession::~WineSession() {
  try {
    ChildProcess({.argv = {kWineServer, "-k"}, .environment = Environment()}).WaitExit(10s);
    ChildProcess({.argv = {kWineServer, "-w"}, .environment = Environment()}).WaitExit(20s);
  } catch (const std::exception&) {
    // A server that is already gone has nothing left to end.
  }
}

std::vector<std::pair<std::string, std::string>> WineSession::Environment() const {
  return {{"DISPLAY", server_.display()},
          {"WINEPREFIX", prefix_},
          {"WINEDEBUG", "-all"},
          // No Mono or Gecko installers: the prefix needs neither.
          {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

ChildProcess WineSession::Start(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& working_directory) const {
  std::vector<std::string> argv = {kWine, program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ChildProcess(
      {.argv = argv, .environment = Environment(), .working_directory = working_directory});
}

WindowsRecorder::WindowsRecorder(const WineSession& wine, const std::string& recorder, int x, int y,
                                 int width, int height)
    : process_(wine.Start(recorder, {std::to_string(x), std::to_string(y), std::to_string(width),
                                     std::to_string(height)})) {}

bool WindowsRecorder::WaitReady() {
  return WaitUntil(
      [&] {
        const std::vector<std::string> lines = Lines();
        return !lines.empty() && lines[0].starts_with("ready ");
      },
      30s);
}

std::vector<WindowsPress> WindowsRecorder::Presses() const {
  std::vector<WindowsPress> presses;
  for (const std::string& line : Lines()) {
    std::istringstream in(line);
    std::string direction;
    WindowsPress press;
    if (in >> press.button >> direction >> press.x >> press.y >> press.ms && direction == "down") {
      presses.push_back(press);
    }
  }
  return presses;
}

bool WindowsRecorder::WaitForPresses(size_t count, Milliseconds timeout) {
  return WaitUntil([&] { return Presses().size() >= count; }, timeout);
}

// Whole lines only: the last one may still be on its way.
std::vector<std::string> WindowsRecorder::Lines() const {
  std::string output = process_.Output();
  const size_t end = output.rfind('\n');
  output.resize(end == std::string::npos ? 0 : end + 1);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace e2e
