#pragma once
// Where and under which name the window's Print Screen key saves the picture:
// the user's XDG pictures folder (or the current folder when there is none),
// a time-stamped name, and never over an existing file.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vt {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvironmentLookup processEnvironment();

// $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of user-dirs.dirs, when
// that folder exists; else the current folder.
std::filesystem::path picturesFolder(const EnvironmentLookup& env);

// vantorelisas-YYYYMMDD-HHMMSS.png, and -2, -3, ... before the dot for later tries.
std::string pictureFileName(const std::tm& local, int attempt);

// Saves `png` in `folder` under the first free name for `local`; returns the
// path. A name is taken by exclusive creation, which every file system has,
// so no file is ever overwritten. Throws OutputError when it cannot be written.
std::filesystem::path savePictureFile(const std::filesystem::path& folder, const std::tm& local,
                                      std::span<const std::uint8_t> png);

}  // namespace vt
