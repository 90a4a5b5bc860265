#!/usr/bin/env bash
# Plays one whole show in a window under an Xvfb of its own, with a key for
# each scene, and prints the processor time the show's process took (user +
# system, from the kernel's accounting of the finished process) against its
# wall time.
#   tools/measure-window-cpu.sh [PROGRAM] [--wm]
# PROGRAM defaults to build/release/vantorelisas; --wm runs openbox too.
set -euo pipefail
program=${1:-build/release/vantorelisas}
wm=${2:-}
if [ "${VT_IN_XVFB:-}" != 1 ]; then
    exec env VT_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$program" "$wm"
fi
if [ "$wm" = --wm ]; then
    openbox >/dev/null 2>&1 &
    sleep 1
fi
times=$(mktemp)
SDL_AUDIODRIVER=dummy /usr/bin/time -o "$times" -f "%U %S %e" "$program" &
show=$!
key() { xdotool key "$1"; sleep "$2"; }
sleep 3
xdotool search --sync --name '^Vantorelisas$' windowfocus --sync >/dev/null
sleep 3
key a 8       # the title, then the tunnel
key a 6       # the zoom, the pause, the night flight
key a 8       # the chase, the explosion, the final scene
key a 15      # the sparks and the toadstools
key Escape 0  # the closing line
wait "$show"
read -r user sys wall <"$times"
rm -f "$times"
awk -v u="$user" -v s="$sys" -v w="$wall" \
    'BEGIN { printf "user %.2f s, system %.2f s, wall %.2f s: %.1f %% of one core\n", u, s, w, 100 * (u + s) / w }'
