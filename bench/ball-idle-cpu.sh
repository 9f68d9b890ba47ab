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
# Ticks are coarse at these levels (a third of the budget is a handful of
# them); the scheduler's nanoseconds of each thread, by thread id, give the
# exact figure for the threads that live through the whole measurement.
nanos() { for t in /proc/"$app_pid"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done | sort; }
hz=$(getconf CLK_TCK)
before=$(ticks)
nanos_before=$(nanos)
sleep "$seconds"
after=$(ticks)
nanos_after=$(nanos)
percent=$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
exact=$(join <(echo "$nanos_before") <(echo "$nanos_after") | awk -v s="$seconds" '{ d += $3 - $2 } END { printf "%.3f", d / 1e7 / s }')
echo "idle CPU with the ball $mode: $percent % of one core over $seconds s ($((after - before)) ticks of 1/$hz s; $exact % by the scheduler's clock of the threads alive throughout; load $(cut -d' ' -f1-3 /proc/loadavg))"
if [ "$mode" = hidden ]; then
    awk -v p="$percent" 'BEGIN { exit !(p <= 0.05) }'
else
    awk -v p="$percent" 'BEGIN { exit !(p < 0.5) }'
fi
