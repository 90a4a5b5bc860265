/*
 * Turns a row of pixels into colour table indices, marks the unchanged ones and gathers which
 * attributes occur. A plain loop works on any processor; an x86 version takes sixteen pixels at a
 * time and leaves the rest of the row to the plain loop, so both must give the same results. The
 * choice between them is made once, on the first call that does not name a kernel.
 */
#include "output/gif_frame_rows.h"

#include "output/gif_lzw.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VT_GIF_X86 1
#endif

namespace vt::gif_rows {

namespace {

RowFacts portable(const std::uint8_t* now, const std::uint8_t* was, std::size_t n, const IndexTable& index, bool mark,
                  std::uint8_t* out) {
    unsigned present = 0, changed = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned a = now[i] & 15u;
        // Testing `mark` first keeps `was` unread without it.
        const bool same = mark && now[i] == was[i];
        out[i] = static_cast<std::uint8_t>(index[a] | (same ? GifLzwEncoder::kEither : 0));
        present |= 1u << a;
        if (!same) {
            changed |= 1u << a;
            ++count;
        }
    }
    return {static_cast<std::uint16_t>(present), static_cast<std::uint16_t>(changed), count};
}

#if VT_GIF_X86
// The target attribute allows these instructions in this function alone, so it must not run where
// available() says no.
__attribute__((target("ssse3,popcnt"))) RowFacts ssse3(const std::uint8_t* now, const std::uint8_t* was,
                                                       std::size_t n, const IndexTable& index, bool mark,
                                                       std::uint8_t* out) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index.data()));
    const __m128i low = _mm_set1_epi8(15), either = _mm_set1_epi8(static_cast<char>(GifLzwEncoder::kEither));
    // Attributes as one bit of a byte each, 0-7 by one shuffle and 8-15 by
    // another; of the changed pixels, the same under the changed ones' mask.
    const __m128i bitLow = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i bitHigh = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
    __m128i presentLow = _mm_setzero_si128(), presentHigh = _mm_setzero_si128();
    __m128i changedLow = _mm_setzero_si128(), changedHigh = _mm_setzero_si128();
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i));
        // The byte shuffle gives 0 for a selector with its top bit set, so the high bits are
        // cleared first.
        const __m128i attribute = _mm_and_si128(a, low);
        __m128i same = _mm_setzero_si128();
        // Compares whole bytes, as the plain loop does, not just attributes.
        if (mark) same = _mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i)));
        const __m128i v = _mm_or_si128(_mm_shuffle_epi8(table, attribute), _mm_and_si128(same, either));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        // Attribute 10 finds 0 in bitLow and 4 in bitHigh, which is bit 2 of the high byte and so
        // bit 10 of the result.
        const __m128i l = _mm_shuffle_epi8(bitLow, attribute), h = _mm_shuffle_epi8(bitHigh, attribute);
        presentLow = _mm_or_si128(presentLow, l);
        presentHigh = _mm_or_si128(presentHigh, h);
        changedLow = _mm_or_si128(changedLow, _mm_andnot_si128(same, l));
        changedHigh = _mm_or_si128(changedHigh, _mm_andnot_si128(same, h));
        // Five unchanged pixels set five mask bits and add 11; without `mark` the mask is empty
        // and a block adds 16.
        count += 16 - static_cast<std::size_t>(_mm_popcnt_u32(static_cast<unsigned>(_mm_movemask_epi8(same))));
    }
    const auto bits = [](__m128i lowBytes, __m128i highBytes) __attribute__((target("ssse3"))) {
        alignas(16) std::uint8_t l[16], h[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), lowBytes);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), highBytes);
        unsigned lo = 0, hi = 0;
        for (int k = 0; k < 16; ++k) {
            lo |= l[k];
            hi |= h[k];
        }
        return static_cast<std::uint16_t>(lo | hi << 8);
    };
    RowFacts facts{bits(presentLow, presentHigh), bits(changedLow, changedHigh), count};
    // A row of 37 pixels leaves 5 for the plain loop after two blocks.
    facts |= portable(now + i, was + i, n - i, index, mark, out + i);
    return facts;
}
#endif

Kernel best() { return available(Kernel::Ssse3) ? Kernel::Ssse3 : Kernel::Portable; }

}  // namespace

bool available(Kernel k) {
    switch (k) {
        case Kernel::Portable: return true;
#if VT_GIF_X86
        // Both features are asked for because ssse3() is built with both.
        case Kernel::Ssse3: return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif
        // Reached for Ssse3 where the x86 code is not built in.
        default: return false;
    }
}

RowFacts indexRow(Kernel k, const std::uint8_t* now, const std::uint8_t* was, std::size_t n, const IndexTable& index,
                  bool mark, std::uint8_t* out) {
#if VT_GIF_X86
    // The processor is not checked here: a caller naming Ssse3 must have asked available().
    // Without the x86 code the name falls through to the plain loop.
    if (k == Kernel::Ssse3) return ssse3(now, was, n, index, mark, out);
#endif
    return portable(now, was, n, index, mark, out);
}

RowFacts indexRow(const std::uint8_t* now, const std::uint8_t* was, std::size_t n, const IndexTable& index, bool mark,
                  std::uint8_t* out) {
    // A static local is set once, so the processor is asked on the first row only.
    static const Kernel kernel = best();
    return indexRow(kernel, now, was, n, index, mark, out);
}

}  // namespace vt::gif_rows
