// <windows.h> as the Win32 back end includes it. Include it after the
// platform headers: it defines MOUSEEVENTF_* as macros (same values), which
// would rewrite the constant declarations in input.h. The guards are there
// because mingw-w64's libstdc++ (os_defines.h, reached through <cstdint>)
// already defines NOMINMAX, and a second define is a redefinition warning.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
