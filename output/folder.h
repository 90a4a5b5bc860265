#pragma once
// A folder that outputs go into, made with its missing parents when it is
// not there. The folders it made are removed again, if still empty, when the
// outputs never came.
#include <filesystem>
#include <vector>

namespace vt {

class OutputFolder {
public:
    // Throws OutputRefused when something other than a folder is at `path`,
    // OutputError when it cannot be made.
    explicit OutputFolder(std::filesystem::path path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The outputs are in it: nothing is removed.
    void keep() { keep_ = true; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<std::filesystem::path> made_;  // outermost first
    bool keep_ = false;
};

}  // namespace vt
