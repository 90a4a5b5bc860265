#pragma once
// The row kernels of the image blocks: one screen row of w attribute bytes
// to and from its four plane rows of ceil(w / 8) bytes (plane 0 first,
// leftmost pixel in bit 7, bits past the last pixel 0).
//
// Five versions give the same bytes: a portable one working on eight pixels
// in a 64-bit word, one with SSE2, one with AVX2, one with GFNI (besides
// AVX2) and one with AVX-512 (GFNI and VBMI), picked at run time. Tests call
// each one directly.
#include <cstddef>
#include <cstdint>

#include "device/device.h"

namespace vt::block_rows {

enum class Kernel { Portable, Sse2, Avx2, Gfni, Avx512 };

bool available(Kernel kernel);
Kernel best();

constexpr std::size_t bytesPerPlane(int w) { return (static_cast<std::size_t>(w) + 7) / 8; }

// Packs src[0 .. w-1] into the four plane rows at dst. Only bits 0..3 of each
// attribute byte count.
void pack(Kernel kernel, const std::uint8_t* src, int w, unsigned char* dst);

// Combines the four plane rows at planes with dst[0 .. w-1] by the action.
// Nothing past dst[w - 1] is read or written.
void put(Kernel kernel, PutAction action, const unsigned char* planes, int w, std::uint8_t* dst);

}  // namespace vt::block_rows
