#pragma once
// What a test folder holds, as lines that say what each entry is.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vt::testing {

// Whether the bytes are MP4 boxes end to end, one of them the index ("moov").
inline bool wholeMp4(std::string_view bytes) {
    bool index = false;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (std::size_t i = 8; i < 16; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        if (size < 8 || size > bytes.size() - at) return false;
        index = index || bytes.substr(at + 4, 4) == "moov";
        at += size;
    }
    return index && at == bytes.size();
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One line per entry, sorted: "name: folder", "name: named pipe",
// "name: socket", "name: device", "name -> target", "name: PNG",
// "name: GIF" (each with its end; "broken PNG" without), "name: MP4" (its
// boxes filling the file, the index among them), "name: WebM", or
// "name: 'contents'" for anything else.
inline std::vector<std::string> listing(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            lines.push_back(name + " -> " + fs::read_symlink(e.path()).string());
        } else if (S_ISDIR(st.st_mode)) {
            lines.push_back(name + ": folder");
        } else if (S_ISFIFO(st.st_mode)) {
            lines.push_back(name + ": named pipe");
        } else if (S_ISSOCK(st.st_mode)) {
            lines.push_back(name + ": socket");
        } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            lines.push_back(name + ": device");
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const auto ends = [&](std::string_view tail) {
                return bytes.size() >= tail.size() && bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0;
            };
            if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) {
                lines.push_back(name + (ends(std::string_view("IEND\xae\x42\x60\x82", 8)) ? ": PNG" : ": broken PNG"));
            } else if (bytes.rfind("GIF89a", 0) == 0) {
                lines.push_back(name + (ends(";") ? ": GIF" : ": broken GIF"));
            } else if (bytes.size() >= 8 && bytes.compare(4, 4, "ftyp") == 0) {
                lines.push_back(name + (wholeMp4(bytes) ? ": MP4" : ": broken MP4"));
            } else if (bytes.rfind("\x1a\x45\xdf\xa3", 0) == 0) {
                lines.push_back(name + ": WebM");
            } else {
                lines.push_back(name + ": '" + bytes + "'");
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace vt::testing
