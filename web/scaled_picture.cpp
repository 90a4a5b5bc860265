/*
 * Copies changed spans of the 32-bit picture and draws them at the canvas's size without blending.
 * Both functions walk the same column pairs, one per row, and skip empty ones, so pixels outside
 * the spans keep what they held.
 */
#include "web/scaled_picture.h"

#include <algorithm>
#include <cstddef>

#include "device/screen.h"

namespace vt {

namespace {

// Where picture pixel i of `count` starts among `size` device pixels.
int startOf(int i, int size, int count) { return static_cast<int>(static_cast<std::int64_t>(i) * size / count); }

}  // namespace

void copySpans(const std::uint32_t* from, std::uint32_t* into, const std::int32_t* rows, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        const int x = rows[2 * y], end = rows[2 * y + 1];
        if (x < end) std::copy(from + row + x, from + row + end, into + row + x);
    }
}

void drawScaled(const std::uint32_t* picture, const std::int32_t* rows, int top, int bottom, std::uint32_t* out,
                int width, int height) {
    const auto stride = static_cast<std::size_t>(width);
    for (int y = top; y < bottom; ++y) {
        const int x = rows[2 * y], end = rows[2 * y + 1];
        // Drawn smaller, some rows cover nothing: at height 240 row 0 runs from 0 to 0 and is
        // skipped, while row 1 covers output row 0.
        const int first = startOf(y, height, kScreenHeight), last = startOf(y + 1, height, kScreenHeight);
        if (x >= end || first == last) continue;
        const std::uint32_t* in = picture + static_cast<std::size_t>(y) * kScreenWidth;
        std::uint32_t* line = out + static_cast<std::size_t>(first) * stride;
        const int from = startOf(x, width, kScreenWidth), to = startOf(end, width, kScreenWidth);
        if (width == 2 * kScreenWidth) {
            // Twice the picture: each pixel twice, without working out where.
            for (int i = x; i < end; ++i) line[2 * i] = line[2 * i + 1] = in[i];
        } else {
            // Each pixel ends where the next begins, so there is no gap or overlap: at width 960
            // pixel 0 fills column 0 and pixel 1 fills columns 1 and 2.
            int c = from;
            for (int i = x; i < end; ++i) {
                const int next = startOf(i + 1, width, kScreenWidth);
                std::fill(line + c, line + next, in[i]);
                c = next;
            }
        }
        // Only the first output row is worked out; the others of this picture row copy its span.
        for (int r = first + 1; r < last; ++r) std::copy(line + from, line + to, out + static_cast<std::size_t>(r) * stride + from);
    }
}

}  // namespace vt
