#!/usr/bin/env bash
# What the inspirations page costs while nothing moves: runs
# bench_InspirationsIdleBench in a real X window under Xvfb, the way
# universe-idle-cpu.sh runs its own bench. Seconds per case as the first
# argument (default 10).
cd "$(dirname "$0")/.."
UNIVERSE_IDLE_BENCH=${INSPIRATIONS_IDLE_BENCH:-./build/bench/bench_InspirationsIdleBench} \
    exec bench/universe-idle-cpu.sh "${1:-10}"
