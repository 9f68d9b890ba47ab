#!/usr/bin/env bash
# What the universe page costs shown, with its window minimised and behind
# another page: runs bench_UniverseIdleBench under Xvfb with openbox on a free
# display (a window manager is needed to minimise). Seconds per case as the
# first argument (default 20). UNIVERSE_SCALE (default 1) runs it at that
# scale factor, on a screen of UNIVERSE_SCREEN (default 1280x900 at scale 1,
# 2880x1800 otherwise).
set -uo pipefail
cd "$(dirname "$0")/.."
bench=${UNIVERSE_IDLE_BENCH:-./build/bench/bench_UniverseIdleBench}
seconds=${1:-20}
scale=${UNIVERSE_SCALE:-1}
if [ "$scale" = 1 ]; then screen=${UNIVERSE_SCREEN:-1280x900}; else screen=${UNIVERSE_SCREEN:-2880x1800}; fi
# A missing bench measures nothing, so it must not read as a pass.
[ -x "$bench" ] || { echo "no bench at $bench (build it first: cmake --build build --target $(basename "$bench"))"; exit 1; }

. bench/xvfb-session.sh
xvfb_session "$screen"

DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" UNIVERSE_IDLE_SECONDS="$seconds" "$bench"
status=$?
echo "scale $scale, screen $screen, load $(cut -d' ' -f1-3 /proc/loadavg)"
[ $status -eq 0 ] || echo "the bench failed (exit $status)"
exit $status
