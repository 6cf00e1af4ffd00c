// The Win32 colour key's system calls, built on the host against fakes of
// them: which styles, attributes and redraws a window gets for each flag and
// key, with SetLayeredWindowAttributes present or, when the environment sets
// FAKE_USER32_WITHOUT_LAYERED, missing. The lookup happens once per process,
// so each case needs its own run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window_key.h"

namespace {

// Shared by the fakes and the checks: calls keeps the order of the style, attribute and redraw
// calls, and ex_style stands for the window's extended style, so a written value is what the next
// read returns.
struct FakeUser32 {
  std::vector<std::string> calls;
  LONG ex_style = 0;
  // Both lookup counts run on across the cases, as Check clears only calls and ex_style.
  int module_lookups = 0;
  int function_lookups = 0;
};
FakeUser32 fake;

HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{0x1234});
// Where the fake user32 would be loaded.
HMODULE const kUser32 = reinterpret_cast<HMODULE>(uintptr_t{0x7000});

// Only the exact value 1 removes the function; unset, empty or 0 leaves it present.
bool WithoutLayeredAttributes() {
  const char* value = std::getenv("FAKE_USER32_WITHOUT_LAYERED");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The # flag adds the 0x prefix, except for zero, which prints as a bare 0; the expected strings
// must follow this form.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%#x", value);
  return text;
}

BOOL WINAPI FakeSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
  EXPECT_EQ(window, kWindow);
  // to_string takes the byte as an int, so an alpha of 255 is recorded as 255 and not as a
  // character.
  fake.calls.push_back("SetLayeredWindowAttributes " + Hex(key) + " " + std::to_string(alpha) +
                       " " + Hex(flags));
  return 1;
}

}  // namespace

LONG WINAPI GetWindowLongA(HWND window, int index) {
  EXPECT_EQ(window, kWindow);
  EXPECT_EQ(index, GWL_EXSTYLE);
  return fake.ex_style;
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  EXPECT_EQ(window, kWindow);
  EXPECT_EQ(index, GWL_EXSTYLE);
  fake.calls.push_back("SetWindowLongA " + Hex(uint32_t(value)));
  // Hands back the style from before the write, as the system call does.
  const LONG before = fake.ex_style;
  fake.ex_style = value;
  return before;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags) {
  EXPECT_EQ(window, kWindow);
  EXPECT_EQ(update, nullptr);
  EXPECT_EQ(region, nullptr);
  fake.calls.push_back("RedrawWindow " + Hex(flags));
  return 1;
}

// Without the function, user32 is not found loaded either, so that the
// LoadLibraryA fallback is taken too.
HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  EXPECT_STREQ(name, "User32.dll");
  ++fake.module_lookups;
  return WithoutLayeredAttributes() ? nullptr : kUser32;
}

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  EXPECT_STREQ(name, "User32.dll");
  ++fake.module_lookups;
  return kUser32;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  EXPECT_EQ(module, kUser32);
  EXPECT_STREQ(name, "SetLayeredWindowAttributes");
  ++fake.function_lookups;
  if (WithoutLayeredAttributes()) return nullptr;
  // The pointer's type is erased only for the return; the caller must cast it back to the real
  // signature before calling.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeSetLayeredWindowAttributes));
}

namespace {

constexpr LONG kWindowEdge = 0x00000100;
constexpr LONG kLayered = 0x00080000;

struct Case {
  const char* what;
  LONG style_before;
  bool on;
  uint32_t key;
  std::vector<std::string> calls;
  LONG style_after;
};

// Each case sets its own starting style, so the order of the cases does not matter to the calls
// expected.
void Check(const Case& c) {
  fake.calls.clear();
  fake.ex_style = c.style_before;
  // Success is expected in every case, even where the key cannot be set and nothing is called.
  EXPECT_TRUE(platform::SetWindowColourKey(platform::NativeWindow(kWindow), c.on, c.key)) << c.what;
  EXPECT_EQ(fake.calls, c.calls) << c.what;
  EXPECT_EQ(fake.ex_style, c.style_after) << c.what;
}

TEST(Win32WindowKey, LayersAndKeysOnlyWithTheCallAtHandAndAlwaysUnlayersAndRedraws) {
  // Unlayering is expected to write the style and redraw even when the layered bit was already
  // clear. 0x485 is RDW_FRAME 0x400, RDW_ALLCHILDREN 0x80, RDW_ERASE 0x4 and RDW_INVALIDATE 0x1.
  const std::vector<std::string> unlayer = {"SetWindowLongA 0x100", "RedrawWindow 0x485"};
  std::vector<Case> cases;
  if (WithoutLayeredAttributes()) {
    cases = {
        {"on: a layered window with no attributes would not be drawn",
         kWindowEdge,
         true,
         0x80,
         {},
         kWindowEdge},
        {"off, never layered", kWindowEdge, false, 0x80, unlayer, kWindowEdge},
    };
  } else {
    // A window not yet layered first gets its style written, 0x100 | 0x80000 = 0x80100, and then
    // its key; one already layered gets the key alone. The trailing 0x1 is LWA_COLORKEY.
    cases = {
        {"on, maroon",
         kWindowEdge,
         true,
         0x00000080,
         {"SetWindowLongA 0x80100", "SetLayeredWindowAttributes 0x80 255 0x1"},
         kWindowEdge | kLayered},
        {"on, already layered, bytes kept in place",
         kWindowEdge | kLayered,
         true,
         0x00ff8040,
         {"SetLayeredWindowAttributes 0xff8040 255 0x1"},
         kWindowEdge | kLayered},
        {"on, a system colour is not translated",
         kWindowEdge,
         true,
         0xff00000f,
         {"SetWindowLongA 0x80100", "SetLayeredWindowAttributes 0xff00000f 255 0x1"},
         kWindowEdge | kLayered},
        {"off, layered", kWindowEdge | kLayered, false, 0x80, unlayer, kWindowEdge},
        {"off, never layered", kWindowEdge, false, 0x80, unlayer, kWindowEdge},
    };
  }
  for (const Case& c : cases) Check(c);
  // One lookup must serve all the cases, also when it found nothing. The module takes two calls
  // then, as GetModuleHandleA gives null and LoadLibraryA follows.
  EXPECT_EQ(fake.function_lookups, 1);
  EXPECT_EQ(fake.module_lookups, WithoutLayeredAttributes() ? 2 : 1);
}

}  // namespace
