#!/usr/bin/env bash
# A second start of the assistant while it runs, as a user makes it to reach
# the running copy: on a private desktop with openbox, picom, a tray host and
# a sound server, the first copy is started with fresh settings, then the
# program is started again the given number of times (10 unless told). Each
# time the second copy must hand over and end with status 0, the manager
# window must come up, and the first copy must live on. Between rounds the
# window is closed or minimised in turn, so every round shows it again.
#   bench/second-start-trial.sh [rounds]
set -uo pipefail
cd "$(dirname "$0")/.."
app=${VELLORA:-./build/Vellora/vellora}
rounds=${1:-10}

. bench/xvfb-session.sh
xvfb_session 1280x800 picom trayer pulse

export DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home" HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
log="$home/first.log"
"$app" >"$log" 2>&1 &
first=$!
pids=("$first" "${pids[@]}")
for _ in $(seq 200); do compgen -G "$home/vellora-*.sock" >/dev/null && break; sleep 0.1; done
compgen -G "$home/vellora-*.sock" >/dev/null || { echo "the first copy did not start"; cat "$log"; exit 1; }
# The greeting and the first layout settle before the first hand-over.
sleep 2

shown() { xdotool search --onlyvisible --name '^澜序$' 2>/dev/null | head -n1; }
passed=0
hidden=0
for round in $(seq "$rounds"); do
    timeout 30 "$app" >/dev/null 2>&1
    status=$?
    window=""
    for _ in $(seq 100); do window=$(shown); [ -n "$window" ] && break; sleep 0.1; done
    sleep 0.5
    if ! kill -0 "$first" 2>/dev/null; then
        echo "round $round: the first copy died (second start's status $status)"
        tail -n 20 "$log"
        break
    fi
    if [ "$status" -ne 0 ] || [ -z "$window" ]; then
        echo "round $round: second start's status $status, window ${window:-not shown}"
        continue
    fi
    passed=$((passed + 1))
    if [ $((round % 2)) -eq 1 ]; then
        xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+w 2>/dev/null
    else
        xdotool windowminimize --sync "$window" 2>/dev/null
    fi
    for _ in $(seq 50); do [ -z "$(shown)" ] && break; sleep 0.1; done
    [ -z "$(shown)" ] && hidden=$((hidden + 1))
done
alive=no
kill -0 "$first" 2>/dev/null && alive=yes
echo "second starts: $passed of $rounds showed the window and ended with status 0 ($hidden times the window was closed or minimised before the next); first copy alive at the end: $alive"
[ "$passed" -eq "$rounds" ] && [ "$alive" = yes ]
