#pragma once
// The options that ask for a recording, the same in every program that
// makes one: --record FILE, --fps N, --record-scale S and --lossless.
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "output/recorder.h"

namespace vt::cli {

struct RecordingRequest {
    std::optional<std::filesystem::path> file;  // GIF or video, by its name's ending
    RecordingSettings settings;
    bool scaleGiven = false;
};

// The four options, writing into `request`; `recordHelp` is --record's
// line in --help, which says what is recorded.
std::vector<Option> recordingOptions(RecordingRequest& request, const char* recordHelp);

// Throws UsageError for a setting that would do nothing: --fps,
// --record-scale or --lossless without --record, --record-scale or
// --lossless for a GIF.
void checkRecordingSettings(const RecordingRequest& request);

}  // namespace vt::cli
