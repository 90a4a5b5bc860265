/*
 * Describes the recording options as table entries whose functions store each value in one shared
 * RecordingRequest. Values are checked one by one during the parse; combinations can be judged
 * only afterwards, by checkRecordingSettings, because options may come in any order.
 */
#include "cli/recording_options.h"

#include <string>

namespace vt::cli {

// The functions returned hold a reference to `request`, which must outlive them.
std::vector<Option> recordingOptions(RecordingRequest& request, const char* recordHelp) {
    return {
        {"record", 0, "FILE", recordHelp,
         [&request](std::string_view v) {
             if (v.empty()) throw UsageError("bad --record value: expected a file name");
             request.file = std::filesystem::path(std::string(v));
         }},
        {"fps", 0, "N", "frames per second of show time in the recording, 1..100 (default 25 for a GIF, 60 for a video)",
         [&request](std::string_view v) {
             request.settings.framesPerSecond = static_cast<int>(wholeNumber("fps", v, 1, 100));
         }},
        {"record-scale", 0, "S",
         "each show pixel as S x S pixels of a video, 1..3 (default 2: every colour sample on one show pixel, so "
         "that no colour bleeds into the next)",
         [&request](std::string_view v) {
             request.settings.scale = static_cast<int>(wholeNumber("record-scale", v, 1, 3));
             // Noted apart from the value: --record-scale 2 asks for the default, and the number
             // alone would not show that it was given.
             request.scaleGiven = true;
         }},
        {"lossless", 0, nullptr,
         "record a video exactly, for archives: the palette's RGB itself, losslessly (H.264 High 4:4:4 "
         "Predictive in a .mp4, VP9 profile 1 in a .webm), which fewer players play",
         [&request](std::string_view) { request.settings.lossless = true; }},
    };
}

void checkRecordingSettings(const RecordingRequest& request) {
    // The first setting in this order that lacks a file is the one named, so --lossless --fps 30
    // complains about --fps.
    for (const auto& [given, name] : {std::pair{request.settings.framesPerSecond.has_value(), "--fps"},
                                      std::pair{request.scaleGiven, "--record-scale"},
                                      std::pair{request.settings.lossless, "--lossless"}}) {
        if (given && !request.file) throw UsageError(std::string(name) + " goes with --record: alone it does nothing");
    }
    // --fps is missing from the GIF checks because it applies to a GIF too.
    if (request.scaleGiven && request.file && recordsGif(*request.file)) {
        throw UsageError("--record-scale goes with a video (.mp4 or .webm): a GIF has the show's own pixels");
    }
    if (request.settings.lossless && request.file && recordsGif(*request.file)) {
        throw UsageError("--lossless goes with a video (.mp4 or .webm): a GIF is exact anyway");
    }
}

}  // namespace vt::cli
