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
want=(bin/vantorelisas-headless share/applications/vantorelisas.desktop
      share/icons/hicolor/256x256/apps/vantorelisas.png
      share/man/man6/vantorelisas.6 share/man/man6/vantorelisas-headless.6)
[ "$window" = ON ] && want+=(bin/vantorelisas)
for f in "${want[@]}"; do [ -f "$prefix/$f" ] || fail "missing $f"; done
[ -x "$prefix/bin/vantorelisas-headless" ] || fail "vantorelisas-headless is not executable"
"$prefix/bin/vantorelisas-headless" --version | grep -Eq '^vantorelisas-headless [0-9]+\.[0-9]+' ||
    fail "the installed headless runner does not print its version"
if [ "$window" = ON ]; then
    "$prefix/bin/vantorelisas" --version | grep -Eq '^vantorelisas [0-9]+\.[0-9]+' ||
        fail "the installed show does not print its version"
fi
grep -q '^Exec=vantorelisas$' "$prefix/share/applications/vantorelisas.desktop" || fail "desktop entry: Exec"
grep -q '^Icon=vantorelisas$' "$prefix/share/applications/vantorelisas.desktop" || fail "desktop entry: Icon"
head -c 8 "$prefix/share/icons/hicolor/256x256/apps/vantorelisas.png" | od -An -tx1 | grep -q '89 50 4e 47' ||
    fail "the icon is not a PNG"
grep -q '^\.TH VANTORELISAS 6' "$prefix/share/man/man6/vantorelisas.6" || fail "man page header"
! grep -q '@PROJECT_VERSION@' "$prefix"/share/man/man6/*.6 || fail "man page version not filled in"
echo "installed tree complete"
