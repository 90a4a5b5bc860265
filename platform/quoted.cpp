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

// Appends the printable form of `text` to `out`, at most `most` characters
// of it; returns false when some of it was left out.
bool appendPrintable(std::string& out, std::string_view text, std::size_t most) {
    std::size_t shown = 0;
    char escape[16];
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        std::string_view piece;
        std::size_t step = 1, width = 1;
        if (u >= 0x20 && u < 0x7f) {
            piece = text.substr(i, 1);
        } else if (u == '\n' || u == '\t' || u == '\r') {
            piece = u == '\n' ? "\\n" : u == '\t' ? "\\t" : "\\r";
            width = 2;
        } else if (const Utf8 c = u >= 0x80 ? decodeUtf8(text.substr(i)) : Utf8{}; c.length > 0) {
            step = c.length;
            if (invisible(c.code)) {
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c.code));
                piece = escape;
                width = piece.size();
            } else {
                piece = text.substr(i, c.length);
            }
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            piece = escape;
            width = piece.size();
        }
        if (shown + width > most) return false;
        out.append(piece);
        shown += width;
        i += step;
    }
    return true;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendPrintable(out, text, std::string::npos);
    return out;
}

std::string quote(std::string_view text) {
    // Built by appends: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + string.
    std::string quoted(1, '\'');
    if (!appendPrintable(quoted, text, kMostQuotedChars)) quoted.append("…");
    quoted.push_back('\'');
    return quoted;
}

}  // namespace vt
