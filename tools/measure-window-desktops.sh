#!/usr/bin/env bash
# Plays one whole automatic show (--auto, 33 s) in a window on each desktop,
# one after the other, and prints what each cost side by side: processor
# time (user + system, from the kernel's accounting of the finished process)
# against wall time, peak resident memory and the most threads at once.
#   X11                an Xvfb server of its own
#   Wayland            weston nested in an Xvfb server, drawing on the CPU (no GPU)
#   Wayland, OpenGL    the same with SDL_RENDER_DRIVER=opengl: Mesa on the CPU,
#                      which SDL 2.26 alone would use there
#   tools/measure-window-desktops.sh [PROGRAM]
# PROGRAM defaults to build/release/vantorelisas. Needs xvfb, weston.
set -euo pipefail
program=$(realpath "${1:-build/release/vantorelisas}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run LABEL ENV...: one automatic show with ENV, on the display the caller set up.
run() {
    local label=$1
    shift
    env "$@" SDL_AUDIODRIVER=dummy /usr/bin/time -o "$work/time" -f "%U %S %e %M" "$program" --auto \
        >"$work/out" 2>"$work/err" &
    local timer=$! pid="" threads=0 t
    while kill -0 "$timer" 2>/dev/null; do
        [ -n "$pid" ] || pid=$(pgrep -P "$timer" || true)
        if [ -n "$pid" ]; then
            t=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
            [ -n "$t" ] && [ "$t" -gt "$threads" ] && threads=$t
        fi
        sleep 0.2
    done
    wait "$timer" || { echo "$label: the show failed: $(cat "$work/err")" >&2; return 1; }
    read -r user sys wall rss <"$work/time"
    awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" -v m="$rss" -v t="$threads" \
        'BEGIN { printf "%-18s %8.2f %8.1f %9.1f %10.1f %8d\n", l, u + s, w, 100 * (u + s) / w, m / 1024, t }'
}

# weston_run LABEL ENV...: the same under weston, nested in this X display.
weston_run() {
    local label=$1
    shift
    local runtime=$work/runtime
    mkdir -m 700 -p "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --no-config --idle-time=0 --socket=measure --backend=x11-backend.so \
        --use-pixman --width=1600 --height=1200 >"$work/weston.log" 2>&1 &
    local weston=$!
    for _ in $(seq 100); do [ -S "$runtime/measure" ] && break; sleep 0.1; done
    sleep 1  # its shell draws its panel
    run "$label" -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=measure "$@"
    kill "$weston"
    wait "$weston" 2>/dev/null || true
}

if [ "${VT_IN_XVFB:-}" != 1 ]; then
    printf '%-18s %8s %8s %9s %10s %8s\n' "desktop" "CPU s" "wall s" "% of core" "peak MB" "threads"
    for desktop in x11 wayland wayland-gl; do
        VT_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$program" "$desktop"
    done
    exit 0
fi
case ${2:-} in
    x11) run "X11" ;;
    wayland) weston_run "Wayland" ;;
    wayland-gl) weston_run "Wayland, OpenGL" SDL_RENDER_DRIVER=opengl ;;
esac
