#pragma once
// Every output a program is asked for, checked before the show plays: each
// path can take its file, no two outputs are one file, and a recording's
// name asks for a kind of recording this build can make. The same checks,
// in the same order, for every program.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/file.h"
#include "output/folder.h"

namespace vt {

// An output as the command line named it: "--shot 2:title.png" and its path.
struct OutputRequest {
    std::string label;
    std::filesystem::path path;
};

// A folder that the program fills with files of fixed names; it is made
// (but not its parent) when checked, and removed again unless kept.
struct FolderRequest {
    std::string label;  // "--dump-pictures DIR"; each file is "(its NAME)" after it
    std::filesystem::path path;
    std::vector<std::string> fileNames;
};

struct OutputRequests {
    std::optional<FolderRequest> folder;
    std::vector<OutputRequest> files;
    std::optional<OutputRequest> recording;
};

struct CheckedOutputs {
    std::unique_ptr<OutputFolder> folder;
    std::map<std::string, OutputTarget> folderFiles;  // by file name
    std::vector<OutputTarget> files;                  // in the order requested
    std::optional<OutputTarget> recording;
};

// The folder first, since other outputs may go into it; then its files, the
// other files and the recording. Throws OutputRefused or OutputError;
// whatever it made goes with it.
CheckedOutputs checkOutputs(const OutputRequests& requests);

// A program's exit status for an output that failed: 2 for a path refused
// before anything was written, 1 for one that could not be written.
int exitStatusOf(const OutputError& error);

}  // namespace vt
