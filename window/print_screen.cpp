#include "window/print_screen.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include "output/picture_file.h"
#include "output/png_writer.h"
#include "platform/key_script.h"
#include "platform/quoted.h"

namespace vt {

void savePictureShown(const FrameSnapshot& frame) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    try {
        const auto path = savePictureFile(picturesFolder(processEnvironment()), local,
                                          encodeShownPicture(frame.pixels, frame.palette, frame.showNanos));
        // The show time lets a replay of the saved keys give the same picture.
        std::fprintf(stderr, "vantorelisas: picture of show time %s saved to %s\n",
                     formatShowTime(frame.showNanos).c_str(), printable(path.string()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantorelisas: the picture was not saved: %s\n", e.what());
    }
}

}  // namespace vt
