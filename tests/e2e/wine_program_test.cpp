// clickchain.exe under Wine on a private Xvfb, driven and watched from X
// as the Linux program is: its windows at their designed places, a run's
// moves and presses reaching a Windows program of the test's own, and Load
// and Save reading and writing the bytes the Linux program does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen_layout.h"
#include "wine_harness.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::layout;

// The step file of the design defaults: each step's seconds, X, Y and button
// code on lines of their own, CR LF, Windows-1250.
std::string DefaultFile() {
  std::string file;
  for (int n = 0; n < 40; ++n) file += "0\r\n0\r\n0\r\n1\r\n";
  return file;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = e2e::WineSession::Missing(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    if (!std::filesystem::exists(CLICKCHAIN_WINDOWS_PROGRAM)) {
      GTEST_SKIP() << "clickchain.exe is not built here: scripts/windows.sh builds it once the "
                      "static Qt for Windows is in the cache (scripts/windows/build_qt.sh)";
    }
    if (!std::filesystem::exists(WIN32_RECORDER)) {
      GTEST_SKIP() << "the Windows recorder is not built here: the test win32_backend_under_wine "
                      "builds it with the mingw-w64 cross compiler";
    }
    server.emplace();
    wine.emplace(*server);
    observer.emplace(server->display());
    directory = std::filesystem::temp_directory_path() /
                ("clickchain-wine-test-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    program.reset();
    recorder.reset();
    wine.reset();
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
  }

  // Starts clickchain.exe and finds its two windows; their client areas'
  // offset from the design places is Windows' own title bar and border,
  // since a form's place is that of its frame.
  void StartProgram() {
    program.emplace(wine->Start(CLICKCHAIN_WINDOWS_PROGRAM, {}, directory.string()));
    clicks = observer->WaitForWindow("Clicks", 30s);
    main = observer->WaitForWindow("Main Menu", 30s);
    ASSERT_TRUE(clicks && main) << program->Output();
    const auto main_place = observer->Geometry(*main);
    ASSERT_TRUE(main_place);
    offset = {main_place->x - kMainLeft, main_place->y - kMainTop};
  }
  // A point of the design, in one of the program's windows, on the screen.
  e2e::layout::Point OnScreen(Point design) const {
    return {design.x + offset.x, design.y + offset.y};
  }
  void Click(Point design) {
    const Point p = OnScreen(design);
    observer->Click(p.x, p.y);
  }
  void Type(Point design, const std::string& text) {
    const Point p = OnScreen(design);
    observer->ReplaceText(p.x, p.y, text);
  }

  std::optional<e2e::XvfbServer> server;
  std::optional<e2e::WineSession> wine;
  std::optional<e2e::XObserver> observer;
  std::optional<e2e::WindowsRecorder> recorder;
  std::optional<e2e::ChildProcess> program;
  std::filesystem::path directory;
  std::optional<e2e::XWindow> clicks, main;
  Point offset{};
};

// The main window's file name, its Load and Save buttons and the box that
// unlocks Save.
constexpr Point kFileName{kMainLeft + 104, kMainTop + 66};
constexpr Point kLoad{kMainLeft + 44, kMainTop + 88};
constexpr Point kSave{kMainLeft + 124, kMainTop + 88};
constexpr Point kSaveUnlock{kMainLeft + 168, kMainTop + 88};

TEST_F(WineProgramTest, TheWindowsLieAtTheirDesignedPlacesAndSizes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto clicks_place = observer->Geometry(*clicks);
  const auto main_place = observer->Geometry(*main);
  ASSERT_TRUE(clicks_place && main_place);
  // Under its title bar: the frame's corner is the design's.
  EXPECT_GE(offset.x, 0);
  EXPECT_LE(offset.x, 12);
  EXPECT_GT(offset.y, 0);
  EXPECT_LE(offset.y, 40);
  EXPECT_EQ((std::pair{clicks_place->x - offset.x, clicks_place->y - offset.y}),
            (std::pair{kClicksLeft, kClicksTop}));
  EXPECT_EQ((std::pair{main_place->width, main_place->height}), (std::pair{185, 224}));
  EXPECT_EQ((std::pair{clicks_place->width, clicks_place->height}), (std::pair{256, 452}));

  Click({kSpecialOptionsX, kSpecialOptionsY});
  const auto options = observer->WaitForWindow("Special Options", 10s);
  ASSERT_TRUE(options) << program->Output();
  const auto options_place = observer->Geometry(*options);
  ASSERT_TRUE(options_place);
  EXPECT_EQ((std::pair{options_place->x - offset.x, options_place->y - offset.y}),
            (std::pair{kOptionsLeft, kOptionsTop}));
}

TEST_F(WineProgramTest, ARunsPressesReachAWindowsProgramAtTheirPointsUntilStop) {
  // Left of the program's windows, so none of them covers it.
  recorder.emplace(*wine, WIN32_RECORDER, 0, 0, 700, 1000);
  ASSERT_TRUE(recorder->WaitReady()) << recorder->Output();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Type(SecondsField(1), "1");
  Type(XField(1), "150");
  Type(YField(1), "200");
  Type(SecondsField(2), "1");
  Type(XField(2), "450");
  Type(YField(2), "600");
  Click(RightChoice(2));
  Type({kDelayX, kDelayY}, "50");
  Click({kStartX, kStartY});

  ASSERT_TRUE(recorder->WaitForPresses(3, 20s)) << recorder->Output() << program->Output();
  const std::vector<e2e::WindowsPress> presses = recorder->Presses();
  EXPECT_EQ(presses[0].button, "left");
  EXPECT_EQ((std::pair{presses[0].x, presses[0].y}), (std::pair{150, 200}));
  EXPECT_EQ(presses[1].button, "right");
  EXPECT_EQ((std::pair{presses[1].x, presses[1].y}), (std::pair{450, 600}));
  EXPECT_EQ(presses[2].button, "left");
  EXPECT_EQ((std::pair{presses[2].x, presses[2].y}), (std::pair{150, 200}));

  const size_t at_stop = recorder->Presses().size();
  Click({kStopX, kStopY});
  // A press already on its way when Stop was clicked may still land; a run
  // going on would press about once a second.
  std::this_thread::sleep_for(3s);
  EXPECT_LE(recorder->Presses().size(), at_stop + 1) << recorder->Output();
}

TEST_F(WineProgramTest, SaveWritesTheLinuxBytesAndLoadReadsThemBack) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::filesystem::path file = directory / "data.txt";
  // Save is enabled by a timer of the program's after the box is ticked, so
  // it is clicked until it saves (a save unticks the box again), a click at
  // a time: Windows sends a timer's message only once no input waits.
  Click(kSaveUnlock);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        Click(kSave);
        return e2e::WaitUntil([&] { return ReadFile(file) == DefaultFile(); }, 300ms);
      },
      10s))
      << ReadFile(file).size() << " bytes\n"
      << program->Output();

  // Czech in Windows-1250 and a right button, as a Linux Save writes them:
  // Load puts them in the steps, and Save writes the same bytes back.
  std::string czech = DefaultFile();
  czech.replace(0, 12, "P\xf8\xedli\x9a\r\n12\r\n34\r\n2\r\n");
  { std::ofstream(file, std::ios::binary) << czech; }
  Click(kLoad);
  // Saved under another name, read only once the program has loaded.
  Type(kFileName, "copy");
  Click(kSaveUnlock);
  const std::filesystem::path copy = directory / "copy.txt";
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        Click(kSave);
        return e2e::WaitUntil([&] { return ReadFile(copy) == czech; }, 300ms);
      },
      10s))
      << ReadFile(copy).substr(0, 40) << "\n"
      << program->Output();
}

}  // namespace
