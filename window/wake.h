#pragma once
// The main thread's wait for window events, and how the other threads wake it.
//
// On X11 the main thread waits on the X connection and an eventfd of its own:
// SDL's way of waking a wait from another thread sends an X message to the
// window, which at the end can reach a window being destroyed. Elsewhere it is
// SDL's own wait, woken by a user event.
#include <SDL.h>

#include <atomic>

#include "window/x11.h"

namespace vt {

class MainThreadWake {
public:
    MainThreadWake() = default;
    ~MainThreadWake() { close(); }
    MainThreadWake(const MainThreadWake&) = delete;
    MainThreadWake& operator=(const MainThreadWake&) = delete;

    // Main thread, after SDL has started; waits on `x11` when it is open,
    // which must then outlive this. False when SDL has no user event left.
    bool start(const X11Connection& x11);
    // Any thread: the main thread's wait ends soon. Cheap when a wake is
    // already on its way.
    void wake();
    // Main thread: until an event may be waiting, a wake, or a short while.
    // The events themselves stay in SDL's queue.
    void wait();
    // Main thread: whether `e` is a wake (and nothing else to handle).
    bool isWake(const SDL_Event& e);
    void close();

private:
    const X11Connection* x11_ = nullptr;
    Uint32 event_ = 0;
    int fd_ = -1;  // eventfd, with x11_
    std::atomic<bool> pending_{false};
};

}  // namespace vt
