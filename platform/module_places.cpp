/*
 * Builds a module's two candidate paths from the running program's own path, read from a /proc
 * link; whether a file exists at either is not checked here.
 */
#include "platform/module_places.h"

#include <system_error>

namespace vt {

namespace fs = std::filesystem;

std::vector<fs::path> modulePlaces(const std::string& fileName, std::string& problem) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        problem = "the program cannot tell where it is (/proc/self/exe: " + error.message() + ")";
        return {};
    }
    return {program.parent_path() / VT_MODULE_DIR_FROM_BINDIR / fileName, program.parent_path() / fileName};
}

}  // namespace vt
