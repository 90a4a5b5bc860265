#pragma once
// What a video's container says, read from its bytes as a player reads them:
// the order of its top-level parts (the index before the frames?) and the
// colour tags it carries beside the stream's own.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

// The colour tags as ISO/IEC 23091-2 numbers them (the same in MP4's "colr"
// box and in WebM's Colour element): 1 is BT.709, 13 sRGB's transfer, matrix
// 0 RGB; range true for full range.
struct ContainerColour {
    int primaries = -1, transfer = -1, matrix = -1;
    bool fullRange = false;
    friend bool operator==(const ContainerColour&, const ContainerColour&) = default;
};

struct ContainerLayout {
    std::vector<std::string> parts;  // top level (MP4) or the segment's children (WebM), in file order
    std::optional<ContainerColour> colour;
};

namespace detail {

inline std::uint64_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// MP4: boxes of a 32-bit size (or 1 and a 64-bit one) and a four-letter type.
inline ContainerLayout mp4(const std::vector<std::uint8_t>& b) {
    ContainerLayout layout;
    for (std::size_t at = 0; at + 8 <= b.size();) {
        std::uint64_t size = bigEndian(b, at, 4);
        const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (size == 1 && at + 16 <= b.size()) size = bigEndian(b, at + 8, 8);
        if (size < 8 || at + size > b.size()) break;
        layout.parts.push_back(type);
        if (type == "moov") {
            // The sample entry's "colr" box of type "nclx".
            const std::string tag = "colrnclx";
            for (std::size_t i = at; i + tag.size() + 7 <= at + size; ++i) {
                if (std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(i))) {
                    const std::size_t v = i + tag.size();
                    layout.colour = ContainerColour{static_cast<int>(bigEndian(b, v, 2)), static_cast<int>(bigEndian(b, v + 2, 2)),
                                                    static_cast<int>(bigEndian(b, v + 4, 2)), (b[v + 6] & 0x80) != 0};
                    break;
                }
            }
        }
        at += size;
    }
    return layout;
}

// EBML: an ID and a size, each a number whose first byte's leading zeros
// say how many bytes follow.
struct Element {
    std::uint32_t id = 0;
    std::size_t data = 0, size = 0;  // where its content starts, and its length
};
inline std::optional<Element> element(const std::vector<std::uint8_t>& b, std::size_t at) {
    const auto length = [&](std::size_t i) -> int {
        if (i >= b.size() || b[i] == 0) return 0;
        int n = 1;
        while (!(b[i] & (0x80 >> (n - 1)))) ++n;
        return n;
    };
    const int idBytes = length(at);
    if (idBytes == 0 || idBytes > 4) return std::nullopt;
    const int sizeBytes = length(at + static_cast<std::size_t>(idBytes));
    if (sizeBytes == 0 || at + static_cast<std::size_t>(idBytes + sizeBytes) > b.size()) return std::nullopt;
    Element e;
    e.id = static_cast<std::uint32_t>(bigEndian(b, at, idBytes));
    std::uint64_t size = bigEndian(b, at + static_cast<std::size_t>(idBytes), sizeBytes);
    size &= ~(std::uint64_t{0x80} << (8 * (sizeBytes - 1) - (sizeBytes - 1)));
    e.data = at + static_cast<std::size_t>(idBytes + sizeBytes);
    e.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size() - e.data));
    return e;
}

inline std::vector<Element> children(const std::vector<std::uint8_t>& b, const Element& parent) {
    std::vector<Element> found;
    for (std::size_t at = parent.data; at < parent.data + parent.size;) {
        const auto e = element(b, at);
        if (!e) break;
        found.push_back(*e);
        at = e->data + e->size;
    }
    return found;
}

inline std::string webmName(std::uint32_t id) {
    switch (id) {
        case 0x114D9B74: return "SeekHead";
        case 0x1549A966: return "Info";
        case 0x1654AE6B: return "Tracks";
        case 0x1C53BB6B: return "Cues";
        case 0x1F43B675: return "Cluster";
        case 0x1254C367: return "Tags";
        case 0xEC: return "Void";
        default: return "other";
    }
}

inline ContainerLayout webm(const std::vector<std::uint8_t>& b) {
    ContainerLayout layout;
    const auto header = element(b, 0);
    if (!header || header->id != 0x1A45DFA3) return layout;
    const auto segment = element(b, header->data + header->size);
    if (!segment || segment->id != 0x18538067) return layout;
    for (const Element& part : children(b, *segment)) {
        const std::string name = webmName(part.id);
        // One entry for a run of clusters.
        if (!(name == "Cluster" && !layout.parts.empty() && layout.parts.back() == name)) layout.parts.push_back(name);
        if (name != "Tracks") continue;
        for (const Element& track : children(b, part)) {
            for (const Element& video : children(b, track)) {
                if (video.id != 0xE0) continue;
                for (const Element& colour : children(b, video)) {
                    if (colour.id != 0x55B0) continue;
                    ContainerColour c;
                    for (const Element& v : children(b, colour)) {
                        const int value = static_cast<int>(bigEndian(b, v.data, static_cast<int>(v.size)));
                        if (v.id == 0x55B1) c.matrix = value;
                        if (v.id == 0x55B9) c.fullRange = value == 2;
                        if (v.id == 0x55BA) c.transfer = value;
                        if (v.id == 0x55BB) c.primaries = value;
                    }
                    layout.colour = c;
                }
            }
        }
    }
    return layout;
}

}  // namespace detail

// An MP4 (by its "ftyp") or a WebM.
inline ContainerLayout containerLayout(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > 8 && std::string(bytes.begin() + 4, bytes.begin() + 8) == "ftyp") return detail::mp4(bytes);
    return detail::webm(bytes);
}

}  // namespace vt::testing
