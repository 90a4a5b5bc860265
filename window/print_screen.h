#pragma once
// Print Screen: the picture as the window shows it, saved as a PNG into the
// pictures folder with the show time it stood from, and one line on stderr
// saying both. A picture that cannot be saved is one line on stderr; the show
// goes on.
#include "platform/frame_snapshot.h"

namespace vt {

void savePictureShown(const FrameSnapshot& frame);

}  // namespace vt
