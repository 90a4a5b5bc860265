#pragma once
// Where the programs' modules (the video code, the window's Wayland window
// without OpenGL) are looked for: where the install puts them, relative to
// the program, and beside the program, as a build leaves them; never on a
// search path, so that no other file can stand in for one.
#include <filesystem>
#include <string>
#include <vector>

namespace vt {

// The places of module `fileName`, in that order; none, with `problem` said,
// when the program cannot tell where it is.
std::vector<std::filesystem::path> modulePlaces(const std::string& fileName, std::string& problem);

}  // namespace vt
