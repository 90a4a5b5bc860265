#!/usr/bin/env bash
# Makes docs/strip.png, the row of pictures at the top of the README, from a
# headless run of the show (needs ImageMagick's convert).
# Usage: tools/make-readme-strip.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/vantorelisas-headless" --seed 1 --keys "4:a 7:a 10:a 14:a 27:Escape" \
    --shot 3:"$tmp/1.png" --shot 7.3:"$tmp/2.png" --shot 10.6:"$tmp/3.png" --shot 11.2:"$tmp/4.png" \
    --shot 25:"$tmp/5.png" 2>/dev/null
convert "$tmp"/{1,2,3,4,5}.png -filter point -resize 50% -bordercolor black -border 2 +append docs/strip.png
echo "wrote docs/strip.png"
