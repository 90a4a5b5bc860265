// Row kernels of the image blocks. Each vector kernel does the leading part
// of a row it has whole chunks for and hands the rest on to the narrower one
// (GFNI does every whole byte itself); the portable kernel always finishes
// the row, including the partial last plane byte.
#include "device/image_block_rows.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VT_BLOCK_X86 1
#endif

namespace vt::block_rows {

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

template <PutAction A>
std::uint64_t combineWord(std::uint64_t o, std::uint64_t n) {
    if constexpr (A == PutAction::Or) return o | n;
    if constexpr (A == PutAction::And) return o & n;
    if constexpr (A == PutAction::InverseCopy) return n ^ 0x0F0F0F0F0F0F0F0Full;
    if constexpr (A == PutAction::Copy) return n;
    if constexpr (A == PutAction::Xor) return o ^ n;
}

// --- portable: eight pixels in a 64-bit word --------------------------------

// Bit `plane` of eight pixel bytes, pixel 0 in bit 7. The multiply moves bit
// 8i to bit 63 - i with no two partial products meeting.
inline unsigned char packPlane(std::uint64_t eight, int plane) {
    return static_cast<unsigned char>((((eight >> plane) & kLowBits) * 0x8040201008040201ull) >> 56);
}

void packPortable(std::size_t g, const std::uint8_t* src, int w, unsigned char* dst, std::size_t bpp) {
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    for (; g < whole; ++g) {
        std::uint64_t v;
        std::memcpy(&v, src + 8 * g, 8);
        for (std::size_t p = 0; p < 4; ++p) dst[p * bpp + g] = packPlane(v, static_cast<int>(p));
    }
    if (const std::size_t rest = static_cast<std::size_t>(w) % 8; rest != 0) {
        std::uint64_t v = 0;  // the missing pixels pack as the zero bits past the row
        std::memcpy(&v, src + 8 * whole, rest);
        for (std::size_t p = 0; p < 4; ++p) dst[p * bpp + whole] = packPlane(v, static_cast<int>(p));
    }
}

inline std::uint64_t unpackGroup(const unsigned char* planes, std::size_t bpp, std::size_t g) {
    return kSpread[planes[g]] | (kSpread[planes[bpp + g]] << 1) | (kSpread[planes[2 * bpp + g]] << 2) |
           (kSpread[planes[3 * bpp + g]] << 3);
}

template <PutAction A>
void putPortable(std::size_t g, const unsigned char* planes, int w, std::uint8_t* dst, std::size_t bpp) {
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    for (; g < whole; ++g) {
        std::uint64_t old;
        std::memcpy(&old, dst + 8 * g, 8);
        const std::uint64_t v = combineWord<A>(old, unpackGroup(planes, bpp, g));
        std::memcpy(dst + 8 * g, &v, 8);
    }
    if (const std::size_t rest = static_cast<std::size_t>(w) % 8; rest != 0) {
        std::uint64_t old = 0;
        std::memcpy(&old, dst + 8 * whole, rest);
        const std::uint64_t v = combineWord<A>(old, unpackGroup(planes, bpp, whole));
        std::memcpy(dst + 8 * whole, &v, rest);
    }
}

#if defined(VT_BLOCK_X86)

// --- SSE2: sixteen pixels in a vector ---------------------------------------

template <PutAction A>
__m128i combine128(__m128i o, __m128i n) {
    if constexpr (A == PutAction::Or) return _mm_or_si128(o, n);
    if constexpr (A == PutAction::And) return _mm_and_si128(o, n);
    if constexpr (A == PutAction::InverseCopy) return _mm_xor_si128(n, _mm_set1_epi8(15));
    if constexpr (A == PutAction::Copy) return n;
    if constexpr (A == PutAction::Xor) return _mm_xor_si128(o, n);
}

// Reverses the bytes of each half, so that the leftmost pixel of eight lands
// in bit 7 of its movemask byte.
inline __m128i reverseHalves(__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Thirty-two pixels to 32 bits of each plane. The second sixteen go into the
// high nibbles of the first sixteen's bytes, so that one movemask per bit of
// the byte, with paddb doubling the bytes in between, reads all eight.
struct ThirtyTwoPacked {
    std::uint32_t plane[4];
};
inline ThirtyTwoPacked packThirtyTwo(const std::uint8_t* src) {
    const __m128i low4 = _mm_set1_epi8(15);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), low4);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), low4);
    __m128i v = reverseHalves(_mm_or_si128(a, _mm_slli_epi16(b, 4)));
    std::uint32_t m[8];  // m[k]: bit 7 - k of every byte
    for (int k = 0; k < 8; ++k) {
        m[k] = static_cast<std::uint32_t>(_mm_movemask_epi8(v));
        v = _mm_add_epi8(v, v);
    }
    return {{m[7] | (m[3] << 16), m[6] | (m[2] << 16), m[5] | (m[1] << 16), m[4] | (m[0] << 16)}};
}

std::size_t packSse2(std::size_t g, const std::uint8_t* src, std::size_t whole, unsigned char* dst, std::size_t bpp) {
    for (; g + 8 <= whole; g += 8) {
        const ThirtyTwoPacked s0 = packThirtyTwo(src + 8 * g);
        const ThirtyTwoPacked s1 = packThirtyTwo(src + 8 * g + 32);
        for (std::size_t p = 0; p < 4; ++p) {
            const std::uint64_t bits = s0.plane[p] | (static_cast<std::uint64_t>(s1.plane[p]) << 32);
            std::memcpy(dst + p * bpp + g, &bits, 8);
        }
    }
    for (; g + 4 <= whole; g += 4) {
        const ThirtyTwoPacked s0 = packThirtyTwo(src + 8 * g);
        for (std::size_t p = 0; p < 4; ++p) std::memcpy(dst + p * bpp + g, &s0.plane[p], 4);
    }
    return g;
}

// Sixteen pixel bytes from x = the four planes' two bytes each, every byte
// doubled: P0a P0a P0b P0b P1a P1a ... P3b P3b. Each plane byte is spread
// over the eight pixels it covers and every pixel tests its own bit.
inline __m128i unpackSixteen(__m128i x) {
    const __m128i bit = _mm_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i planes01 = _mm_unpacklo_epi16(x, x);
    const __m128i planes23 = _mm_unpackhi_epi16(x, x);
    const __m128i p0 = _mm_unpacklo_epi32(planes01, planes01), p1 = _mm_unpackhi_epi32(planes01, planes01);
    const __m128i p2 = _mm_unpacklo_epi32(planes23, planes23), p3 = _mm_unpackhi_epi32(planes23, planes23);
    const __m128i b0 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(p0, bit), bit), _mm_set1_epi8(1));
    const __m128i b1 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(p1, bit), bit), _mm_set1_epi8(2));
    const __m128i b2 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(p2, bit), bit), _mm_set1_epi8(4));
    const __m128i b3 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(p3, bit), bit), _mm_set1_epi8(8));
    return _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
}

template <PutAction A>
void putSixteen(std::uint8_t* dst, __m128i n) {
    auto* d = reinterpret_cast<__m128i*>(dst);
    if constexpr (A == PutAction::Copy || A == PutAction::InverseCopy)
        _mm_storeu_si128(d, combine128<A>(n, n));
    else
        _mm_storeu_si128(d, combine128<A>(_mm_loadu_si128(d), n));
}

template <PutAction A>
std::size_t putSse2(std::size_t g, const unsigned char* planes, std::size_t whole, std::uint8_t* dst, std::size_t bpp) {
    // 64 pixels: eight bytes of each plane, interleaved so that each half
    // vector holds the four planes' two bytes of sixteen pixels.
    for (; g + 8 <= whole; g += 8) {
        const auto load8 = [](const unsigned char* q) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)); };
        const __m128i a = _mm_unpacklo_epi16(load8(planes + g), load8(planes + bpp + g));
        const __m128i b = _mm_unpacklo_epi16(load8(planes + 2 * bpp + g), load8(planes + 3 * bpp + g));
        const __m128i first = _mm_unpacklo_epi32(a, b);   // pixels 0..15 and 16..31
        const __m128i second = _mm_unpackhi_epi32(a, b);  // pixels 32..47 and 48..63
        putSixteen<A>(dst + 8 * g, unpackSixteen(_mm_unpacklo_epi8(first, first)));
        putSixteen<A>(dst + 8 * g + 16, unpackSixteen(_mm_unpackhi_epi8(first, first)));
        putSixteen<A>(dst + 8 * g + 32, unpackSixteen(_mm_unpacklo_epi8(second, second)));
        putSixteen<A>(dst + 8 * g + 48, unpackSixteen(_mm_unpackhi_epi8(second, second)));
    }
    for (; g + 2 <= whole; g += 2) {
        std::uint16_t q[4];
        for (std::size_t p = 0; p < 4; ++p) std::memcpy(&q[p], planes + p * bpp + g, 2);
        const __m128i four = _mm_setr_epi16(static_cast<short>(q[0]), static_cast<short>(q[1]), static_cast<short>(q[2]),
                                            static_cast<short>(q[3]), 0, 0, 0, 0);
        putSixteen<A>(dst + 8 * g, unpackSixteen(_mm_unpacklo_epi8(four, four)));
    }
    return g;
}

// --- AVX2: 64 pixels at a time ----------------------------------------------

// The four planes' bytes of the 64 pixels from group g on as two vectors,
// the first 32 pixels' and the next 32's: each the four planes' four bytes,
// plane 0 first.
struct PlaneQuarters {
    __m128i first, second;
};
inline PlaneQuarters planeQuarters(const unsigned char* planes, std::size_t bpp, std::size_t g) {
    const __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes + g));
    const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes + bpp + g));
    const __m128i q2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes + 2 * bpp + g));
    const __m128i q3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes + 3 * bpp + g));
    const __m128i a = _mm_unpacklo_epi32(q0, q1);
    const __m128i b = _mm_unpacklo_epi32(q2, q3);
    return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)};
}

__attribute__((target("avx2"))) std::size_t packAvx2(const std::uint8_t* src, std::size_t whole, unsigned char* dst,
                                                     std::size_t bpp) {
    const __m256i low4 = _mm256_set1_epi8(15);
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    std::size_t g = 0;
    for (; g + 8 <= whole; g += 8) {
        // Pixels 32..63 in the high nibbles of pixels 0..31; each group of
        // eight bytes reversed so that its leftmost pixel reads into bit 7.
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * g)), low4);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * g + 32)), low4);
        const __m256i v = _mm256_shuffle_epi8(_mm256_or_si256(a, _mm256_slli_epi16(b, 4)), reverse);
        // Bit 7 - k of every byte, each shifted up to bit 7 by adding the
        // vector to itself k times; kept in registers, not an array, which
        // the compiler would read back as a vector before the stores landed.
        const __m256i v1 = _mm256_add_epi8(v, v), v2 = _mm256_add_epi8(v1, v1), v3 = _mm256_add_epi8(v2, v2);
        const __m256i v4 = _mm256_add_epi8(v3, v3), v5 = _mm256_add_epi8(v4, v4), v6 = _mm256_add_epi8(v5, v5);
        const __m256i v7 = _mm256_add_epi8(v6, v6);
        const auto mask = [](__m256i x) __attribute__((target("avx2"))) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(x)));
        };
        const std::uint64_t planes[4] = {mask(v7) | mask(v3) << 32, mask(v6) | mask(v2) << 32,
                                         mask(v5) | mask(v1) << 32, mask(v4) | mask(v) << 32};
        for (std::size_t p = 0; p < 4; ++p) std::memcpy(dst + p * bpp + g, &planes[p], 8);
    }
    return g;
}

template <PutAction A>
__attribute__((target("avx2"))) std::size_t putAvx2(const unsigned char* planes, std::size_t whole, std::uint8_t* dst,
                                                    std::size_t bpp) {
    const __m256i bit = _mm256_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1,  //
                                         -128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    // Byte i of 32 pixels reads plane p's byte for pixels i / 8, at 4p + i / 8.
    const __m256i sel0 = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i sel1 = _mm256_add_epi8(sel0, _mm256_set1_epi8(4));
    const __m256i sel2 = _mm256_add_epi8(sel0, _mm256_set1_epi8(8));
    const __m256i sel3 = _mm256_add_epi8(sel0, _mm256_set1_epi8(12));
    // 32 pixels from s = four bytes of each plane, plane by plane, in both lanes.
    const auto thirtyTwo = [&](__m128i planeBytes, std::uint8_t* out) __attribute__((target("avx2"))) {
        const __m256i s = _mm256_broadcastsi128_si256(planeBytes);
        const __m256i b0 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(s, sel0), bit), bit), _mm256_set1_epi8(1));
        const __m256i b1 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(s, sel1), bit), bit), _mm256_set1_epi8(2));
        const __m256i b2 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(s, sel2), bit), bit), _mm256_set1_epi8(4));
        const __m256i b3 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(s, sel3), bit), bit), _mm256_set1_epi8(8));
        const __m256i n = _mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3));
        auto* d = reinterpret_cast<__m256i*>(out);
        if constexpr (A == PutAction::Copy) {
            _mm256_storeu_si256(d, n);
        } else if constexpr (A == PutAction::InverseCopy) {
            _mm256_storeu_si256(d, _mm256_xor_si256(n, _mm256_set1_epi8(15)));
        } else {
            const __m256i o = _mm256_loadu_si256(d);
            if constexpr (A == PutAction::Or) _mm256_storeu_si256(d, _mm256_or_si256(o, n));
            if constexpr (A == PutAction::And) _mm256_storeu_si256(d, _mm256_and_si256(o, n));
            if constexpr (A == PutAction::Xor) _mm256_storeu_si256(d, _mm256_xor_si256(o, n));
        }
    };
    std::size_t g = 0;
    for (; g + 8 <= whole; g += 8) {
        const auto [first, second] = planeQuarters(planes, bpp, g);
        thirtyTwo(first, dst + 8 * g);
        thirtyTwo(second, dst + 8 * g + 32);
    }
    if (g + 4 <= whole) {
        std::int32_t q[4];
        for (std::size_t p = 0; p < 4; ++p) std::memcpy(&q[p], planes + p * bpp + g, 4);
        thirtyTwo(_mm_setr_epi32(q[0], q[1], q[2], q[3]), dst + 8 * g);
        g += 4;
    }
    return g;
}


// --- GFNI: one instruction turns eight pixels into their four plane bytes --
// The affine instruction multiplies each byte of its first operand, as a bit
// vector, by the 8 x 8 bit matrix of the second operand's quadword: bit i of
// the result is the parity of (matrix byte 7 - i) AND the byte. Eight pixels
// as the matrix and the byte 1 << p give bit p of each pixel, the leftmost
// in bit 7: plane p's byte. Four plane bytes as matrix bytes 7..4 and the
// byte 1 << (7 - j) give pixel j's attribute.

constexpr long long kPlaneSelectors = 0x0804020108040201;  // bytes 1, 2, 4, 8 twice
constexpr long long kPixelSelectors = 0x0102040810204080;  // bytes 128, 64, ..., 1

template <PutAction A>
__attribute__((target("gfni,avx2"))) __m256i combine256(__m256i o, __m256i n) {
    if constexpr (A == PutAction::Or) return _mm256_or_si256(o, n);
    if constexpr (A == PutAction::And) return _mm256_and_si256(o, n);
    if constexpr (A == PutAction::InverseCopy) return _mm256_xor_si256(n, _mm256_set1_epi8(15));
    if constexpr (A == PutAction::Copy) return n;
    if constexpr (A == PutAction::Xor) return _mm256_xor_si256(o, n);
}

__attribute__((target("gfni,avx2"))) std::size_t packGfni(std::size_t from, const std::uint8_t* src,
                                                          std::size_t whole, unsigned char* dst, std::size_t bpp) {
    const __m256i select = _mm256_set1_epi64x(kPlaneSelectors);
    const __m256i lowDwords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    // Four groups' plane bytes (a dword a group) to four planes' bytes (a dword a plane).
    const __m256i transpose = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                               0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const auto sixtyFour = [&](std::size_t g) __attribute__((target("gfni,avx2"))) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * g));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * g + 32));
        // Each quadword's low four bytes: its group's planes 0..3.
        const __m256i pa = _mm256_permutevar8x32_epi32(_mm256_gf2p8affine_epi64_epi8(select, a, 0), lowDwords);
        const __m256i pb = _mm256_permutevar8x32_epi32(_mm256_gf2p8affine_epi64_epi8(select, b, 0), lowDwords);
        const __m256i t = _mm256_shuffle_epi8(_mm256_permute2x128_si256(pa, pb, 0x20), transpose);
        const __m128i first = _mm256_castsi256_si128(t), second = _mm256_extracti128_si256(t, 1);
        const __m128i planes01 = _mm_unpacklo_epi32(first, second), planes23 = _mm_unpackhi_epi32(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + g), planes01);
        _mm_storeh_pd(reinterpret_cast<double*>(dst + bpp + g), _mm_castsi128_pd(planes01));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * bpp + g), planes23);
        _mm_storeh_pd(reinterpret_cast<double*>(dst + 3 * bpp + g), _mm_castsi128_pd(planes23));
    };
    std::size_t g = from;
    for (; g + 8 <= whole; g += 8) sixtyFour(g);
    // The last whole bytes as the last eight again: the bytes they overlap
    // come out the same.
    if (g < whole && whole >= 8) {
        sixtyFour(whole - 8);
        g = whole;
    }
    const __m128i select1 = _mm_set1_epi64x(kPlaneSelectors);
    for (; g < whole; ++g) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 8 * g));
        const auto planes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_gf2p8affine_epi64_epi8(select1, eight, 0)));
        for (std::size_t p = 0; p < 4; ++p) dst[p * bpp + g] = static_cast<unsigned char>(planes >> (8 * p));
    }
    return g;
}

template <PutAction A>
__attribute__((target("gfni,avx2"))) std::size_t putGfni(std::size_t from, const unsigned char* planes,
                                                         std::size_t whole, std::uint8_t* dst, std::size_t bpp) {
    const __m256i select = _mm256_set1_epi64x(kPixelSelectors);
    // From four groups' plane bytes (plane-major) to a matrix a group:
    // bytes 7..4 planes 0..3; groups 0 and 1 in the low lane, 2 and 3 high.
    const __m256i place = _mm256_setr_epi8(-1, -1, -1, -1, 12, 8, 4, 0, -1, -1, -1, -1, 13, 9, 5, 1,  //
                                           -1, -1, -1, -1, 14, 10, 6, 2, -1, -1, -1, -1, 15, 11, 7, 3);
    const auto thirtyTwo = [&](__m128i planeBytes, std::uint8_t* out) __attribute__((target("gfni,avx2"))) {
        const __m256i matrices = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(planeBytes), place);
        const __m256i n = _mm256_gf2p8affine_epi64_epi8(select, matrices, 0);
        auto* d = reinterpret_cast<__m256i*>(out);
        if constexpr (A == PutAction::Copy || A == PutAction::InverseCopy) {
            _mm256_storeu_si256(d, combine256<A>(n, n));
        } else {
            _mm256_storeu_si256(d, combine256<A>(_mm256_loadu_si256(d), n));
        }
    };
    const auto sixtyFour = [&](std::size_t g) __attribute__((target("gfni,avx2"))) {
        const auto [first, second] = planeQuarters(planes, bpp, g);
        thirtyTwo(first, dst + 8 * g);
        thirtyTwo(second, dst + 8 * g + 32);
    };
    std::size_t g = from;
    for (; g + 8 <= whole; g += 8) sixtyFour(g);
    // The last whole bytes as the last eight again, where putting pixels
    // twice puts them once (all but Xor).
    if (A != PutAction::Xor && g < whole && whole >= 8) {
        sixtyFour(whole - 8);
        g = whole;
    }
    const __m128i select1 = _mm_set1_epi64x(kPixelSelectors);
    for (; g < whole; ++g) {
        std::uint64_t matrix = 0;
        for (std::size_t p = 0; p < 4; ++p) matrix |= std::uint64_t{planes[p * bpp + g]} << (56 - 8 * p);
        const __m128i n = _mm_gf2p8affine_epi64_epi8(select1, _mm_cvtsi64_si128(static_cast<long long>(matrix)), 0);
        std::uint64_t old = 0;
        std::memcpy(&old, dst + 8 * g, 8);
        const std::uint64_t v = combineWord<A>(old, static_cast<std::uint64_t>(_mm_cvtsi128_si64(n)));
        std::memcpy(dst + 8 * g, &v, 8);
    }
    return g;
}


// --- AVX-512 with GFNI and VBMI: 64 pixels, one affine and one byte shuffle --

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}
// GCC 12's AVX-512 headers start some intrinsics from a deliberately
// undefined vector, which its own flow analysis then warns about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Byte 8p + k of the planes is byte p of group k's quadword.
alignas(64) constexpr std::array<std::uint8_t, 64> kPlanesFromGroups = [] {
    std::array<std::uint8_t, 64> order{};
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 8; ++k) order[static_cast<std::size_t>(8 * p + k)] = static_cast<std::uint8_t>(8 * k + p);
    return order;
}();
// Group k's matrix: bytes 7..4 of quadword k are its planes 0..3, from byte
// 8p + k of the four plane rows side by side (bytes 3..0 are masked off).
alignas(64) constexpr std::array<std::uint8_t, 64> kGroupsFromPlanes = [] {
    std::array<std::uint8_t, 64> order{};
    for (int k = 0; k < 8; ++k)
        for (int p = 0; p < 4; ++p)
            order[static_cast<std::size_t>(8 * k + 7 - p)] = static_cast<std::uint8_t>(8 * p + k);
    return order;
}();

__attribute__((target("gfni,avx512f,avx512bw,avx512vbmi"))) std::size_t packAvx512(const std::uint8_t* src,
                                                                                   std::size_t whole,
                                                                                   unsigned char* dst,
                                                                                   std::size_t bpp) {
    const __m512i select = _mm512_set1_epi64(kPlaneSelectors);
    const __m512i gather = _mm512_load_si512(kPlanesFromGroups.data());
    const auto sixtyFour = [&](std::size_t g) __attribute__((target("gfni,avx512f,avx512bw,avx512vbmi"))) {
        const __m512i pixels = _mm512_loadu_si512(src + 8 * g);
        const __m512i planes = _mm512_permutexvar_epi8(gather, _mm512_gf2p8affine_epi64_epi8(select, pixels, 0));
        const __m256i four = _mm512_castsi512_si256(planes);
        const __m128i planes01 = _mm256_castsi256_si128(four), planes23 = _mm256_extracti128_si256(four, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + g), planes01);
        _mm_storeh_pd(reinterpret_cast<double*>(dst + bpp + g), _mm_castsi128_pd(planes01));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * bpp + g), planes23);
        _mm_storeh_pd(reinterpret_cast<double*>(dst + 3 * bpp + g), _mm_castsi128_pd(planes23));
    };
    std::size_t g = 0;
    for (; g + 8 <= whole; g += 8) sixtyFour(g);
    if (g < whole && whole >= 8) {  // as in packGfni
        sixtyFour(whole - 8);
        g = whole;
    }
    return g;
}

template <PutAction A>
__attribute__((target("avx512f,avx512bw"))) __m512i combine512(__m512i o, __m512i n) {
    if constexpr (A == PutAction::Or) return _mm512_or_si512(o, n);
    if constexpr (A == PutAction::And) return _mm512_and_si512(o, n);
    if constexpr (A == PutAction::InverseCopy) return _mm512_xor_si512(n, _mm512_set1_epi8(15));
    if constexpr (A == PutAction::Copy) return n;
    if constexpr (A == PutAction::Xor) return _mm512_xor_si512(o, n);
}

template <PutAction A>
__attribute__((target("gfni,avx512f,avx512bw,avx512vbmi"))) std::size_t putAvx512(const unsigned char* planes,
                                                                                  std::size_t whole,
                                                                                  std::uint8_t* dst,
                                                                                  std::size_t bpp) {
    const __m512i select = _mm512_set1_epi64(kPixelSelectors);
    const __m512i place = _mm512_load_si512(kGroupsFromPlanes.data());
    constexpr __mmask64 kMatrixBytes = 0xF0F0F0F0F0F0F0F0ull;
    const auto sixtyFour = [&](std::size_t g) __attribute__((target("gfni,avx512f,avx512bw,avx512vbmi"))) {
        const auto row = [&](std::size_t p) { return static_cast<long long>(load64(planes + p * bpp + g)); };
        const __m512i rows = _mm512_set_epi64(0, 0, 0, 0, row(3), row(2), row(1), row(0));
        const __m512i matrices = _mm512_maskz_permutexvar_epi8(kMatrixBytes, place, rows);
        const __m512i n = _mm512_gf2p8affine_epi64_epi8(select, matrices, 0);
        std::uint8_t* out = dst + 8 * g;
        // Copy and InverseCopy need not read what was there.
        const bool reads = A != PutAction::Copy && A != PutAction::InverseCopy;
        _mm512_storeu_si512(out, combine512<A>(reads ? _mm512_loadu_si512(out) : n, n));
    };
    std::size_t g = 0;
    for (; g + 8 <= whole; g += 8) sixtyFour(g);
    if (A != PutAction::Xor && g < whole && whole >= 8) {  // as in putGfni
        sixtyFour(whole - 8);
        g = whole;
    }
    return g;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // VT_BLOCK_X86

template <PutAction A>
void putRow(Kernel kernel, const unsigned char* planes, int w, std::uint8_t* dst) {
    const std::size_t bpp = bytesPerPlane(w);
    std::size_t g = 0;
#if defined(VT_BLOCK_X86)
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    if (kernel == Kernel::Avx512) g = putAvx512<A>(planes, whole, dst, bpp);
    if (kernel == Kernel::Gfni || kernel == Kernel::Avx512) g = putGfni<A>(g, planes, whole, dst, bpp);
    if (kernel == Kernel::Avx2) g = putAvx2<A>(planes, whole, dst, bpp);
    if (kernel != Kernel::Portable) g = putSse2<A>(g, planes, whole, dst, bpp);
#else
    (void)kernel;
#endif
    putPortable<A>(g, planes, w, dst, bpp);
}

}  // namespace

bool available(Kernel kernel) {
    switch (kernel) {
        case Kernel::Portable: return true;
#if defined(VT_BLOCK_X86)
        case Kernel::Sse2: return true;  // part of every x86-64
        case Kernel::Avx2: return __builtin_cpu_supports("avx2");
        case Kernel::Gfni: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
        case Kernel::Avx512:
            return __builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
#endif
        default: return false;
    }
}

Kernel best() {
    if (available(Kernel::Avx512)) return Kernel::Avx512;
    if (available(Kernel::Gfni)) return Kernel::Gfni;
    if (available(Kernel::Avx2)) return Kernel::Avx2;
    if (available(Kernel::Sse2)) return Kernel::Sse2;
    return Kernel::Portable;
}

void pack(Kernel kernel, const std::uint8_t* src, int w, unsigned char* dst) {
    const std::size_t bpp = bytesPerPlane(w);
    std::size_t g = 0;
#if defined(VT_BLOCK_X86)
    const std::size_t whole = static_cast<std::size_t>(w) / 8;
    if (kernel == Kernel::Avx512) g = packAvx512(src, whole, dst, bpp);
    if (kernel == Kernel::Gfni || kernel == Kernel::Avx512) g = packGfni(g, src, whole, dst, bpp);
    if (kernel == Kernel::Avx2) g = packAvx2(src, whole, dst, bpp);
    if (kernel != Kernel::Portable) g = packSse2(g, src, whole, dst, bpp);
#else
    (void)kernel;
#endif
    packPortable(g, src, w, dst, bpp);
}

void put(Kernel kernel, PutAction action, const unsigned char* planes, int w, std::uint8_t* dst) {
    switch (action) {
        case PutAction::Or: putRow<PutAction::Or>(kernel, planes, w, dst); break;
        case PutAction::And: putRow<PutAction::And>(kernel, planes, w, dst); break;
        case PutAction::InverseCopy: putRow<PutAction::InverseCopy>(kernel, planes, w, dst); break;
        case PutAction::Copy: putRow<PutAction::Copy>(kernel, planes, w, dst); break;
        case PutAction::Xor: putRow<PutAction::Xor>(kernel, planes, w, dst); break;
    }
}

}  // namespace vt::block_rows
