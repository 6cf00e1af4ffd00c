# Shared by the bench scripts (sourced, not run): the program, the map
# timer, and a private Xvfb that the caller's EXIT trap tears down.
# shellcheck shell=bash

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_BUILD=${BENCH_BUILD:-$BENCH_ROOT/build-bench}

# Builds build-bench/clickchain when it is missing, unless $CLICKCHAIN_BINARY
# names a binary to measure instead. Sets CLICKCHAIN.
bench_program() {
  if [[ -n ${CLICKCHAIN_BINARY:-} ]]; then
    CLICKCHAIN=$CLICKCHAIN_BINARY
  else
    CLICKCHAIN=$BENCH_BUILD/clickchain
    if [[ ! -x $CLICKCHAIN ]]; then
      echo "building $CLICKCHAIN ..." >&2
      cmake -S "$BENCH_ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCLICKCHAIN_TESTS=OFF >/dev/null
      cmake --build "$BENCH_BUILD" -j2 --target clickchain >/dev/null
    fi
  fi
  if [[ ! -x $CLICKCHAIN ]]; then
    echo "no program at $CLICKCHAIN" >&2
    exit 1
  fi
}

# Compiles the map timer when its source is newer. Sets MAPWAIT.
bench_mapwait() {
  MAPWAIT=$BENCH_BUILD/bench-tools/mapwait
  if [[ ! -x $MAPWAIT || $BENCH_ROOT/bench/mapwait.c -nt $MAPWAIT ]]; then
    mkdir -p "$(dirname "$MAPWAIT")"
    cc -std=c11 -O2 -Wall -Wextra -Werror -o "$MAPWAIT" "$BENCH_ROOT/bench/mapwait.c" -lX11
  fi
}

# A scratch directory removed by bench_cleanup. Sets BENCH_TMP.
bench_tmp() {
  BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/clickchain-bench.XXXXXX")
}

XVFB_PID=

# Starts Xvfb on a display it picks itself and exports DISPLAY once the
# server accepts clients; the screen is 1280x1024x24 unless named
# (WIDTHxHEIGHTxDEPTH). Sets XVFB_PID.
bench_xvfb() {
  local screen=${1:-1280x1024x24}
  local display_file=$BENCH_TMP/display.$RANDOM
  : >"$display_file"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" \
    3>"$display_file" 2>"$BENCH_TMP/xvfb.log" &
  XVFB_PID=$!
  local i
  for ((i = 0; i < 500; ++i)); do
    if [[ $(wc -l <"$display_file") -ge 1 ]]; then
      DISPLAY=:$(head -n1 "$display_file")
      export DISPLAY
      return 0
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      break
    fi
    sleep 0.01
  done
  echo "Xvfb did not come up:" >&2
  cat "$BENCH_TMP/xvfb.log" >&2
  exit 1
}

bench_stop_xvfb() {
  if [[ -n $XVFB_PID ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

bench_cleanup() {
  bench_stop_xvfb
  if [[ -n ${BENCH_TMP:-} ]]; then
    rm -rf "$BENCH_TMP"
  fi
}

# Qt warns on every start without it (the benches run as root here).
bench_runtime_dir() {
  export XDG_RUNTIME_DIR=$BENCH_TMP/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

# Field 14 (utime) + 15 (stime) of /proc/PID/stat in clock ticks; the name
# in field 2 may hold spaces, so count from after its closing parenthesis.
bench_cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  local -a fields
  read -ra fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# "RUN_NS SWITCHES" summed over every thread of process PID: the time it
# ran from schedstat in ns (finer than the clock ticks of stat) and its
# voluntary and involuntary context switches, each one a wake-up of one
# of its threads (Qt's event reader and D-Bus threads as well as the main
# thread).
bench_task_counters() {
  local task run=0 switches=0 line
  local -a stat
  for task in /proc/"$1"/task/*; do
    read -ra stat <"$task/schedstat" || continue
    run=$((run + stat[0]))
    while read -r line; do
      case $line in
        voluntary_ctxt_switches:* | nonvoluntary_ctxt_switches:*)
          switches=$((switches + ${line##*:}))
          ;;
      esac
    done <"$task/status"
  done
  echo "$run $switches"
}

# A /proc/PID/status value in kB (VmRSS, VmHWM).
bench_status_kb() {
  awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"
}

bench_machine() {
  local qt
  qt=$(dpkg-query -W -f '${Version}' libqt6core6 2>/dev/null || echo unknown)
  echo "machine: $(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), Qt $qt," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
}
