#!/usr/bin/env bash
# The Debian package as a user has it: lintian finds no error and no warning,
# apt-get installs it, the installed programs play (a headless show, the
# window on X11 recording a video through the installed module, the window on
# weston without OpenGL through the installed Wayland module), and apt-get
# removes it without a file of it left behind. A vantorelisas package that
# was installed before is left alone: then only lintian runs.
# Usage: debian_package_test.sh FILE.deb   (as root, or with sudo)
set -euo pipefail
fail() { echo "package test: $*" >&2; exit 1; }

# window_run ENV...: the installed window for two seconds, recording a video
# through its installed module, then SIGTERM; in $work what it said, its
# memory map and its video.
window_run() {
    env "$@" SDL_AUDIODRIVER=dummy vantorelisas --record "$work/window.webm" >"$work/window.out" 2>&1 &
    local show=$!
    sleep 2
    [ ! -r "/proc/$show/maps" ] || cp "/proc/$show/maps" "$work/window.maps"
    kill -TERM "$show"
    local status=0
    wait "$show" || status=$?
    [ "$status" = 0 ] || fail "the installed window ended with status $status: $(cat "$work/window.out")"
}
# Inside an X server of xvfb-run's: the window on it, or on weston nested in it.
if [ "${1:-}" = --on-x11 ] || [ "${1:-}" = --on-weston ]; then
    work=$2
    if [ "$1" = --on-x11 ]; then
        window_run
        exit 0
    fi
    runtime=$work/runtime
    mkdir -m 700 -p "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --no-config --idle-time=0 --socket=package-test --backend=x11-backend.so \
        --use-pixman --width=1280 --height=1024 >"$work/weston.log" 2>&1 &
    weston=$!
    for _ in $(seq 100); do [ -S "$runtime/package-test" ] && break; sleep 0.1; done
    window_run -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=package-test
    kill "$weston"
    exit 0
fi

deb=$(realpath "$1")
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

lintian_status=0
lintian --fail-on error,warning --info "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.out" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
echo "lintian: no error, no warning"

# The machine has one package database: a second run of this test beside this
# one (two checkouts tested at once) waits rather than removing the package
# between this one's install and its checks.
exec 9>>"${TMPDIR:-/tmp}/vantorelisas-package-test.lock"
flock -w 1800 9 || fail "another package test held the machine's packages for 30 minutes"
if dpkg-query -W -f='${Status}' vantorelisas 2>/dev/null | grep -q 'install ok installed'; then
    echo "a vantorelisas package is installed already: it is left as it is, not installed, played and removed"
    exit 0
fi
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' >"$work/files"
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600)
"${apt[@]}" install -y "$deb" >"$work/apt.log" 2>&1 || fail "apt-get cannot install it: $(tail -n 5 "$work/apt.log")"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' vantorelisas)"
removed=0
remove() {
    [ "$removed" = 1 ] && return
    removed=1
    "${apt[@]}" purge -y vantorelisas >"$work/apt.log" 2>&1 || fail "apt-get cannot remove it: $(tail -n 5 "$work/apt.log")"
}
trap 'remove; cleanup' EXIT

# The programs from the PATH, as a user starts them (root's has no /usr/games).
[[ ":$PATH:" == *:/usr/games:* ]] || PATH=$PATH:/usr/games
for program in vantorelisas vantorelisas-headless; do
    [ "$(command -v "$program")" = "/usr/games/$program" ] || fail "$program is not /usr/games/$program on the PATH"
done
man -w vantorelisas >/dev/null || fail "man cannot find the manual page"

# A headless show: a shot and a video.
(cd "$work" && vantorelisas-headless --seed 1 --keys "3:a 8:a 12:a 20:a 26:Escape" --shot 2:title.png \
    --record show.webm --record-scale 1 >"$work/headless.out" 2>&1) ||
    fail "the installed headless runner cannot play: $(tail -n 3 "$work/headless.out")"
head -c 8 "$work/title.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "the headless shot is no PNG"
[ -s "$work/show.webm" ] || fail "the headless runner recorded nothing"

xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-x11 "$work" || exit 1
[ -s "$work/window.webm" ] || fail "the installed window recorded no video"
grep -q "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vantorelisas/vantorelisas-video.so" "$work/window.maps" ||
    fail "the installed window did not record through its installed video module"
echo "played: a headless show, and the window on X11 with a video from its module"

# On weston, drawing on the CPU: the installed Wayland module keeps OpenGL out.
rm -f "$work/window.webm" "$work/window.maps"
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-weston "$work" || exit 1
[ -s "$work/window.webm" ] || fail "the installed window recorded no video on weston"
grep -q 'vantorelisas-wayland.so' "$work/window.maps" || fail "the installed window on weston did not load its module"
! grep -qE 'libGL|libEGL|libLLVM' "$work/window.maps" || fail "the installed window on weston loaded OpenGL"
echo "played: the window on weston, without OpenGL"

remove
dpkg-query -W vantorelisas >/dev/null 2>&1 && fail "dpkg still knows the package after it was purged"
left=()
while read -r path; do
    [ -z "$path" ] && continue
    # Folders that other packages share (/usr/share/icons/hicolor/...) may stay.
    if [ -d "$path" ]; then
        [[ "$path" == */vantorelisas/ ]] && left+=("$path")
    elif [ -e "$path" ]; then
        left+=("$path")
    fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "removed: nothing of it is left"
