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
    textureStale_ = true;
    converted_.resize(kPixelCount);
    return true;
}

void SdlPresenter::renderReset(bool deviceLost) {
    // The texture's contents (or the texture) may be gone: the next present
    // uploads the whole picture again.
    if (deviceLost && renderer_ != nullptr) createTexture();
    textureStale_ = true;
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
    if (frame != nullptr && texture_ != nullptr) {
        // The texture keeps its picture until the renderer says it lost it:
        // what differs from it goes up, nothing for a repaint.
        const PictureRect whole{0, 0, kScreenWidth, kScreenHeight};
        constexpr int kPitch = kScreenWidth * 4;
        std::vector<PictureRect> areas;
        if (textureStale_) {
            convertFrame(*frame, converted_.data(), kPitch);
            *shown_ = *frame;
            areas = {whole};
        } else {
            areas = convertChanges(*shown_, *frame, converted_.data(), kPitch, whole);
        }
        bool uploaded = true;
        for (const PictureRect& a : areas) {
            const SDL_Rect rect{a.x, a.y, a.w, a.h};
            const std::uint32_t* first = converted_.data() + static_cast<std::ptrdiff_t>(a.y) * kScreenWidth + a.x;
            uploaded = SDL_UpdateTexture(texture_, &rect, first, kPitch) == 0 && uploaded;
        }
        textureStale_ = !uploaded;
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
    // After a new size, a repaint or black, the whole window; else what changed.
    const bool whole = frame == nullptr || !shownRect_ || *shownRect_ != r || !fresh;
    if (whole) {
        for (const PictureRect& b : borderRects(surface->w, surface->h, r)) {
            SDL_Rect bar{b.x, b.y, b.w, b.h};
            SDL_FillRect(surface, &bar, 0);
        }
    }
    std::vector<PictureRect> areas;
    if (frame == nullptr) {
        const SDL_Rect all{r.x, r.y, r.w, r.h};
        SDL_FillRect(surface, &all, 0);
    } else {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
        if (whole) {
            convertRows(*frame, pixels, surface->pitch, r, 0, kScreenHeight);
            *shown_ = *frame;
        } else {
            areas = convertChanges(*shown_, *frame, pixels, surface->pitch, r);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    shownRect_ = r;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const PictureRect& a : areas) {
        const PictureRect o = outputArea(r, a);
        if (o.w > 0 && o.h > 0) rects.push_back({o.x, o.y, o.w, o.h});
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
