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
