#!/usr/bin/env bash
# What the live window icon costs. Each assistant given runs on a desktop of
# its own (Xvfb, openbox, picom, a tray host and a sound server), all at the
# same time, so that old and new share the machine's load. On each, once the
# greeting has gone, the ball alone is measured; then a double click on the
# ball opens the manager window, which is measured while it stands on its
# first page with the icon animated; then the window manager closes it
# (Alt+F4, as a user would) and the ball alone is measured again. CPU time is the scheduler's clock of the app's threads
# that live through each measurement, as a share of one core. While the window
# is open the desktop's share (X server, window manager, compositor) is
# measured too: every new icon picture is copied into the X server and read
# back by the window manager.
#   bench/window-icon-cpu.sh [seconds] [label=app ...]
# Default: 60 s, and only this build's app. With several apps, the last one
# is checked: at most 1 % with the window open and 0.3 % with the ball alone.
#   bench/window-icon-cpu.sh 60 old=/work/old/vellora new=build/Vellora/vellora
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=("new=${VELLORA:-./build/Vellora/vellora}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Scheduler nanoseconds of each thread of the given processes, by thread id.
nanos() {
    local p t
    for p in "$@"; do
        for t in /proc/"$p"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done
    done | sort
}

# Share of one core over $1 seconds, of the threads of the processes given
# after it that are alive throughout.
cpu_share() {
    local seconds=$1 before after
    shift
    before=$(nanos "$@")
    sleep "$seconds"
    after=$(nanos "$@")
    join <(echo "$before") <(echo "$after") | awk -v s="$seconds" '{ d += $3 - $2 } END { printf "%.3f", d / 1e7 / s }'
}

# The app's own visible windows (not the window manager's frames around
# them), one "id width height x y" a line.
app_windows() {
    local id
    for id in $(DISPLAY="$display" xdotool search --onlyvisible --class '^Vellora$' 2>/dev/null); do
        eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$id")"
        echo "$id $WIDTH $HEIGHT $X $Y"
    done
}

# The manager window is the one big window; the ball the smallest that is
# not the tray icon (the halo and the bubble are larger).
manager_window() { app_windows | awk '$2 >= 800 { print $1; exit }'; }
ball_window() { app_windows | awk '$2 >= 40 && $2 <= 120' | sort -k2,2n | head -1; }

one_run() {
    local label=$1 app=$2 app_pid ball width height x y window before open alone desktop
    . bench/xvfb-session.sh
    xvfb_session 1280x800 picom trayer pulse
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" "$app" --benchmark >/dev/null 2>&1 &
    app_pid=$!
    pids=("$app_pid" "${pids[@]}")
    # The first-launch greeting hides itself after 15 s.
    sleep 20
    kill -0 "$app_pid" 2>/dev/null || { echo "$label: the assistant did not start"; return 1; }
    before=$(cpu_share "$seconds" "$app_pid")
    read -r ball width height x y <<< "$(ball_window)"
    [ -n "${ball:-}" ] || { echo "$label: no ball window"; return 1; }
    DISPLAY="$display" xdotool mousemove --sync $((x + width / 2)) $((y + height / 2)) click --repeat 2 --delay 90 1
    DISPLAY="$display" xdotool mousemove 20 700
    for _ in $(seq 100); do window=$(manager_window); [ -n "$window" ] && break; sleep 0.1; done
    [ -n "$window" ] || { echo "$label: the double click opened no window"; return 1; }
    sleep 5
    # Xvfb, openbox and picom, as xvfb_session started them.
    cpu_share "$seconds" "${pids[1]}" "${pids[2]}" "${pids[3]}" > "$out/desktop-$label" &
    open=$(cpu_share "$seconds" "$app_pid")
    wait $!
    desktop=$(cat "$out/desktop-$label")
    DISPLAY="$display" xdotool windowactivate --sync "$window" key alt+F4
    for _ in $(seq 100); do [ -z "$(manager_window)" ] && break; sleep 0.1; done
    [ -z "$(manager_window)" ] || { echo "$label: the window manager did not close the window"; return 1; }
    sleep 5
    alone=$(cpu_share "$seconds" "$app_pid")
    kill -0 "$app_pid" 2>/dev/null || { echo "$label: the assistant ended"; return 1; }
    echo "ok $label $before $open $alone $desktop"
}

for i in "${!runs[@]}"; do
    ( one_run "${runs[$i]%%=*}" "${runs[$i]#*=}" > "$out/$i" ) &
    # Each desktop takes its display number before the next looks for one.
    sleep 3
done
wait

status=0
echo "window icon CPU, % of one core over $seconds s each (load $(cut -d' ' -f1-3 /proc/loadavg)):"
for i in "${!runs[@]}"; do
    read -r tag label before open alone desktop < "$out/$i" || true
    if [ "${tag:-}" != ok ]; then
        echo "  $(cat "$out/$i")"
        status=1
        continue
    fi
    echo "  $label: ball alone $before %, window open $open % (desktop $desktop %), ball alone after closing it $alone %"
    last_open=$open
    last_alone=$alone
done
[ $status -eq 0 ] || exit 1
awk -v o="$last_open" -v a="$last_alone" 'BEGIN { exit !(o <= 1 && a <= 0.3) }'
