#include "window/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include <SDL_syswm.h>

#include "device/fatal.h"
#include "window/video_start.h"
#include "window/wayland_surface.h"
#include "window/wayland_window.h"
#include "window/window_icon.h"

namespace vt {

namespace {

// Video drivers that open no window anyone can see.
bool isInvisibleDriver(const char* name) {
    if (name == nullptr) return true;
    for (const char* bad : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(name, bad) == 0) return true;
    return false;
}

// A GPU's render node that this user may open.
bool hasRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD") &&
            access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    return false;
}

// The saucer for the window manager (X11's _NET_WM_ICON); on Wayland the
// desktop entry's icon stands for the window.
void setIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(kWindowIconArgb.data()),
                                                           kWindowIconSize, kWindowIconSize, 32, kWindowIconSize * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

SdlPlatform::SdlPlatform() : SdlPlatform(Options{}) {}

SdlPlatform::SdlPlatform(Options options) : options_(options), front_(std::make_unique<FrameSnapshot>()) {}

SdlPlatform::~SdlPlatform() { shutDown(); }

std::optional<std::string> SdlPlatform::start() {
    // The end signals are taken by a thread of ours (see run); every other
    // thread, SDL's included, inherits them blocked.
    blockEndSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    const VideoStart video = startVideo();
    if (video.problem) return video.problem;
    sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isInvisibleDriver(driver))
        return std::string("SDL's video driver \"") + (driver ? driver : "none") + "\" shows no window";

    // A GPU behind a Wayland compositor: it takes GPU buffers, and this
    // machine has a render node.
    const bool waylandGpu = video.compositor.dmabuf && hasRenderNode();
    window_ = makeWindow("Vantorelisas", kScreenWidth, kScreenHeight,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI,
                         SdlPresenter::sharedMemoryOnWayland(waylandGpu));
    if (window_ == nullptr) return std::string(SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
    setIcon(window_);
    x11_.open(window_);
    if (!presenter_.open(window_, x11_, waylandGpu)) return std::string(SDL_GetError());
    x11_.watch(window_);  // the window as the presenter left it
    std::optional<DesktopRect> size;
    if (options_.windowWidth && options_.windowHeight)
        size = DesktopRect{0, 0, *options_.windowWidth, *options_.windowHeight};
    mode_.place(window_, x11_, size, options_.fullscreen, options_.askFrameFirst);

    if (!wake_.start(x11_)) return std::string("no SDL user event left");
    // Every X event SDL reads comes to us too: the window's DestroyNotify.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
    return std::nullopt;
}

SdlPlatform::Outcome SdlPlatform::run(const std::function<void()>& show) {
    Outcome outcome;
    std::thread showThread([&] {
        try {
            show();
        } catch (const ProgramEnd& e) {
            outcome.status = e.status;
        } catch (const FatalError& e) {
            outcome.status = 1;
            outcome.fatalMessage = e.what();
        } catch (const std::exception& e) {
            outcome.status = 1;
            outcome.fatalMessage = e.what();
        }
        show_.showOver();
        watchdog_.arm();
        showDone_.store(true);
        wake_.wake();
    });
    signals_.start([this] { requestEnd(); });

    KeyTranslator::Output keys;
    while (!showDone_.load()) {
        wake_.wait();
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, keys);
        translator_.settle(keys);
        show_.deliverKeys(keys);
        if (x11_.windowGone() && !show_.quitRequested()) requestEnd();
        if (showDone_.load()) break;

        showOrHideWindow();
        const bool fresh = show_.takeFrame(front_);
        if (fresh) haveFrame_ = true;
        if ((fresh || repaint_) && windowShown_ && !x11_.windowGone()) {
            // Not shown yet (every Wayland buffer still the compositor's): again at the next wake.
            repaint_ = !presenter_.present(haveFrame_ ? front_.get() : nullptr, fresh);
        }
    }
    showThread.join();
    shutDown();
    if (x11_.displayLost() || waylandLost_) {
        outcome.status = 1;
        outcome.fatalMessage = std::string(program_invocation_short_name) + ": the connection to the display was lost";
    }
    watchdog_.stop();
    return outcome;
}

void SdlPlatform::requestEnd() {
    watchdog_.arm();
    show_.requestQuit();
}

void SdlPlatform::showOrHideWindow() {
    const bool wanted = show_.displayWanted() && !show_.quitRequested();
    if (wanted && !windowShown_) {
        SDL_ShowWindow(window_);
        windowShown_ = true;
        repaint_ = true;
        if (!shownOnce_) mode_.shown();
        shownOnce_ = true;
    } else if (!wanted && windowShown_) {
        // Closed at once, even while the show thread still winds down.
        if (!x11_.windowGone()) SDL_HideWindow(window_);
        windowShown_ = false;
    }
}

void SdlPlatform::handleEvent(const SDL_Event& e, KeyTranslator::Output& keys) {
    if (wake_.isWake(e)) return;
    switch (e.type) {
        case SDL_QUIT:
            // On Wayland SDL says no more than this when the compositor went.
            if (waylandConnectionLost(window_)) waylandLost_ = true;
            requestEnd();
            break;
        case SDL_SYSWMEVENT: x11_.noteEvent(*e.syswm.msg); break;
        case SDL_KEYDOWN:
            if (isPictureKey(e.key.keysym)) {
                if (e.key.repeat == 0 && haveFrame_) {
                    pictures_.save(*front_);
                } else {
                    pictures_.skip();
                }
            }
            translator_.keyDown(e.key, keys);
            break;
        case SDL_KEYUP: translator_.keyUp(e.key); break;
        case SDL_TEXTINPUT: translator_.textInput(e.text, keys); break;
        case SDL_WINDOWEVENT:
            mode_.windowEvent();
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: requestEnd(); break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    repaint_ = true;
                    presenter_.windowChanged();
                    break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            presenter_.renderReset(e.type == SDL_RENDER_DEVICE_RESET);
            repaint_ = true;
            break;
        default: break;
    }
    // A key waits for its text through the X events SDL passes on: the text
    // of a dead key's sequence comes in an X event of its own, after the
    // completing key's.
    if (e.type != SDL_KEYDOWN && e.type != SDL_TEXTINPUT && e.type != SDL_KEYUP && e.type != SDL_SYSWMEVENT)
        translator_.settle(keys);
    if (keys.toggleFullscreen) {
        keys.toggleFullscreen = false;
        if (!x11_.windowGone()) mode_.toggleFullscreen();
        repaint_ = true;
    }
}

void SdlPlatform::shutDown() {
    signals_.stop();
    show_.closeTones();
    presenter_.close();
    if (window_ != nullptr) {
        // Whatever happened to the window up to now is known before SDL
        // touches it: a window destroyed meanwhile must not reach SDL's hide.
        x11_.sync();
        SDL_Event e;
        while (!x11_.windowGone() && SDL_PollEvent(&e))
            if (e.type == SDL_SYSWMEVENT) x11_.noteEvent(*e.syswm.msg);
    }
    // A window gone from the X side stays with SDL, and so does SDL itself,
    // whose end would destroy it: the process ends soon anyway.
    const bool gone = x11_.windowGone();
    if (window_ != nullptr && !gone) SDL_DestroyWindow(window_);
    window_ = nullptr;
    windowShown_ = false;
    // Errors about a window someone else destroyed arrive now, while our
    // handler still takes them; then the handlers SDL had go back.
    x11_.close();
    wake_.close();
    if (sdlStarted_ && !gone) SDL_Quit();
    sdlStarted_ = false;
    // The window is gone; the pictures asked for are saved still.
    watchdog_.waitingFor("the pictures of Print Screen to be saved");
    pictures_.finish([this] { watchdog_.progress(); });
}

}  // namespace vt
