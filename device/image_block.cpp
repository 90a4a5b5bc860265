// Image blocks: capture a rectangle into an array of floats as four bit
// planes per row, and put it back with one of five combining actions. The
// row work is in image_block_rows.cpp.
//
// Layout: w and h as little-endian 16-bit words, then h rows, each four plane
// rows (plane 0 first) of ceil(w / 8) bytes, leftmost pixel in bit 7, bits
// past the last pixel 0.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "device/device.h"
#include "device/image_block_rows.h"

namespace vt {

void Device::captureBlock(float x1, float y1, float x2, float y2, std::span<float> store) {
    requireOpen();
    const int ax = roundCoordinate(x1), ay = roundCoordinate(y1);
    const int bx = roundCoordinate(x2), by = roundCoordinate(y2);
    const int w = std::abs(bx - ax) + 1, h = std::abs(by - ay) + 1;
    // A width or height of 65536 (corners at both ends of the 16-bit range)
    // does not fit the header's words.
    if (w > 0xFFFF || h > 0xFFFF) illegalFunctionCall();
    const std::size_t size = blockBytes(w, h);
    if (store.size() * sizeof(float) < size) illegalFunctionCall();

    // Written byte by byte through unsigned char: the floats only carry the bytes.
    auto* out = reinterpret_cast<unsigned char*>(store.data());
    out[0] = static_cast<unsigned char>(w & 0xFF);
    out[1] = static_cast<unsigned char>(w >> 8);
    out[2] = static_cast<unsigned char>(h & 0xFF);
    out[3] = static_cast<unsigned char>(h >> 8);

    const int left = std::min(ax, bx), top = std::min(ay, by);
    const std::size_t rowBytes = 4 * block_rows::bytesPerPlane(w);
    const block_rows::Kernel kernel = block_rows::best();
    const bool inside = left >= 0 && top >= 0 && left + w - 1 < kScreenWidth && top + h - 1 < kScreenHeight;
    // The show captures only on-screen rectangles; pixels outside the screen
    // are captured as 0.
    std::vector<std::uint8_t> outsideRow;
    if (!inside) outsideRow.resize(static_cast<std::size_t>(w));
    for (int j = 0; j < h; ++j) {
        const int yy = top + j;
        const std::uint8_t* src = nullptr;
        if (inside) {
            src = &screen_.at(left, yy);
        } else {
            for (int i = 0; i < w; ++i) {
                const int xx = left + i;
                const bool on = xx >= 0 && xx < kScreenWidth && yy >= 0 && yy < kScreenHeight;
                outsideRow[static_cast<std::size_t>(i)] = on ? screen_.at(xx, yy) : 0;
            }
            src = outsideRow.data();
        }
        block_rows::pack(kernel, src, w, out + 4 + static_cast<std::size_t>(j) * rowBytes);
    }
    screen_.graphicsX = bx;
    screen_.graphicsY = by;
}

void Device::putBlock(float x, float y, std::span<const float> store, PutAction action) {
    requireOpen();
    const int ix = roundCoordinate(x), iy = roundCoordinate(y);
    const std::size_t bytes = store.size() * sizeof(float);
    if (bytes < 4) illegalFunctionCall();
    const auto* in = reinterpret_cast<const unsigned char*>(store.data());
    const int w = in[0] | (in[1] << 8);
    const int h = in[2] | (in[3] << 8);
    if (ix < 0 || iy < 0 || ix + w - 1 > kScreenWidth - 1 || iy + h - 1 > kScreenHeight - 1) illegalFunctionCall();
    // A header claiming more rows than the array holds would read past its
    // end; such a block is refused like any other bad argument.
    if (bytes < blockBytes(w, h)) illegalFunctionCall();

    const int a = static_cast<int>(action);
    if (a < 0 || a > 4) illegalFunctionCall();  // an action number outside 0..4

    const unsigned char* data = in + 4;
    const std::size_t rowBytes = 4 * block_rows::bytesPerPlane(w);
    const block_rows::Kernel kernel = block_rows::best();
    for (int j = 0; j < h && w > 0; ++j)
        block_rows::put(kernel, action, data + static_cast<std::size_t>(j) * rowBytes, w, &screen_.at(ix, iy + j));
    screen_.graphicsX = ix;
    screen_.graphicsY = iy;
    ++screen_.changes;
}

}  // namespace vt
