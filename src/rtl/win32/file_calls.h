// The Win32 calls behind the text files on Windows, so that tests can make
// one of them fail where no real file system would fail on demand.
#pragma once

// mingw-w64's libstdc++ may have defined these already (see
// platform/win32/windows_api.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace rtl {

struct FileCalls {
  BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED);
  BOOL(WINAPI* write_file)(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED);
  BOOL(WINAPI* flush_file_buffers)(HANDLE file);
  BOOL(WINAPI* close_handle)(HANDLE file);
  BOOL(WINAPI* replace_file)
  (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID, LPVOID);
  BOOL(WINAPI* move_file)(LPCWSTR from, LPCWSTR to, DWORD flags);
  BOOL(WINAPI* set_file_information)
  (HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size);
  BOOL(WINAPI* set_end_of_file)(HANDLE file);

  static FileCalls& Current();
  static FileCalls System();
};

}  // namespace rtl
