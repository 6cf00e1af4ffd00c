#!/usr/bin/env bash
# Builds the program alone, without the tests, and starts it on the current X
# display, or on a private Xvfb when there is none (a server, a container, an
# SSH session without -X).
# Arguments go to the program; its exit status is this script's.
#
# Test seam: CLICKCHAIN_RUN_BINARY=/path/to/program skips the build and runs
# that program instead (e.g. xdpyinfo), to try the display handling alone.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [[ -n ${CLICKCHAIN_RUN_BINARY:-} ]]; then
  scripts/setup.sh
  binary=$CLICKCHAIN_RUN_BINARY
else
  scripts/build.sh --target clickchain
  binary=build/clickchain
  [[ -n ${CLICKCHAIN_SANITIZE:-} ]] && binary=build-asan/clickchain
fi

# timeout: a DISPLAY naming an unreachable TCP host would otherwise hang.
display_works() {
  [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1
}

if display_works; then
  if [[ ${XDG_SESSION_TYPE:-} == wayland ]]; then
    echo "run.sh: Wayland session: clicks reach X11 (XWayland) windows only;" \
      "log in to an X11 session to click anywhere on the desktop." >&2
  fi
  exec "$binary" "$@"
fi

reason="DISPLAY is unset"
[[ -n ${DISPLAY:-} ]] && reason="DISPLAY=$DISPLAY cannot be reached"

work=$(mktemp -d "${TMPDIR:-/tmp}/clickchain-run.XXXXXX")
xvfb_pid=
# shellcheck disable=SC2317  # only called from the EXIT trap
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3 once it
# accepts connections; reading that through a FIFO both waits for readiness
# and sees EOF at once if Xvfb dies first (a fixed :99 could be taken).
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
  3>"$work/displayfd" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=
read -r -t 30 display_number <"$work/displayfd" || true
if [[ ! $display_number =~ ^[0-9]+$ ]]; then
  echo "run.sh: no X display ($reason) and Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

cat >&2 <<MSG
run.sh: no X display found ($reason).
run.sh: clickchain runs on the virtual display :$display_number (1280x1024), and its clicks land there.
run.sh: to look at it:  import -display :$display_number -window root shot.png   (import is in imagemagick)
MSG
if command -v x11vnc >/dev/null; then
  echo "run.sh: or watch it live:  x11vnc -display :$display_number -localhost -nopw" >&2
fi

# Run in the background so a signal to this script reaches the program
# (a background job ignores SIGINT) and Xvfb still goes away afterwards.
env -u WAYLAND_DISPLAY DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb \
  "$binary" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null || true' INT TERM HUP
# A trapped signal ends `wait` early while the program is still exiting.
while :; do
  status=0
  wait "$child" || status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
