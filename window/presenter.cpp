#include "window/presenter.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "window/x11.h"

namespace vt {

namespace {

bool hintSet(const char* name) {
    const char* value = SDL_GetHint(name);
    return value != nullptr && *value != '\0';
}

bool onDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

// The window surface (on Wayland our shared memory), unless asked otherwise:
// SDL_RENDER_DRIVER names a renderer, SDL_FRAMEBUFFER_ACCELERATION says yes
// or no to the GPU. Without either, a renderer only where a GPU is known to
// be behind the display, or where the video driver has no window surface.
bool wantSurface(bool gpuKnown) {
    if (hintSet(SDL_HINT_RENDER_DRIVER)) return false;
    if (hintSet(SDL_HINT_FRAMEBUFFER_ACCELERATION)) return !SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_FALSE);
    return (onDriver("x11") || onDriver("wayland")) && !gpuKnown;
}

bool softwareAsked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver != nullptr && SDL_strcasecmp(driver, "software") == 0;
}

}  // namespace

SdlPresenter::SdlPresenter() : shown_(std::make_unique<FrameSnapshot>()) {}

bool SdlPresenter::sharedMemoryOnWayland(bool waylandGpu) {
    // SDL's software renderer needs the window surface that SDL lacks on
    // Wayland: "software" is our shared memory there.
    return wantSurface(waylandGpu) || softwareAsked();
}

bool SdlPresenter::open(SDL_Window* window, const X11Connection& x11, bool waylandGpu) {
    window_ = window;
    const bool surface = wantSurface(onDriver("wayland") ? waylandGpu : x11.offersDirectRendering());
    const bool software = softwareAsked();
    if (onDriver("wayland")) {
        if (sharedMemoryOnWayland(waylandGpu) && wayland_.open(window_)) {
            toWayland_ = true;
            name_ = "wayland shared memory";
            return true;
        }
        return openRenderer(SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) || openRenderer(0);
    }
    if (surface || software) {
        // Into the window through shared memory. Without this hint SDL would
        // make a GL context to see whether to put a GL texture between.
        if (!hintSet(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (surface) {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (s != nullptr &&
            (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888)) {
            toSurface_ = true;
            name_ = "window surface";
            return true;
        }
    }
    if (surface || software) return openRenderer(SDL_RENDERER_SOFTWARE);
    return openRenderer(SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) || openRenderer(SDL_RENDERER_SOFTWARE);
}

bool SdlPresenter::openRenderer(Uint32 flags) {
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    name_ = info.name ? info.name : "";
    return createTexture();
}

bool SdlPresenter::createTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
    if (texture_ == nullptr) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // opaque: a copy, not a blend
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

void SdlPresenter::renderReset(bool deviceLost) {
    // The texture's contents (or the texture) may be gone: the next present
    // uploads the picture again anyway.
    if (deviceLost && renderer_ != nullptr) createTexture();
}

bool SdlPresenter::present(const FrameSnapshot* frame, bool fresh) {
    if (toWayland_) return wayland_.present(frame, fresh);
    if (toSurface_) {
        presentToSurface(frame, fresh);
    } else {
        presentWithRenderer(frame);
    }
    return true;
}

void SdlPresenter::presentWithRenderer(const FrameSnapshot* frame) {
    // A texture may lose its contents with the render targets: the picture
    // goes up again on every present, repaints included.
    void* pixels = nullptr;
    int pitch = 0;
    if (frame != nullptr && texture_ != nullptr && SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        convertFrame(*frame, static_cast<std::uint32_t*>(pixels), pitch);
        SDL_UnlockTexture(texture_);
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const PictureRect r = pictureRect(w, h);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (frame != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlPresenter::presentToSurface(const FrameSnapshot* frame, bool fresh) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew after a resize
    if (surface == nullptr) return;
    const PictureRect r = pictureRect(surface->w, surface->h);
    const bool whole = frame == nullptr || !shownRect_ || *shownRect_ != r || !fresh;
    std::vector<std::pair<int, int>> bands;
    if (whole) {
        bands = {{0, kScreenHeight}};
        for (const PictureRect& b : borderRects(surface->w, surface->h, r)) {
            SDL_Rect bar{b.x, b.y, b.w, b.h};
            SDL_FillRect(surface, &bar, 0);
        }
    } else {
        bands = changedRows(*shown_, *frame);
        if (bands.empty()) return;  // nothing changed that shows
    }
    if (frame == nullptr) {
        const SDL_Rect all{r.x, r.y, r.w, r.h};
        SDL_FillRect(surface, &all, 0);
    } else {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const auto& [b, e] : bands)
            convertRows(*frame, static_cast<std::uint32_t*>(surface->pixels), surface->pitch, r, b, e);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        shown_->pixels = frame->pixels;
        shown_->palette = frame->palette;
    }
    shownRect_ = r;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const auto& [b, e] : bands) {
        const auto [y0, y1] = outputRows(r, b, e);
        if (y1 > y0) rects.push_back({r.x, y0, r.w, y1 - y0});
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlPresenter::close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    toSurface_ = false;
    wayland_.close();
    toWayland_ = false;
    window_ = nullptr;
}

}  // namespace vt
