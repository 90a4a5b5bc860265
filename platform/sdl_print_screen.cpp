/*
 * Encodes one snapshot's pixels and palette as a PNG and hands it with the local time to
 * savePictureFile; a std::exception on the way is reported on stderr and goes no further.
 */
#include "platform/sdl_print_screen.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include "platform/picture_file.h"
#include "platform/png_writer.h"

namespace vt {

void savePictureShown(const FrameSnapshot& frame) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    try {
        savePictureFile(picturesFolder(processEnvironment()), local,
                        encodePng(kScreenWidth, kScreenHeight, frame.pixels, frame.palette));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantorelisas: the picture was not saved: %s\n", e.what());
    }
}

}  // namespace vt
