# Sourced by the idle-CPU scripts and the desktop trials: starts Xvfb and
# openbox on a free display with a fresh home, and with it what is asked for,
# and stops them all on exit.
#   xvfb_session <width>x<height> [picom] [trayer] [pulse]
#     picom   the compositor (xrender: Xvfb has no GLX)
#     trayer  a system tray host, so the app's tray icon is really embedded
#     pulse   a private PulseAudio server with a null sink (its monitor is a
#             microphone), reached through $home/pulse/native; the app must be
#             started with XDG_RUNTIME_DIR="$home"
# Sets $display and $home and keeps the started processes in $pids.
xvfb_session() {
    local screen=$1 extra
    shift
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
    for extra in "$@"; do
        case "$extra" in
            picom)
                DISPLAY="$display" picom --backend xrender >/dev/null 2>&1 &
                pids+=($!) ;;
            trayer)
                DISPLAY="$display" trayer --edge top --align right --widthtype request --height 26 \
                    --transparent false >/dev/null 2>&1 &
                pids+=($!) ;;
            pulse)
                XDG_RUNTIME_DIR="$home" HOME="$home" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
                    --load="module-null-sink sink_name=speakers" --load=module-native-protocol-unix \
                    --log-level=error >/dev/null 2>&1 &
                pids+=($!) ;;
            *) echo "xvfb_session: unknown extra '$extra'"; exit 1 ;;
        esac
    done
    sleep 1
}

xvfb_session_end() {
    kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null
    rm -rf "$home"
}
