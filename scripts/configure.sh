# Sourced by ./run and ./test.

# The build ./run makes. ./test makes it too, with warnings as errors, so that
# CI fails whenever ./run would.
VT_RUN_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF)

# configure DIR CMAKE_OPTION...: a Ninja build in DIR, configured again every
# time so that a changed option takes effect in an existing folder too.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# The build ./run web makes: the page, by Debian's Emscripten.
VT_WEB_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=Release)

# configure_web DIR PAGE_DIR CMAKE_OPTION...: an Emscripten build in DIR that
# writes the page (index.html, vantorelisas.js, vantorelisas.wasm) to PAGE_DIR.
configure_web() {
    local dir=$1 page=$2
    shift 2
    mkdir -p "$dir"
    local root
    root=$(EMSDK_PYTHON=/usr/bin/python3 TMPDIR="$PWD/$dir" em-config EMSCRIPTEN_ROOT)
    NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3 EMCC_TEMP_DIR="$PWD/$dir" TMPDIR="$PWD/$dir" \
        cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Modules/Platform/Emscripten.cmake" \
        -DVT_WEB_OUTPUT="$PWD/$page" "$@" >/dev/null
}

# The build ./run deb makes: what ./run builds, for /usr (the programs in
# /usr/games), installed as the Debian package has it, with Debian's
# hardening flags (dpkg-buildflags).
VT_DEB_BUILD_OPTIONS=("${VT_RUN_BUILD_OPTIONS[@]}" -DVT_DEBIAN_PACKAGE=ON
                      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games)

# build_deb DIR CMAKE_OPTION...: builds the Debian package in DIR and prints
# its file's path.
build_deb() {
    local dir=$1
    shift
    local cxxflags ldflags
    # Every hardening Debian has, bind-now included.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    configure "$dir" "${VT_DEB_BUILD_OPTIONS[@]}" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "$@"
    cmake --build "$dir" >&2
    rm -f "$dir"/vantorelisas_*.deb
    (cd "$dir" && cpack -G DEB >&2)
    ls "$dir"/vantorelisas_*.deb
}
