// The few declarations of <windows.h> the Win32 colour key uses, for building
// it on the host against recording fakes. Values are the SDK's; the mingw-w64
// build of the same file checks the names against the real header.
#pragma once

#include <cstdint>

#define WINAPI

using BOOL = int;
using BYTE = uint8_t;
using UINT = unsigned;
using LONG = int32_t;
using DWORD = uint32_t;
using COLORREF = DWORD;
using LPCSTR = const char*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
struct HRGN__;
using HRGN = HRGN__*;
struct RECT;
using FARPROC = intptr_t(WINAPI*)();

#define GWL_EXSTYLE (-20)
#define WS_EX_LAYERED 0x00080000
#define LWA_COLORKEY 0x00000001
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_FRAME 0x0400

LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
HMODULE WINAPI LoadLibraryA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
