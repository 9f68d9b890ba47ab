#!/usr/bin/env bash
# Measures what the assistant costs while it sits idle: starts it under Xvfb
# with openbox and picom on a free display, with fresh settings, lets it
# settle, then reads its own CPU time (user + system, from /proc) over 60 s
# (or the number of seconds given) and prints the share of one core.
#   bench/ball-idle-cpu.sh [seconds]           the ball shown; fails at 0.5 % or above
#   bench/ball-idle-cpu.sh [seconds] hidden    the ball hidden; fails above 0.05 %
set -uo pipefail
cd "$(dirname "$0")/.."
app=${VELLORA:-./build/Vellora/vellora}
seconds=${1:-60}
mode=${2:-shown}

. bench/xvfb-session.sh
xvfb_session 1280x800 picom

if [ "$mode" = hidden ]; then
    mkdir -p "$home/config/Vellora"
    printf '[General]\nballVisible=false\n' > "$home/config/Vellora/Vellora.conf"
fi

DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    "$app" --benchmark >/dev/null 2>&1 &
app_pid=$!
pids=("$app_pid" "${pids[@]}")
# The first-launch greeting hides itself after 15 s; measure after it.
sleep 20
kill -0 "$app_pid" 2>/dev/null || { echo "the assistant did not start"; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
percent=$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
echo "idle CPU with the ball $mode: $percent % of one core over $seconds s ($((after - before)) ticks of 1/$hz s; load $(cut -d' ' -f1-3 /proc/loadavg))"
if [ "$mode" = hidden ]; then
    awk -v p="$percent" 'BEGIN { exit !(p <= 0.05) }'
else
    awk -v p="$percent" 'BEGIN { exit !(p < 0.5) }'
fi
