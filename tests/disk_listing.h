#pragma once
// What a test folder holds, as lines that say what each entry is.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vt::testing {

// One line per entry, sorted: "name: folder", "name: named pipe",
// "name: socket", "name: device", "name -> target", "name: PNG",
// "name: GIF" (each with its end; "broken PNG" without), or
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
            } else {
                lines.push_back(name + ": '" + bytes + "'");
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace vt::testing
