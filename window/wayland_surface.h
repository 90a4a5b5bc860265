#pragma once
// The window's picture on Wayland without a GPU: SDL 2.26 has no window
// surface there and so no software renderer, only OpenGL, which without a
// GPU is Mesa's llvmpipe (over 100 MB and a thread per core for a 16-colour
// picture). Instead the picture goes into shared-memory buffers of our own,
// attached to the surface SDL made for the window (as a Vulkan or EGL
// surface would be): each picture converted and scaled on the CPU, only what
// changed since the buffer last held a picture (window/frame.h), and only the
// rows that changed since the last one shown are damaged.
//
// The buffers' events (a buffer released) come on a queue of our own, which
// SDL's reading of the connection fills and present() empties; everything
// here is on the main thread, as SDL is.
#include <SDL.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/frame_snapshot.h"
#include "window/screen_rect.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace vt {

class WaylandSurface {
public:
    WaylandSurface();
    ~WaylandSurface();
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    // Once the window is made: false when it is not on Wayland, or the
    // compositor has no shared memory for it (or built without
    // libwayland-client).
    bool open(SDL_Window* window);
    bool isOpen() const { return shm_ != nullptr; }
    // The window's size or contents changed: the next present covers it all.
    void windowChanged() { shownValid_ = false; }
    // Shows `frame`, or black while there is none. False when every buffer
    // is still the compositor's: the picture was not shown, try again later.
    bool present(const FrameSnapshot* frame, bool fresh);
    void close();

    struct Buffer;

private:
    Buffer* freeBuffer(int width, int height);

    SDL_Window* window_ = nullptr;
    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    FrameSnapshot shown_;             // the picture last committed
    PictureRect shownRect_;           // where
    bool shownValid_ = false;
};

// The window is on Wayland and its compositor's connection has failed (the
// compositor ended): SDL says no more than SDL_QUIT then.
bool waylandConnectionLost(SDL_Window* window);

}  // namespace vt
