#!/usr/bin/env bash
# Plays one whole show in a window under an Xvfb of its own, with a key for
# each scene (or the automatic show's own keys), and prints the processor
# time the show's process took (user + system, from the kernel's accounting
# of the finished process) against its wall time.
#   tools/measure-window-cpu.sh [PROGRAM] [--wm] [--auto]
# PROGRAM defaults to build/release/vantorelisas; --wm runs openbox too;
# --auto plays `PROGRAM --auto`, which presses its own keys.
set -euo pipefail
program=build/release/vantorelisas
wm=
auto=
for arg in "$@"; do
    case $arg in
        --wm) wm=--wm ;;
        --auto) auto=--auto ;;
        *) program=$arg ;;
    esac
done
if [ "${VT_IN_XVFB:-}" != 1 ]; then
    exec env VT_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$program" $wm $auto
fi
if [ "$wm" = --wm ]; then
    openbox >/dev/null 2>&1 &
    sleep 1
fi
times=$(mktemp)
SDL_AUDIODRIVER=dummy /usr/bin/time -o "$times" -f "%U %S %e" "$program" $auto &
show=$!
key() { xdotool key "$1"; sleep "$2"; }
if [ -z "$auto" ]; then
    sleep 3
    xdotool search --sync --name '^Vantorelisas$' windowfocus --sync >/dev/null
    sleep 3
    key a 8       # the title, then the tunnel
    key a 6       # the zoom, the pause, the night flight
    key a 8       # the chase, the explosion, the final scene
    key a 15      # the sparks and the toadstools
    key Escape 0  # the closing line
fi
wait "$show"
read -r user sys wall <"$times"
rm -f "$times"
awk -v u="$user" -v s="$sys" -v w="$wall" \
    'BEGIN { printf "user %.2f s, system %.2f s, wall %.2f s: %.1f %% of one core\n", u, s, w, 100 * (u + s) / w }'
