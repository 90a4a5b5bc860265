#pragma once
// An animated GIF read back whole, for the tests of recordings.
#include <gif_lib.h>

#include <string>

namespace vt::testing {

struct GifFile {
    explicit GifFile(const std::string& path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        if (gif) DGifSlurp(gif);
    }
    ~GifFile() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    // In hundredths of a second.
    int delayOf(int frame) const {
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, frame, &gcb);
        return gcb.DelayTime;
    }
    GifFileType* gif = nullptr;
};

}  // namespace vt::testing
