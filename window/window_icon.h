#pragma once
// The window's icon: the desktop icon's saucer, made at build time by
// tools/make_icon.cpp (which writes kWindowIconArgb) and set on the window
// as it is made, for the window manager's title bars and task lists.
#include <array>
#include <cstdint>

namespace vt {

inline constexpr int kWindowIconSize = 128;
// 0xAARRGGBB, row by row.
extern const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIconArgb;

}  // namespace vt
