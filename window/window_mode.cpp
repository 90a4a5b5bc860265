#include "window/window_mode.h"

#include <algorithm>
#include <chrono>

#include "device/screen.h"
#include "window/x11_frame.h"

namespace vt {

namespace {

// A window manager answers at once; one that does not may well never.
constexpr std::chrono::milliseconds kFrameAnswer{300};
// How long after showing the frame SDL reports may still change the place:
// long enough for the window manager's answer, too short for the viewer to
// have moved the window by then.
constexpr Uint64 kFrameCheckMs = 1000;

int displayOf(SDL_Window* window) { return std::max(0, SDL_GetWindowDisplayIndex(window)); }

DesktopRect usableArea(SDL_Window* window) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(displayOf(window), &r) != 0 && SDL_GetDisplayBounds(displayOf(window), &r) != 0)
        r = {0, 0, kScreenWidth, kScreenHeight};
    return {r.x, r.y, r.w, r.h};
}

}  // namespace

void WindowMode::place(SDL_Window* window, const X11Connection& x11, std::optional<DesktopRect> size,
                       bool fullscreen, bool askFrame) {
    window_ = window;
    x11_ = &x11;
    managed_ = !x11.isOpen() || windowManagerRuns(x11);
    if (size) {
        SDL_SetWindowSize(window_, size->w, size->h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(displayOf(window_)),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(displayOf(window_)));
    } else {
        // Without a window manager there is no frame; with one that does not
        // announce it, the frame is put right once the window shows.
        announced_ = managed_ && askFrame ? requestFrameBorders(x11, window_, kFrameAnswer).value_or(FrameBorders{})
                                          : FrameBorders{};
        const WindowPlace p = placeWindow(usableArea(window_), announced_);
        tooSmall_ = p.fullscreen;
        placedByUs_ = true;
        if (!p.fullscreen) moveInside(p, false);
    }
    if (fullscreen || tooSmall_) {
        enterFullscreen();
        if (managed_) mapFullscreen(x11, window_);
    }
}

void WindowMode::moveInside(const WindowPlace& p, bool frameKnownToSdl) {
    SDL_SetWindowSize(window_, p.inside.w, p.inside.h);
    // Before the window has been shown SDL knows no frame, and a window
    // manager puts the frame's corner where the window asks to be.
    if (frameKnownToSdl) {
        SDL_SetWindowPosition(window_, p.inside.x, p.inside.y);
    } else {
        SDL_SetWindowPosition(window_, p.frame.x, p.frame.y);
    }
}

void WindowMode::shown() {
    frameCheckEnd_ = SDL_GetTicks64() + kFrameCheckMs;
    windowEvent();
}

void WindowMode::windowEvent() {
    if (!placedByUs_ || fullscreen_ || SDL_GetTicks64() > frameCheckEnd_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return;
    const FrameBorders real{left, right, top, bottom};
    // No frame at all under a window manager: SDL has not read it yet.
    if (real == announced_ || (real == FrameBorders{} && managed_)) return;
    announced_ = real;
    frameCheckEnd_ = 0;  // once
    const WindowPlace p = placeWindow(usableArea(window_), real);
    tooSmall_ = p.fullscreen;
    if (p.fullscreen) {
        enterFullscreen();
    } else {
        moveInside(p, true);
    }
}

void WindowMode::toggleFullscreen() {
    frameCheckEnd_ = 0;  // the viewer's choice from now on
    if (fullscreen_) {
        leaveFullscreen();
    } else {
        enterFullscreen();
    }
}

void WindowMode::enterFullscreen() {
    fullscreen_ = true;
    SDL_ShowCursor(SDL_DISABLE);
    if (x11_ != nullptr && x11_->isOpen()) managed_ = windowManagerRuns(*x11_);
    if (managed_) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect d{};
    if (SDL_GetDisplayBounds(displayOf(window_), &d) != 0) return;
    SDL_SetWindowPosition(window_, d.x, d.y);
    SDL_SetWindowSize(window_, d.w, d.h);
}

void WindowMode::leaveFullscreen() {
    fullscreen_ = false;
    SDL_ShowCursor(SDL_ENABLE);
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
        // No window of a whole picture fits: the largest window there is.
        if (tooSmall_) SDL_MaximizeWindow(window_);
        return;
    }
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
}

}  // namespace vt
