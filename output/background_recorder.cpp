/*
 * Passes pictures from the caller's thread to one encoding thread. A Picture moves from free_ to
 * observe(), which fills it, then through queue_ to work(), which encodes it and puts it back in
 * free_. mutex_ guards the state both threads share, but copying and encoding run outside it, so
 * neither side waits for the other's slow part. An encoder error is stored in error_ and reaches
 * the caller through the constructor or finish().
 */
#include "output/background_recorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace vt {

namespace {
// Below the show's threads, so that the encoder takes only what they leave.
constexpr int kRecordingNiceness = 10;
}  // namespace

BackgroundRecorder::BackgroundRecorder(Open open, int slots) : slotsLeft_(slots) {
    thread_ = std::thread([this, open = std::move(open)] { work(open); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return opened_ || error_; });
    // A constructor that throws gets no destructor call, and destroying a joinable std::thread
    // ends the program, so a failed opening is joined here.
    if (!error_) return;
    lock.unlock();
    thread_.join();
    std::rethrow_exception(error_);
}

BackgroundRecorder::~BackgroundRecorder() {
    // After finish() the thread is already joined and nothing is left to abandon.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        abandon_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void BackgroundRecorder::work(const Open& open) {
    // On Linux a thread's nice value is its own, and the threads it starts
    // inherit it: the encoder's threads run at this one's priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRecordingNiceness);
    std::unique_ptr<Recorder> recorder;
    try {
        recorder = open();
    } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        cv_.notify_all();
        return;
    }
    std::unique_lock lock(mutex_);
    opened_ = true;
    cv_.notify_all();
    for (;;) {
        // abandon_ is tested first and leaves queued pictures unencoded; endNanos_ counts only
        // once the queue is empty, so pictures queued before the end are handled first.
        cv_.wait(lock, [&] { return !queue_.empty() || endNanos_ || abandon_; });
        if (abandon_) return;  // the recorder, unfinished, takes its file with it
        if (queue_.empty()) {
            const bool failed = static_cast<bool>(error_);
            const std::int64_t end = *endNanos_;
            lock.unlock();
            std::exception_ptr error;
            try {
                if (!failed) recorder->finish(end);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error) error_ = error;
            framesWritten_ = recorder->framesWritten();
            return;
        }
        std::unique_ptr<Picture> picture = std::move(queue_.front());
        queue_.pop_front();
        // After an error the queue is still emptied, without encoding, so that work() reaches the
        // end and finish() can join it.
        const bool failed = static_cast<bool>(error_);
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                recorder->observe(picture->screen, picture->nanos);
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error) error_ = error;
        framesWritten_ = recorder->framesWritten();
        free_.push_back(std::move(picture));
    }
}

void BackgroundRecorder::observe(const Screen& screen, std::int64_t nanos) {
    std::unique_ptr<Picture> slot;
    {
        std::lock_guard lock(mutex_);
        if (error_ || endNanos_) return;
        if (!free_.empty()) {
            slot = std::move(free_.back());
            free_.pop_back();
        } else if (slotsLeft_ > 0) {
            --slotsLeft_;
        } else {
            // With two slots, a third picture that arrives while both are queued or being encoded
            // ends here; only the first such picture sets firstNanos.
            if (dropped_.pictures++ == 0) dropped_.firstNanos = nanos;
            return;
        }
    }
    // The slot belongs to this call alone now, so allocating it and copying its 307,200 pixel
    // bytes need no lock.
    if (!slot) slot = std::make_unique<Picture>();
    slot->screen = screen;
    slot->nanos = nanos;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(slot));
    }
    cv_.notify_all();
}

void BackgroundRecorder::finish(std::int64_t endNanos) {
    {
        std::lock_guard lock(mutex_);
        if (endNanos_) return;
        endNanos_ = endNanos;
    }
    cv_.notify_all();
    thread_.join();
    // The join has ended the only other thread that sets error_, so it is read without the lock.
    if (error_) std::rethrow_exception(error_);
}

int BackgroundRecorder::framesWritten() const {
    std::lock_guard lock(mutex_);
    return framesWritten_;
}

BackgroundRecorder::Dropped BackgroundRecorder::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace vt
