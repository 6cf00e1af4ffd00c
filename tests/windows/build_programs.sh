#!/bin/sh
# Builds the Windows programs the Wine tests run, with the mingw-w64 cross
# compiler, into OUT: win32_backend_test.exe (the Win32 back end and its
# checks) and recorder.exe (a window that logs the presses it gets). Static,
# so that Wine needs no DLL of the compiler's.
#
#   build_programs.sh COMPILER SOURCE_ROOT OUT [WARNING_FLAGS...]
#
# Exits 77 (skipped) when the compiler is missing.
set -eu
compiler=$1 root=$2 out=$3
shift 3
if ! command -v "$compiler" >/dev/null; then
  echo "skipped: $compiler not found; scripts/setup.sh installs g++-mingw-w64-x86-64"
  exit 77
fi
mkdir -p "$out"
flags="-std=c++20 -O1 -Wall -Wextra $* -static"
win32=$root/src/platform/win32
# The two at once: each takes a few seconds.
"$compiler" $flags -I"$root/src" "$root/tests/windows/win32_backend_test.cpp" \
  "$win32/input_win32.cpp" "$win32/input_listener_win32.cpp" "$win32/window_key_win32.cpp" \
  "$win32/instance_lock_win32.cpp" "$win32/global_keys_win32.cpp" \
  "$win32/message_thread.cpp" "$win32/wake_socket.cpp" \
  -luser32 -lws2_32 -o "$out/win32_backend_test.exe" &
backend=$!
status=0
"$compiler" $flags "$root/tests/windows/recorder.cpp" -o "$out/recorder.exe" || status=$?
wait "$backend" || status=$?
exit "$status"
