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
