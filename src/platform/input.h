// The desktop's pointer and button services: read and move the pointer, press
// and release buttons. Each back end (X11, Win32, recording) implements exactly
// this interface in one file; nothing else in the program talks to the desktop.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Button event flags of mouse_event; any other bit is ignored.
constexpr uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
constexpr uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;

// Connects to the desktop and checks that synthetic input is available.
// Returns false and a sentence for the user in *error when it is not.
// The other calls may be made without it: they connect on first use and do
// nothing (GetCursorPos: return false) when no connection can be had.
bool OpenInput(std::string* error);

// Pointer position in screen pixels; false (and *point untouched) on failure.
bool GetCursorPos(TPoint* point);

// Moves the pointer to the screen pixel (x, y), clamped to the screen.
bool SetCursorPos(int32_t x, int32_t y);

// Presses/releases buttons at the pointer's current position, one event per
// flag bit in the order left down, left up, right down, right up. dx, dy,
// data and extra_info are accepted for the caller's sake and not used: no
// move or absolute flag exists in this interface.
void mouse_event(uint32_t flags, uint32_t dx, uint32_t dy, uint32_t data, uintptr_t extra_info);

}  // namespace platform
