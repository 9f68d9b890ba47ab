# Sourced by the idle-CPU scripts: starts Xvfb and openbox (and picom when
# asked) on a free display with a fresh home, and stops them on exit.
#   xvfb_session <width>x<height> [picom]
# Sets $display and $home and keeps the started processes in $pids.
xvfb_session() {
    local screen=$1 compositor=${2:-}
    display=""
    for n in $(seq 90 189); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
    done
    [ -n "$display" ] || { echo "no free X display number"; exit 1; }
    home=$(mktemp -d)
    pids=()
    trap xvfb_session_end EXIT

    Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY="$display" openbox >/dev/null 2>&1 &
    pids+=($!)
    if [ "$compositor" = picom ]; then
        DISPLAY="$display" picom --backend xrender >/dev/null 2>&1 &
        pids+=($!)
    fi
    sleep 1
}

xvfb_session_end() {
    kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null
    rm -rf "$home"
}
