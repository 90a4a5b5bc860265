# Sourced by ./run and ./test: installs the Debian packages the build needs,
# only those missing. Uses sudo when not root. Waits for another apt or dpkg
# (an unattended upgrade, another build) to let go of its lock.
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
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600)
    # The package lists' lock is not covered by the timeout: try again while
    # someone else holds it.
    local tries=0 log
    until log=$("${apt[@]}" update 2>&1); do
        if ! grep -q 'Could not get lock' <<<"$log" || [ $((tries += 1)) -ge 60 ]; then
            echo "$log" >&2
            return 1
        fi
        sleep 10
    done
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}" || return 1
}

# What building and running the show needs (./run); FFmpeg's libraries and
# libvpx make the video recordings; libwayland's lets the window look at a Wayland
# compositor and show its picture there through shared memory, and libdecor's
# plugin draws the window's title bar on compositors that leave that to the
# window (weston, GNOME).
VT_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config zlib1g-dev libpng-dev libsdl2-dev libx11-dev
                   libwayland-dev libdecor-0-plugin-1-cairo
                   libavformat-dev libavcodec-dev libavutil-dev libvpx-dev console-setup-linux)
# What the Debian package needs besides (./run deb): dpkg-buildflags and
# dpkg-shlibdeps.
VT_DEB_PACKAGES=(dpkg-dev)
# What the web page needs (./run web installs them itself; ./test too):
# Debian's Emscripten, with a compiler, zlib and libpng for the glyph table's and the icons' tools.
VT_WEB_PACKAGES=(emscripten cmake ninja-build g++ zlib1g-dev libpng-dev console-setup-linux python3)
# What the tests and benchmarks need besides (./test): GoogleTest, Google
# Benchmark, clang with its sanitizer and fuzzer runtimes, an X server and a
# window manager for the window tests, the checkers of the installed desktop
# entry and manual pages, a FAT file system (which has no hard links) for the
# Print Screen test, giflib to read the GIF recordings back, libswscale to
# see the recorded videos as players show them, Chromium and Firefox ESR for
# the web page's tests (Chromium also plays the videos), weston for the window
# on Wayland (nested in Xvfb), setxkbmap for the keyboard layouts, and lintian
# to check the Debian package.
VT_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                  xvfb xauth xdotool x11-utils x11-xkb-utils openbox desktop-file-utils man-db
                  fuse3 fusefat dosfstools libgif-dev libswscale-dev chromium firefox-esr weston lintian)
