#pragma once
// Reads the text chunks (tEXt) of a PNG file's bytes, for the tests of the
// pictures that say their show time.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

// The text of the first tEXt chunk with `keyword`, or nothing.
inline std::optional<std::string> pngText(const std::vector<std::uint8_t>& png, const std::string& keyword) {
    std::size_t at = 8;  // after the signature
    while (at + 12 <= png.size()) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                     (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        if (at + 12 + length > png.size()) return std::nullopt;
        const auto* type = reinterpret_cast<const char*>(&png[at + 4]);
        const auto* data = reinterpret_cast<const char*>(&png[at + 8]);
        if (std::memcmp(type, "tEXt", 4) == 0 && length > keyword.size() &&
            std::memcmp(data, keyword.c_str(), keyword.size() + 1) == 0)
            return std::string(data + keyword.size() + 1, length - keyword.size() - 1);
        at += 12 + length;
    }
    return std::nullopt;
}

}  // namespace vt::testing
