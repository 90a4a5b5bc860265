// Image blocks: capture a rectangle into an array of floats as four bit
// planes per row, and put it back with one of five combining actions.
//
// Layout: w and h as little-endian 16-bit words, then h rows, each four plane
// rows (plane 0 first) of ceil(w / 8) bytes, leftmost pixel in bit 7, bits
// past the last pixel 0. Eight pixels at a time: their attribute bytes are
// read or written as one 64-bit word (byte i = pixel i on this little-endian
// build), a plane is packed with one multiply and unpacked with a table.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "device/device.h"

namespace vt {

static_assert(std::endian::native == std::endian::little, "pixel words assume byte i = pixel i");

namespace {

constexpr std::uint64_t kLowBits = 0x0101010101010101ull;

// Plane byte -> eight pixel bytes holding its bits in bit 0, bit 7 first.
constexpr std::array<std::uint64_t, 256> makeSpreadTable() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        std::uint64_t w = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (v & (0x80u >> i)) w |= std::uint64_t{1} << (8 * i);
        t[v] = w;
    }
    return t;
}
constexpr std::array<std::uint64_t, 256> kSpread = makeSpreadTable();

// Bit `plane` of eight pixel bytes, pixel 0 in bit 7. The multiply moves bit
// 8i to bit 63 - i with no two partial products meeting.
inline std::uint8_t packPlane(std::uint64_t eight, int plane) {
    return static_cast<std::uint8_t>((((eight >> plane) & kLowBits) * 0x8040201008040201ull) >> 56);
}

inline std::uint64_t unpackGroup(const unsigned char* planes, std::size_t bytesPerPlane, std::size_t g) {
    return kSpread[planes[g]] | (kSpread[planes[bytesPerPlane + g]] << 1) |
           (kSpread[planes[2 * bytesPerPlane + g]] << 2) | (kSpread[planes[3 * bytesPerPlane + g]] << 3);
}

void packRow(const std::uint8_t* src, int w, unsigned char* dst, std::size_t bytesPerPlane) {
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    for (std::size_t g = 0; g < whole; ++g) {
        std::uint64_t v;
        std::memcpy(&v, src + 8 * g, 8);
        dst[g] = packPlane(v, 0);
        dst[bytesPerPlane + g] = packPlane(v, 1);
        dst[2 * bytesPerPlane + g] = packPlane(v, 2);
        dst[3 * bytesPerPlane + g] = packPlane(v, 3);
    }
    if (const std::size_t rest = static_cast<std::size_t>(w) % 8; rest != 0) {
        std::uint64_t v = 0;  // the missing pixels pack as the zero bits past the row
        std::memcpy(&v, src + 8 * whole, rest);
        for (int p = 0; p < 4; ++p) dst[static_cast<std::size_t>(p) * bytesPerPlane + whole] = packPlane(v, p);
    }
}

// One row of the block onto the screen row at dst; op(old, new) combines
// eight pixels at once. Only the w pixels of the row are read or written.
template <class Op>
void putRow(const unsigned char* planes, std::size_t bytesPerPlane, int w, std::uint8_t* dst, Op op) {
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    for (std::size_t g = 0; g < whole; ++g) {
        std::uint64_t old;
        std::memcpy(&old, dst + 8 * g, 8);
        const std::uint64_t v = op(old, unpackGroup(planes, bytesPerPlane, g));
        std::memcpy(dst + 8 * g, &v, 8);
    }
    if (const std::size_t rest = static_cast<std::size_t>(w) % 8; rest != 0) {
        std::uint64_t old = 0;
        std::memcpy(&old, dst + 8 * whole, rest);
        const std::uint64_t v = op(old, unpackGroup(planes, bytesPerPlane, whole));
        std::memcpy(dst + 8 * whole, &v, rest);
    }
}

template <class Op>
void putRows(const unsigned char* data, int w, int h, std::uint8_t* topLeft, Op op) {
    const std::size_t bytesPerPlane = (static_cast<std::size_t>(w) + 7) / 8;
    for (int j = 0; j < h; ++j)
        putRow(data + static_cast<std::size_t>(j) * 4 * bytesPerPlane, bytesPerPlane, w,
               topLeft + static_cast<std::size_t>(j) * kScreenWidth, op);
}

}  // namespace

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
    const std::size_t bytesPerPlane = (static_cast<std::size_t>(w) + 7) / 8;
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
        packRow(src, w, out + 4 + static_cast<std::size_t>(j) * 4 * bytesPerPlane, bytesPerPlane);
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

    std::uint8_t* topLeft = screen_.pixels.data() + static_cast<std::size_t>(iy) * kScreenWidth + ix;
    const unsigned char* data = in + 4;
    constexpr std::uint64_t kAllPlanes = 0x0F0F0F0F0F0F0F0Full;
    switch (action) {
        case PutAction::Or: putRows(data, w, h, topLeft, [](std::uint64_t o, std::uint64_t n) { return o | n; }); break;
        case PutAction::And: putRows(data, w, h, topLeft, [](std::uint64_t o, std::uint64_t n) { return o & n; }); break;
        case PutAction::InverseCopy:
            putRows(data, w, h, topLeft, [](std::uint64_t, std::uint64_t n) { return n ^ kAllPlanes; });
            break;
        case PutAction::Copy: putRows(data, w, h, topLeft, [](std::uint64_t, std::uint64_t n) { return n; }); break;
        case PutAction::Xor: putRows(data, w, h, topLeft, [](std::uint64_t o, std::uint64_t n) { return o ^ n; }); break;
        default: illegalFunctionCall();  // an action number outside 0..4
    }
    screen_.graphicsX = ix;
    screen_.graphicsY = iy;
    ++screen_.changes;
}

}  // namespace vt
