#include "platform/quoted.h"

#include <cstdint>
#include <cstdio>

namespace vt {

namespace {

// The code point of the UTF-8 character at the start of `text` and its
// length; length 0 when the bytes are no UTF-8 (overlong, a surrogate, cut).
struct Utf8 {
    std::uint32_t code = 0;
    std::size_t length = 0;
};

Utf8 decodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return {};
        code = (code << 6) | (c & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

// Characters a terminal shows as nothing, or that reorder what follows.
bool invisible(std::uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
}

// Calls take(piece, width) for each piece of the printable form of `text`,
// in order: a character as itself or an escape, `width` characters wide.
template <class Take>
void forEachPiece(std::string_view text, Take take) {
    char escape[16];
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        std::size_t step = 1;
        if (u >= 0x20 && u < 0x7f) {
            take(text.substr(i, 1), 1);
        } else if (u == '\n' || u == '\t' || u == '\r') {
            take(u == '\n' ? "\\n" : u == '\t' ? "\\t" : "\\r", 2);
        } else if (const Utf8 c = u >= 0x80 ? decodeUtf8(text.substr(i)) : Utf8{}; c.length > 0) {
            step = c.length;
            if (invisible(c.code)) {
                const int n = std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c.code));
                take(std::string_view(escape, static_cast<std::size_t>(n)), static_cast<std::size_t>(n));
            } else {
                take(text.substr(i, c.length), 1);
            }
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            take(std::string_view(escape, 4), 4);
        }
        i += step;
    }
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachPiece(text, [&](std::string_view piece, std::size_t) { out.append(piece); });
    return out;
}

std::string shortPrintable(std::string_view text) {
    std::size_t width = 0;
    forEachPiece(text, [&](std::string_view, std::size_t w) { width += w; });
    if (width <= kMostQuotedChars) return printable(text);
    // The start and the end, which say most of a path or of a long entry.
    constexpr std::size_t kHead = kMostQuotedChars / 2, kTail = kMostQuotedChars - kHead - 1;
    std::string out;
    std::size_t at = 0;
    bool cut = false;
    forEachPiece(text, [&](std::string_view piece, std::size_t w) {
        if (at + w <= kHead) {
            out.append(piece);
        } else if (at >= width - kTail) {
            out.append(piece);
        } else if (!cut) {
            out.append("…");
            cut = true;
        }
        at += w;
    });
    return out;
}

std::string quote(std::string_view text) {
    // Built by appends: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + string.
    std::string quoted(1, '\'');
    quoted.append(shortPrintable(text));
    quoted.push_back('\'');
    return quoted;
}

}  // namespace vt
