#pragma once
// The window's recording, once the show in the window is over: the replay
// behind it may still have some of the show to record. Until the file is
// complete the terminal says how far it is ("finishing x.webm: 63 % (18.3 of
// 29.0 s of show)"), in place on a terminal and a line now and then
// otherwise, after a second of nothing to say. The first end signal (Ctrl+C)
// ends the recording where it has got to, a whole file; the second leaves at
// once, without it. A recording that stops moving on for a minute is stuck:
// the program says so and leaves without it.
#include <string>

#include "output/file.h"
#include "output/replay_recording.h"

namespace vt {

// Main thread, with the end signals blocked. Returns 0 when the file is in
// place, 1 (after saying why) when it could not be made.
int finishRecording(ReplayRecording& recording, const OutputTarget& target);

}  // namespace vt
