#!/usr/bin/env bash
# What the universe page costs shown, with its window minimised and behind
# another page: runs bench_UniverseIdleBench under Xvfb with openbox on a free
# display (a window manager is needed to minimise). Seconds per case as the
# first argument (default 20).
set -uo pipefail
cd "$(dirname "$0")/.."
bench=${UNIVERSE_IDLE_BENCH:-./build/bench/bench_UniverseIdleBench}
seconds=${1:-20}

. bench/xvfb-session.sh
xvfb_session 1280x900

DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" UNIVERSE_IDLE_SECONDS="$seconds" "$bench"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
