// For programs that have the video code linked in.
#include "platform/video_maker.h"

namespace vt {

VideoMaker& videoMaker() { return linkedVideoMaker(); }

}  // namespace vt
