#pragma once
// 8 x 16 glyphs for character codes 32..126, made at build time from the
// VGA console font (code page 437 shapes). Row 0 is the top; bit 7 the left.
#include <array>
#include <cstdint>

namespace vt {

inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 126;
extern const std::array<std::array<std::uint8_t, 16>, kLastGlyph - kFirstGlyph + 1> kGlyphs;

}  // namespace vt
