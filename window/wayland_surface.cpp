/*
 * Draws pictures into shared-memory buffers and commits them to the surface of SDL's window, using
 * SDL's connection but an event queue of its own. open() binds wl_shm; present() picks a buffer
 * the compositor is not using, brings it up to date, and tells the compositor which parts changed.
 * Each buffer remembers the picture it holds, while shown_ is the one last committed. Without
 * wl_shm, present() does nothing and reports success.
 */
#include "window/wayland_surface.h"

#include <SDL_syswm.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "window/frame.h"

#ifdef VT_HAVE_WAYLAND
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#endif

namespace vt {

WaylandSurface::WaylandSurface() = default;
WaylandSurface::~WaylandSurface() { close(); }

#ifdef VT_HAVE_WAYLAND

namespace {

// The window's Wayland display and surface; nothing when it is elsewhere.
std::optional<std::pair<wl_display*, wl_surface*>> waylandWindow(SDL_Window* window) {
    if (window == nullptr) return std::nullopt;
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the struct, so it has to be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return std::nullopt;
    return std::make_pair(info.info.wl.display, info.info.wl.surface);
}

// Two buffers: one the compositor shows, one drawn into; a third while the
// compositor is slow to let go.
constexpr std::size_t kMostBuffers = 3;

}  // namespace

struct WaylandSurface::Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0, height = 0;
    // Set by present() on commit, cleared by released().
    bool busy = false;        // the compositor's until it releases it
    FrameSnapshot held;       // the picture in it
    PictureRect heldRect;     // where
    // While false, held says nothing about the pixels and the buffer has to be drawn in full.
    bool heldValid = false;

    ~Buffer() {
        if (buffer != nullptr) wl_buffer_destroy(buffer);
        if (pixels != nullptr) munmap(pixels, bytes);
    }
};

namespace {

// Bands [begin, end) of source rows where two pictures differ; all of them
// when the palettes do. What the compositor is told to show again.
std::vector<std::pair<int, int>> differingRows(const FrameSnapshot& before, const FrameSnapshot& after) {
    // The same indices under another palette are other colours, so comparing rows would miss the
    // change.
    if (before.palette != after.palette) return {{0, kScreenHeight}};
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto offset = static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (std::memcmp(before.pixels.data() + offset, after.pixels.data() + offset, kScreenWidth) == 0) continue;
        // Rows that touch are joined: changes in rows 3, 4, 5 and 9 give the bands {3, 6} and {9,
        // 10}.
        if (!bands.empty() && bands.back().second == y) {
            bands.back().second = y + 1;
        } else {
            bands.emplace_back(y, y + 1);
        }
    }
    return bands;
}

// Called while our queue is dispatched, which present() does before it looks for a buffer.
void released(void* data, wl_buffer*) { static_cast<WaylandSurface::Buffer*>(data)->busy = false; }
constexpr wl_buffer_listener kBufferListener{released};

void noteGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_shm") == 0)
        *static_cast<wl_shm**>(data) = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void forgetGlobal(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{noteGlobal, forgetGlobal};

}  // namespace

// On failure whatever was already made stays in the members until close().
bool WaylandSurface::open(SDL_Window* window) {
    const auto wl = waylandWindow(window);
    if (!wl) return false;
    window_ = window;
    display_ = wl->first;
    surface_ = wl->second;
    queue_ = wl_display_create_queue(display_);
    if (queue_ == nullptr) return false;
    // The registry on our queue: its events and the shared memory's never
    // reach SDL's dispatch, nor SDL's ours.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (wrapped == nullptr) return false;
    // Objects inherit the queue of the one they are made from: the registry from the wrapper, shm_
    // from the registry, and the buffers through the pool. It therefore has to be set before the
    // registry is asked for.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    if (registry == nullptr) return false;
    wl_registry_add_listener(registry, &kRegistryListener, &shm_);
    // The globals arrive before the roundtrip ends, so shm_ is bound by then if the compositor
    // offers it.
    wl_display_roundtrip_queue(display_, queue_);
    wl_registry_destroy(registry);
    return shm_ != nullptr;
}

// Gives a buffer of this size that the compositor is not using, or null when three exist and are
// busy or no memory could be had. Busy buffers of an old size count towards the three until they
// are released.
WaylandSurface::Buffer* WaylandSurface::freeBuffer(int width, int height) {
    // Buffers of another size go once the compositor has let go of them.
    std::erase_if(buffers_, [&](const auto& b) { return !b->busy && (b->width != width || b->height != height); });
    // Idle buffers of another size are gone by now, so being idle is enough.
    for (auto& b : buffers_)
        if (!b->busy) return b.get();
    if (buffers_.size() >= kMostBuffers) return nullptr;
    auto b = std::make_unique<Buffer>();
    b->width = width;
    b->height = height;
    // Four bytes a pixel: 1280 by 800 gives a stride of 5120 and 4096000 bytes.
    const int stride = width * 4;
    b->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("vantorelisas-picture", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* at = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    b->pixels = static_cast<std::uint32_t*>(at);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(b->bytes));
    // XRGB8888 is a format every compositor has to accept, so the offered formats are not asked
    // for.
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive on the compositor's side and the mapping keeps it
    // on ours, so neither pool nor descriptor is needed further.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    if (b->buffer == nullptr) return nullptr;
    // The listener keeps this address, which stays the same when buffers_ grows because the vector
    // holds pointers.
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

// Returns false only when no buffer could be had; nothing is recorded then, so a later call can
// still show the picture. A null frame paints the window black. Without fresh, the whole surface
// is shown again even if the picture is unchanged.
bool WaylandSurface::present(const FrameSnapshot* frame, bool fresh) {
    if (shm_ == nullptr) return true;
    wl_display_dispatch_queue_pending(display_, queue_);  // the releases SDL has read
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w <= 0 || h <= 0) return true;
    const PictureRect r = pictureRect(w, h);
    const bool whole = frame == nullptr || !shownValid_ || shownRect_ != r || !fresh;
    std::vector<std::pair<int, int>> damaged = {{0, kScreenHeight}};
    if (!whole) {
        // Compared with shown_, not with the buffer's own picture. With A, B and C drawn in turn
        // into two buffers, C goes into the one holding A: its pixels need the changes from A to
        // C, but the compositor only those from B to C.
        damaged = differingRows(shown_, *frame);
        if (damaged.empty()) return true;  // nothing changed that shows
    }
    Buffer* b = freeBuffer(w, h);
    if (b == nullptr) return false;
    const int pitch = w * 4;
    if (frame == nullptr || !b->heldValid || b->heldRect != r) {
        // A new buffer, a new place or no picture: black around it, then all of it.
        for (const PictureRect& bar : borderRects(w, h, r))
            for (int y = bar.y; y < bar.y + bar.h; ++y)
                std::memset(b->pixels + static_cast<std::ptrdiff_t>(y) * w + bar.x, 0,
                            static_cast<std::size_t>(bar.w) * 4);
        if (frame == nullptr) {
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memset(b->pixels + static_cast<std::ptrdiff_t>(y) * w + r.x, 0, static_cast<std::size_t>(r.w) * 4);
        } else {
            convertRows(*frame, b->pixels, pitch, r, 0, kScreenHeight);
        }
        if (frame != nullptr) b->held = *frame;
    } else {
        // Only what changed since this buffer last held a picture.
        convertChanges(b->held, *frame, b->pixels, pitch, r);
    }
    // After a black window this is false, so the next picture into this buffer is drawn in full.
    b->heldValid = frame != nullptr;
    b->heldRect = r;
    if (frame != nullptr) shown_ = *frame;
    shownValid_ = frame != nullptr;
    shownRect_ = r;

    wl_surface_attach(surface_, b->buffer, 0, 0);
    if (whole) {
        // Larger than any window; the compositor cuts it to the surface.
        wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const auto& [first, end] : damaged) {
            const auto [y0, y1] = outputRows(r, first, end);
            // A band of source rows may cover no row of the window once scaled, and is left out
            // then.
            if (y1 > y0) wl_surface_damage_buffer(surface_, r.x, y0, r.w, y1 - y0);
        }
    }
    wl_surface_commit(surface_);
    // From here the compositor may read the memory, so it must not be drawn into until released.
    b->busy = true;
    // Requests collect on our side of the connection until flushed.
    wl_display_flush(display_);
    return true;
}

void WaylandSurface::close() {
    // Buffers and shm_ go before the queue they are attached to. All of this needs SDL's
    // connection still open; the display and surface belong to SDL and are only forgotten. A
    // second call finds nothing left to destroy.
    buffers_.clear();
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    shm_ = nullptr;
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    queue_ = nullptr;
    shownValid_ = false;
    window_ = nullptr;
    display_ = nullptr;
    surface_ = nullptr;
}

bool waylandConnectionLost(SDL_Window* window) {
    const auto wl = waylandWindow(window);
    // The error stays set once the connection has failed, so this can be asked at any later time;
    // a window not on Wayland gives false.
    return wl && wl_display_get_error(wl->first) != 0;
}

#else  // without libwayland-client: never on Wayland

struct WaylandSurface::Buffer {};

bool WaylandSurface::open(SDL_Window*) { return false; }
WaylandSurface::Buffer* WaylandSurface::freeBuffer(int, int) { return nullptr; }
// True, as there is nothing to try again.
bool WaylandSurface::present(const FrameSnapshot*, bool) { return true; }
void WaylandSurface::close() {}
bool waylandConnectionLost(SDL_Window*) { return false; }

#endif

}  // namespace vt
