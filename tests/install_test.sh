#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree.
# Usage: install_test.sh BUILD_DIR WINDOW(ON|OFF)
set -euo pipefail
build=$1
window=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install test: $*" >&2; exit 1; }
desktop=$prefix/share/applications/vantorelisas.desktop
want=(bin/vantorelisas-headless share/applications/vantorelisas.desktop
      share/man/man6/vantorelisas.6 share/man/man6/vantorelisas-headless.6
      share/doc/vantorelisas/LICENSE share/doc/vantorelisas/font-origin.md)
icon_sizes=(16 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do want+=("share/icons/hicolor/${size}x${size}/apps/vantorelisas.png"); done
[ "$window" = ON ] && want+=(bin/vantorelisas)
for f in "${want[@]}"; do [ -f "$prefix/$f" ] || fail "missing $f"; done
for tool in vantorelisas-sweep ellipse-rounding-check; do
    [ ! -e "$prefix/bin/$tool" ] || fail "$tool, a developer's tool, is installed"
done

programs=(vantorelisas-headless)
[ "$window" = ON ] && programs+=(vantorelisas)
for p in "${programs[@]}"; do
    [ -x "$prefix/bin/$p" ] || fail "$p is not executable"
    "$prefix/bin/$p" --version | grep -Eq "^$p [0-9]+\.[0-9]+" || fail "the installed $p does not print its version"
done

# Both programs' video recordings come from their module, loaded from where
# the install put it: the headless runner records a short video with it, the
# window asked for one without a display gets as far as the display.
modules=$(find "$prefix" -name vantorelisas-video.so | wc -l)
[ "$modules" = 1 ] || fail "$modules video modules installed, not one"
out=$(cd "$prefix" && "$prefix/bin/vantorelisas-headless" --seed 1 --until 0.2 --record-scale 1 \
    --record short.mp4 2>&1) || fail "the installed headless runner cannot record a video: $out"
grep -q "recorded [0-9]* frames to" <<<"$out" && [ -s "$prefix/short.mp4" ] ||
    fail "the installed headless runner made no video: $out"
if [ "$window" = ON ]; then
    [ -f "$(dirname "$(find "$prefix" -name vantorelisas-video.so)")/vantorelisas-wayland.so" ] ||
        fail "the Wayland window's module is not beside the video module"
    out=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/vantorelisas" \
        --record show.webm 2>&1) && fail "the installed window played without a display"
    grep -q "no display found" <<<"$out" || fail "the installed window cannot record a video: $out"
fi

# The desktop entry as desktop environments read it, starting a program that is installed.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry: $out"
exec_line=$(grep '^Exec=' "$desktop")
if [ "$window" = ON ]; then
    [ -x "$prefix/bin/${exec_line#Exec=}" ] || fail "desktop entry: $exec_line is not an installed program"
fi
icon=$(grep '^Icon=' "$desktop")
for size in "${icon_sizes[@]}"; do
    file=$prefix/share/icons/hicolor/${size}x${size}/apps/${icon#Icon=}.png
    [ -f "$file" ] || fail "desktop entry: no ${size} px icon for $icon"
    head -c 8 "$file" | od -An -tx1 | grep -q '89 50 4e 47' || fail "the ${size} px icon is not a PNG"
    # Of its folder's size: width and height in its header.
    [ "$(od -An -tx1 -j 16 -N 8 "$file" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "the ${size} px icon is not a ${size} x ${size} PNG"
done

# Each manual page as man shows it: no complaint from groff, every section there.
for page in "$prefix"/share/man/man6/*.6; do
    text=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$prefix/man-errors") || fail "man cannot show $page"
    [ ! -s "$prefix/man-errors" ] || fail "$(basename "$page"): $(cat "$prefix/man-errors")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || fail "$(basename "$page") has no $section section"
    done
    ! grep -q '@[A-Z_]*@' "$page" || fail "$(basename "$page"): a value was not filled in"
    grep -q "Vantorelisas [0-9]" <<<"$text" || fail "$(basename "$page"): no version"
done
echo "installed tree complete"
