# Sourced by ./run and ./test: installs the Debian packages the build needs,
# only those missing. Uses sudo when not root.
#   ensure_packages PACKAGE...
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and this user cannot install them (not root, no sudo): ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq || return 1
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# What building the show needs; the tests need a little more.
# FFmpeg's libraries make the video recordings; the tests convert what they
# decode with libswscale.
VT_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config zlib1g-dev libpng-dev libgif-dev libsdl2-dev libx11-dev console-setup-linux
                   libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
                   libgtest-dev libgmock-dev libbenchmark-dev)
# fuse3, fusefat and dosfstools: a FAT file system, which has no hard links, for
# the Print Screen test. chromium: the videos played as a browser plays them.
VT_TEST_PACKAGES=(xvfb xauth xdotool x11-utils clang libclang-rt-14-dev
                  fuse3 fusefat dosfstools chromium)
