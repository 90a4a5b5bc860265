/*
 * Moves the saving of pictures from the calling thread to one worker. Slots go round: save() takes
 * one from free_, or makes it, fills it and puts it on queue_; work() writes it out and returns it
 * to free_. mutex_ guards the lists and counters but is let go while a frame is copied or a file
 * written. finish() has the worker empty queue_ before joining it.
 */
#include "window/print_screen.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "output/png_writer.h"
#include "platform/key_script.h"
#include "platform/quoted.h"

namespace vt {

PictureSaver::PictureSaver(EnvironmentLookup env) : env_(std::move(env)) {}

bool PictureSaver::save(const FrameSnapshot& frame) {
    std::unique_ptr<Waiting> slot;
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return false;
        if (!free_.empty()) {
            slot = std::move(free_.back());
            free_.pop_back();
        } else if (made_ < kWaiting) {
            // made_ counts the slots ever made, the one being written included: after eight
            // presses with no file finished, the ninth is turned away.
            ++made_;
        } else {
            ++notSaved_;
            return false;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    }
    if (!slot) slot = std::make_unique<Waiting>();
    slot->frame = frame;
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &slot->local);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(slot));
    }
    cv_.notify_all();
    return true;
}

void PictureSaver::skip() {
    std::lock_guard lock(mutex_);
    ++notSaved_;
}

void PictureSaver::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return !queue_.empty() || finishing_; });
        // Empty here means finishing_ is set, so the thread ends only once nothing waits.
        if (queue_.empty()) return;
        std::unique_ptr<Waiting> w = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        saveOne(*w, env_);
        lock.lock();
        free_.push_back(std::move(w));
        // Runs with mutex_ held, so a step must not call save(), skip() or notSaved().
        if (step_) step_();
    }
}

void PictureSaver::saveOne(const Waiting& w, const EnvironmentLookup& env) {
    // An exception leaving the worker's thread would end the whole program.
    try {
        const auto path = savePictureFile(picturesFolder(env), w.local,
                                          encodeShownPicture(w.frame.pixels, w.frame.palette, w.frame.showNanos));
        // The show time lets a replay of the saved keys give the same picture.
        std::fprintf(stderr, "vantorelisas: picture of show time %s saved to %s\n",
                     formatShowTime(w.frame.showNanos).c_str(), printable(path.string()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantorelisas: the picture was not saved: %s\n", e.what());
    }
}

void PictureSaver::finish(const std::function<void()>& step) {
    std::thread t;
    int notSaved = 0;
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return;
        finishing_ = true;
        step_ = step;
        // Taken out under the lock but joined after it: the worker needs mutex_ to empty the
        // queue, so joining with it held would never return.
        t = std::move(thread_);
        notSaved = notSaved_;
    }
    cv_.notify_all();
    if (t.joinable()) t.join();
    if (notSaved > 0) {
        std::fprintf(stderr,
                     "vantorelisas: %d %s of Print Screen or Ctrl+S not saved (%d pictures were still waiting "
                     "to be saved, or a key held down repeated)\n",
                     notSaved, notSaved == 1 ? "press" : "presses", kWaiting);
    }
}

int PictureSaver::notSaved() const {
    std::lock_guard lock(mutex_);
    return notSaved_;
}

}  // namespace vt
