#pragma once
// Characters typed on a keyboard as the show's one-byte key texts: ASCII as it
// is, other characters through the display's character set (code page 437)
// where it has them. Shared by every backend that reads typed text.
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vt {

// The key texts of the characters of `utf8`, in order: each its one-byte
// code, or `lacking` for a character the display's set does not have (the
// key that typed it, key_positions.h; dropped when `lacking` is empty).
// Bytes that are not UTF-8 are dropped.
std::vector<KeyText> textInputKeys(std::string_view utf8, const KeyText& lacking = {});
// The characters of `utf8`, bytes that are not UTF-8 left out.
std::size_t characterCount(std::string_view utf8);

}  // namespace vt
