#pragma once
// Print Screen (and Ctrl+S): the picture as the window shows it, saved as a
// PNG into the pictures folder with the show time it stood from, and one line
// on stderr saying both. A picture that cannot be saved is one line on
// stderr; the show goes on.
//
// The window's thread only copies the picture: encoding and writing are done
// on a thread of the saver's own, with a few pictures waiting at most, so
// that no storm of presses holds the window up. A press that finds them all
// taken is not saved, nor is a repeat of a key held down (the display system
// may take very fast presses for one); how many were not is said in one line
// at the end.
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output/picture_file.h"
#include "platform/frame_snapshot.h"

namespace vt {

class PictureSaver {
public:
    static constexpr int kWaiting = 8;

    explicit PictureSaver(EnvironmentLookup env = processEnvironment());
    ~PictureSaver() { finish({}); }
    PictureSaver(const PictureSaver&) = delete;
    PictureSaver& operator=(const PictureSaver&) = delete;

    // Main thread: a copy of `frame` goes to be saved, under the time of day
    // of now; false when kWaiting pictures wait already (the press is counted).
    bool save(const FrameSnapshot& frame);
    // Main thread: a press that saves nothing (a repeat, or before any picture).
    void skip();
    // Saves what still waits, calling `step` after each picture, says how
    // many presses were not saved, and ends the thread. Later calls do nothing.
    void finish(const std::function<void()>& step);
    int notSaved() const;

private:
    struct Waiting {
        FrameSnapshot frame;
        std::tm local{};
    };
    void work();
    static void saveOne(const Waiting& w, const EnvironmentLookup& env);

    EnvironmentLookup env_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Waiting>> queue_;  // guarded by mutex_, as all below
    std::vector<std::unique_ptr<Waiting>> free_;
    int made_ = 0;
    int notSaved_ = 0;
    bool finishing_ = false;
    std::function<void()> step_;
    std::thread thread_;  // from the first press on
};

}  // namespace vt
