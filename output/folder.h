#pragma once
// A folder that outputs go into, made when it is not there. Like an output
// file, it needs its parent folder: only the last folder of the path is made,
// and removed again, if still empty, when the outputs never came.
#include <filesystem>

namespace vt {

class OutputFolder {
public:
    // Throws OutputRefused when something other than a folder is at `path`,
    // OutputError when it cannot be made (its parent missing, say).
    explicit OutputFolder(std::filesystem::path path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The outputs are in it: nothing is removed.
    void keep() { keep_ = true; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool made_ = false;
    bool keep_ = false;
};

}  // namespace vt
