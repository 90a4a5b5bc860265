#!/usr/bin/env bash
# The folders include one another one way only: each may include the
# folders listed for it and nothing else, so that a backend never reaches
# into another's insides and the device sees the machine only through the
# Platform interface.
#   include_layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2

# folder: the include prefixes it may use
declare -A allowed=(
    [device]="device/ platform/platform.h"
    [show]="device/ show/ scenes/"
    [scenes]="device/ show/ scenes/"
    [platform]="device/ platform/"
    [output]="device/ platform/ output/ vt_version.h"
    [web]="device/ platform/ web/ show/"
    [window]="device/ platform/ output/ window/"
)

status=0
for folder in "${!allowed[@]}"; do
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
        ok=0
        for prefix in ${allowed[$folder]}; do
            [[ $target == "$prefix"* ]] && ok=1
        done
        if [ $ok -eq 0 ]; then
            echo "$file includes \"$target\", which $folder/ may not include"
            status=1
        fi
    done < <(grep -rHE '^#include "' "$folder" --include='*.h' --include='*.cpp')
done
[ $status -eq 0 ] && echo "every include goes the allowed way"
exit $status
