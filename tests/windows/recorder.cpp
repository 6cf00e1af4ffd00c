// A plain window of the tests' own for Windows programs under test: it covers
// the rectangle it is given and writes one line per button message that
// reaches it, so that a test can tell where and when each press landed.
//
//   recorder.exe X Y WIDTH HEIGHT [FILE]
//
// Lines go to FILE, else to standard output, each flushed as it is written:
//   ready X Y WIDTH HEIGHT                  once the window is shown
//   left|right down|up X Y MS MESSAGE_TIME  per button message
// X Y: the screen point of the message; MS: the performance counter in
// milliseconds (three decimals), taken when the message is read;
// MESSAGE_TIME: the system's own time stamp of the message (GetMessageTime).
// The recorder runs until its window is closed or the process is ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* out = stdout;
LARGE_INTEGER frequency;

void Log(HWND window, const char* button, const char* direction, LPARAM where) {
  POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  ClientToScreen(window, &point);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const double ms = double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
  std::fprintf(out, "%s %s %ld %ld %.3f %ld\n", button, direction, point.x, point.y, ms,
               GetMessageTime());
  std::fflush(out);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      Log(window, "left", "down", lparam);
      return 0;
    case WM_LBUTTONUP:
      Log(window, "left", "up", lparam);
      return 0;
    case WM_RBUTTONDOWN:
      Log(window, "right", "down", lparam);
      return 0;
    case WM_RBUTTONUP:
      Log(window, "right", "up", lparam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: recorder.exe X Y WIDTH HEIGHT [FILE]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  if (argc == 6 && (out = std::fopen(argv[5], "w")) == nullptr) {
    std::fprintf(stderr, "recorder: cannot write %s\n", argv[5]);
    return 2;
  }
  QueryPerformanceFrequency(&frequency);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"clickchain test recorder";
  RegisterClassW(&window_class);
  // A popup has no frame: its client area is the rectangle asked for.
  HWND window =
      CreateWindowExW(0, window_class.lpszClassName, L"recorder", WS_POPUP | WS_VISIBLE, x, y,
                      width, height, nullptr, nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "recorder: no window (system error %lu)\n", GetLastError());
    return 1;
  }
  UpdateWindow(window);
  std::fprintf(out, "ready %d %d %d %d\n", x, y, width, height);
  std::fflush(out);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
