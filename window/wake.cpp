/*
 * Carries wakes from other threads to the main thread, through an eventfd or a registered SDL
 * event. pending_ folds many wakes into one: wake() sets it, and wait() or isWake() clears it once
 * the wake has arrived.
 */
#include "window/wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vt {

bool MainThreadWake::start(const X11Connection& x11) {
    event_ = SDL_RegisterEvents(1);
    if (event_ == static_cast<Uint32>(-1)) return false;
    if (x11.isOpen()) {
        fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // Set only with a working eventfd; otherwise wait() and wake() both keep to SDL's way.
        if (fd_ >= 0) x11_ = &x11;
    }
    return true;
}

void MainThreadWake::wake() {
    if (pending_.exchange(true)) return;  // one is on its way already
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // A wake that was not sent must not hold back the next one.
        if (write(fd_, &one, sizeof one) < 0) pending_.store(false);
        return;
    }
    SDL_Event e{};
    e.type = event_;
    if (SDL_PushEvent(&e) != 1) pending_.store(false);
}

void MainThreadWake::wait() {
    if (x11_ == nullptr) {
        SDL_WaitEventTimeout(nullptr, 100);
        return;
    }
    if (!x11_->eventsQueued()) {
        // A lost connection reads as ready for ever: then only the wakes count.
        pollfd fds[2] = {{x11_->displayLost() ? -1 : x11_->fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
        poll(fds, 2, 500);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the counter; left alone, the eventfd would stay readable and every
            // later poll would return at once.
            if (read(fd_, &count, sizeof count) < 0) count = 0;
        }
    }
    pending_.store(false);
}

bool MainThreadWake::isWake(const SDL_Event& e) {
    if (e.type != event_) return false;
    pending_.store(false);
    return true;
}

void MainThreadWake::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    x11_ = nullptr;
}

}  // namespace vt
