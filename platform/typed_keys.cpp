/*
 * Turns UTF-8 text into one-byte key texts and counts its characters. Both public functions walk
 * the text through the same decoder, so they agree on what a character is; textInputKeys then
 * looks each one up in two tables. Nothing is kept between calls, so a character split across two
 * calls is lost.
 */
#include "platform/typed_keys.h"

#include <array>
#include <optional>

namespace vt {

namespace {

// Code page 437 from 0x80 to 0xAF and from 0xE0 to 0xFF (the rows between are
// box drawing, which no keyboard types).
constexpr std::array<char32_t, 48> kCp437From80 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB};
constexpr std::array<char32_t, 32> kCp437FromE0 = {
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0};

std::optional<unsigned char> displayCode(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<unsigned char>(c);
    // The position gives the code: 0xE9 sits at index 2, so it becomes 0x82.
    for (std::size_t i = 0; i < kCp437From80.size(); ++i)
        if (kCp437From80[i] == c) return static_cast<unsigned char>(0x80 + i);
    for (std::size_t i = 0; i < kCp437FromE0.size(); ++i)
        if (kCp437FromE0[i] == c) return static_cast<unsigned char>(0xE0 + i);
    // Control characters and 127 end up here too, being in neither table.
    return std::nullopt;
}

// Calls `each` with every character of `utf8`; bytes that are not UTF-8 are skipped.
template <class Each>
void forEachCharacter(std::string_view utf8, Each each) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The leading bits give the length; a stray continuation byte (binary 10xxxxxx) gets 0.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // The size test keeps the loop below from reading past the end when the text stops
        // mid-character.
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        // The mask drops the length bits: for C3 A9 it is 0x1F, leaving 3, and 3 * 64 + 0x29 is
        // 0xE9.
        char32_t c = length == 1 ? b : (b & (0xFF >> (length + 1)));
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        each(c);
    }
}

}  // namespace

std::vector<KeyText> textInputKeys(std::string_view utf8, const KeyText& lacking) {
    std::vector<KeyText> out;
    forEachCharacter(utf8, [&](char32_t c) {
        if (auto code = displayCode(c)) {
            out.emplace_back(1, static_cast<char>(*code));
        } else if (!lacking.empty()) {
            out.push_back(lacking);
        }
    });
    return out;
}

// Characters without a display code count too, so this can exceed the number of keys textInputKeys
// returns.
std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    forEachCharacter(utf8, [&n](char32_t) { ++n; });
    return n;
}

}  // namespace vt
