#!/bin/sh
# Runs a Windows program under Wine on an X server of its own, so that nothing
# reaches the developer's desktop, and ends whatever Wine started with it.
#
#   wine_session.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# PREFIX: a Wine prefix for this caller alone (Wine's window and lock names
# are shared by every program of one prefix); made on first use, in about
# ten seconds, and kept. Exits with the program's status, or 77 (skipped)
# when wine64 or Xvfb is missing.
set -eu
wine=${CLICKCHAIN_WINE:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "skipped: $wine not found; scripts/setup.sh installs wine64"
  exit 77
fi
if ! command -v Xvfb >/dev/null; then
  echo "skipped: Xvfb not found; scripts/setup.sh installs xvfb"
  exit 77
fi
prefix=$1
shift
mkdir -p "$prefix"
# Wine takes a prefix only as an absolute path.
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEDEBUG=-all
# A new prefix would otherwise offer to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-session.XXXXXX")
xvfb=
finish() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
tries=0
until grep -q '^[0-9]' "$work/display" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "wine_session.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

status=0
"$wine" "$@" || status=$?
exit "$status"
