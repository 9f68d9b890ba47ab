#!/usr/bin/env bash
# What the universe page costs shown, with its window minimised and behind
# another page: runs bench_UniverseIdleBench under Xvfb with openbox on a free
# display (a window manager is needed to minimise). Seconds per case as the
# first argument (default 20).
set -uo pipefail
cd "$(dirname "$0")/.."
bench=${UNIVERSE_IDLE_BENCH:-./build/bench/bench_UniverseIdleBench}
seconds=${1:-20}

display=""
for n in $(seq 90 189); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
home=$(mktemp -d)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" UNIVERSE_IDLE_SECONDS="$seconds" "$bench"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
