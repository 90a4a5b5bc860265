/*
 * Settles on a pictures folder from an environment lookup passed in, builds file names from a
 * local time and an attempt number, and stores finished PNG bytes under the first name found free.
 * The bytes are written once, before a name is settled; after that only the commit is repeated,
 * each time with the next name. The folder lookup ends at the current folder when nothing better
 * exists, while saving throws after its last attempt.
 */
#include "output/picture_file.h"

#include <cstdlib>
#include <fstream>

#include "output/file.h"

namespace vt {

namespace fs = std::filesystem;

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        // An empty variable counts as unset, so the callers go on to their next source.
        if (v == nullptr || *v == '\0') return std::nullopt;
        return std::string(v);
    };
}

namespace {

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/..." or an absolute path.
std::optional<fs::path> fromUserDirs(const EnvironmentLookup& env) {
    const auto home = env("HOME");
    fs::path config;
    if (auto c = env("XDG_CONFIG_HOME")) {
        config = *c;
    } else if (home) {
        config = fs::path(*home) / ".config";
    } else {
        return std::nullopt;
    }
    std::ifstream in(config / "user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=";
        // Only a match at the very start of the line counts, which passes over lines commented out
        // with '#'.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            if (!home) return std::nullopt;
            // "$HOME" is five characters. The slashes after it must go, since joining an absolute
            // path would discard the home folder: "$HOME/Pictures" leaves "Pictures".
            std::string rest = v.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            if (rest.empty()) return std::nullopt;  // set to $HOME itself: no pictures folder
            return fs::path(*home) / rest;
        }
        if (!v.empty() && v.front() == '/') return fs::path(v);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

fs::path picturesFolder(const EnvironmentLookup& env) {
    std::optional<fs::path> dir;
    if (auto v = env("XDG_PICTURES_DIR")) dir = fs::path(*v);
    if (!dir) dir = fromUserDirs(env);
    std::error_code ec;
    // With the error code, a folder that cannot be examined counts as absent instead of throwing.
    if (dir && fs::is_directory(*dir, ec)) return *dir;
    return fs::path(".");
}

std::string pictureFileName(const std::tm& local, int attempt) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("vantorelisas-") + stamp;
    if (attempt > 1) {
        name += '-';
        name += std::to_string(attempt);
    }
    return name + ".png";
}

fs::path savePictureFile(const fs::path& folder, const std::tm& local, std::span<const std::uint8_t> png) {
    const fs::path first = folder / pictureFileName(local, 1);
    OutputFile file(OutputTarget{first, first, first});
    file.write(png);
    constexpr int kMostAttempts = 10000;
    for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
        const std::string name = pictureFileName(local, attempt);
        if (file.commitIfFree(name)) return folder / name;
    }
    throw OutputError(cannotWrite(first, std::to_string(kMostAttempts) + " pictures of this second are there already"));
}

}  // namespace vt
