#!/usr/bin/env bash
# Sound output and capture against a sound server that comes and goes: runs
# bench_AudioRestartBench in batches under Xvfb with openbox, picom and
# trayer, while a private PulseAudio server is killed, left missing for a
# while, restarted, and given new sinks and sources in between. Counts the
# batches that died (an abort in the sound stack ends the process) and the
# cycles run; fails when any died or hung.
#   bench/audio-restart.sh [cycles] [cycles per batch]     default 2000 in batches of 100
# BENCH=<driver> runs another build's driver in the same conditions.
set -uo pipefail
cd "$(dirname "$0")/.."
driver=${BENCH:-./build/bench/bench_AudioRestartBench}
total=${1:-2000}
per_batch=${2:-100}
[ -x "$driver" ] || { echo "no driver at $driver"; exit 1; }

. bench/xvfb-session.sh
xvfb_session 1280x800 picom trayer pulse
# The session's server was started last; from here on it is ours to kill.
echo "${pids[-1]}" > "$home/server.pid"
export XDG_RUNTIME_DIR="$home" HOME="$home"

start_server() {
    # In a subshell, so that the shell does not report each kill of it.
    (pulseaudio -n --daemonize=no --exit-idle-time=-1 --load="module-null-sink sink_name=speakers" \
        --load=module-native-protocol-unix --log-level=error >/dev/null 2>&1 &
     echo $! > "$home/server.pid")
    for _ in $(seq 30); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
}

# Every few seconds one of: leave the server be, kill it and start it again
# at once or after a pause, add a sink (its monitor a new source) or a
# virtual source and make it the default.
chaos() {
    local n=0
    while :; do
        n=$((n + 1))
        case $((RANDOM % 5)) in
            0) sleep "0.$((RANDOM % 10))" ;;
            1|2)
                kill -9 "$(cat "$home/server.pid")" 2>/dev/null
                echo kill >> "$home/chaos.log"
                sleep "$((RANDOM % 2)).$((RANDOM % 10))"
                start_server ;;
            3)
                pactl load-module module-null-sink sink_name="extra$n" >/dev/null 2>&1 \
                    && pactl set-default-source "extra$n.monitor" >/dev/null 2>&1 && echo source >> "$home/chaos.log" ;;
            4)
                pactl load-module module-virtual-source source_name="mic$n" master=speakers.monitor >/dev/null 2>&1 \
                    && pactl set-default-source "mic$n" >/dev/null 2>&1 && echo source >> "$home/chaos.log" ;;
        esac
        sleep "$((RANDOM % 3)).$((RANDOM % 10))"
    done
}
chaos &
chaos_pid=$!
finish() {
    kill "$chaos_pid" 2>/dev/null
    wait "$chaos_pid" 2>/dev/null
    kill -9 "$(cat "$home/server.pid")" 2>/dev/null
    xvfb_session_end
}
trap finish EXIT

cycles=0 runs=0 died=0 hung=0 seed=1
while [ "$cycles" -lt "$total" ]; do
    log="$home/run$seed.log"
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$driver" "$per_batch" "$seed" >"$log" 2>&1 &
    run_pid=$!
    waited=0
    while kill -0 "$run_pid" 2>/dev/null && [ "$waited" -lt 1500 ]; do sleep 0.2; waited=$((waited + 1)); done
    if kill -0 "$run_pid" 2>/dev/null; then
        # A run that hangs leaves the stacks of all its threads beside the summary.
        gdb -batch -p "$run_pid" -ex "thread apply all bt 30" > "${TMPDIR:-/tmp}/audio-restart-hang-$seed.txt" 2>&1
        kill -9 "$run_pid"
        wait "$run_pid" 2>/dev/null
        rc=124
    else
        wait "$run_pid"
        rc=$?
    fi
    done_now=$(grep -c '^cycle ' "$log")
    cycles=$((cycles + done_now))
    runs=$((runs + 1))
    if [ "$rc" -eq 124 ]; then
        hung=$((hung + 1))
        echo "run $seed hung after $done_now cycles; stacks in ${TMPDIR:-/tmp}/audio-restart-hang-$seed.txt"
    elif [ "$rc" -ne 0 ]; then
        died=$((died + 1))
        echo "run $seed died (exit $rc) after $done_now cycles: $(grep -m1 -E 'Assertion|Aborting|Segmentation' "$log")"
    fi
    seed=$((seed + 1))
done
kills=$(grep -c kill "$home/chaos.log" 2>/dev/null)
sources=$(grep -c source "$home/chaos.log" 2>/dev/null)
echo "$cycles cycles in $runs runs of $driver: $died runs died, $hung hung; the server was killed $kills times and given $sources new default sources"
[ "$died" -eq 0 ] && [ "$hung" -eq 0 ]
