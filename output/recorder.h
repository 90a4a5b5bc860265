#pragma once
// A recording of a run, made of the pictures the display is given and written
// as it goes. It takes its file's name only when finished; destroyed before
// that, it leaves nothing behind.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "device/screen.h"
#include "output/file.h"

namespace vt {

class Recorder {
public:
    virtual ~Recorder() = default;
    // Every picture handed to the display, with the show time from which it stands.
    virtual void observe(const Screen& screen, std::int64_t nanos) = 0;
    // Writes what is left and puts the file in place; `endNanos` is when the
    // run ended. Throws OutputError.
    virtual void finish(std::int64_t endNanos) = 0;
    virtual int framesWritten() const = 0;
};

struct RecordingSettings {
    std::optional<int> framesPerSecond;  // the format's own default when not given
    int scale = 2;                       // a show pixel as scale x scale pixels of a video
    bool lossless = false;               // a video of the palette's RGB itself, for archives
};

// The kinds of recording, by the file's extension: .gif an animated GIF at 25
// frames per second, .mp4 H.264 and .webm VP9 at 60 (output/video_encodings.cpp).
// Throws OutputRefused when the name asks for no kind of recording or for one
// the installed libraries cannot make.
void checkRecordingFormat(const std::filesystem::path& file);

// The name's extension in lower case, which says the kind of recording.
inline std::string recordingExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}
// Whether the name asks for an animated GIF, which has the show's own pixels.
inline bool recordsGif(const std::filesystem::path& file) { return recordingExtension(file) == ".gif"; }

// The recorder for the target's kind of file. Throws OutputError when the
// file cannot be started.
std::unique_ptr<Recorder> openRecorder(const OutputTarget& target, const RecordingSettings& settings,
                                       const FileSystemCalls& calls = systemFileCalls());

}  // namespace vt
