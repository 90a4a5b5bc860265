#pragma once
// Shows the window's picture, in one of three ways chosen once at start:
// - the window surface: each picture converted and scaled on the CPU straight
//   into the window's shared memory, only the areas that changed;
// - on Wayland, where SDL has no window surface, the same into shared-memory
//   buffers of our own (window/wayland_surface.h);
// - an SDL renderer (a GPU's, or SDL's software one): the areas that changed
//   converted into a texture that the renderer scales.
// A palette change, a new window size or a lost texture brings the whole
// picture.
// The choice needs no renderer made to be looked at and thrown away: a GL
// renderer that turns out to draw on the CPU costs tens of megabytes and a
// thread per core, for a picture the window surface shows more cheaply.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/frame.h"
#include "window/wayland_surface.h"

namespace vt {

class X11Connection;

class SdlPresenter {
public:
    SdlPresenter();
    ~SdlPresenter() { close(); }
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // Main thread, once the window is made; `x11`, or on Wayland
    // `waylandGpu`, tells whether a GPU is known to be behind the display.
    // False with SDL's error when no way works.
    bool open(SDL_Window* window, const X11Connection& x11, bool waylandGpu);
    // On Wayland, before the window is made: whether open() will show the
    // picture through shared memory, so that the window needs no OpenGL.
    static bool sharedMemoryOnWayland(bool waylandGpu);
    // "window surface", "wayland shared memory" or the SDL renderer's name
    // ("opengl", "software", ...).
    const std::string& name() const { return name_; }

    // The window's size or contents changed: the next present covers it all.
    void windowChanged() {
        shownRect_.reset();
        wayland_.windowChanged();
    }
    // The renderer lost its render targets, or its device and textures.
    void renderReset(bool deviceLost);
    // Shows `frame`, or black while there is none; `fresh`: the frame is new
    // since the last present (else it is a repaint of the same picture).
    // False when it could not be shown yet (the compositor still holds every
    // buffer): present again later.
    bool present(const FrameSnapshot* frame, bool fresh);
    void close();

private:
    bool openRenderer(Uint32 flags);
    bool createTexture();
    void presentWithRenderer(const FrameSnapshot* frame);
    void presentToSurface(const FrameSnapshot* frame, bool fresh);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::string name_;
    bool toSurface_ = false;
    WaylandSurface wayland_;
    bool toWayland_ = false;
    std::unique_ptr<FrameSnapshot> shown_;  // what the surface or the texture holds
    std::optional<PictureRect> shownRect_;  // where on the surface; nothing: repaint it all
    bool textureStale_ = true;              // the texture holds no picture yet, or lost it
    std::vector<std::uint32_t> converted_;  // the texture's picture, converted, for its updates
};

}  // namespace vt
