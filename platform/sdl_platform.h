#pragma once
// The window backend: the screen in an SDL2 window, keys from its keyboard,
// the time of day from the system clock, tones through SDL audio.
//
// Three threads, and who owns what:
// - The main thread owns SDL and everything of the window: it makes the
//   window, reads its events and turns keys into key texts (sdl_keys.h),
//   shows the pictures (sdl_presenter.h), saves them on Print Screen
//   (sdl_print_screen.h), and between events sleeps on the X connection
//   (sdl_wake.h, sdl_x11.h). This file is its loop.
// - The show thread runs the show and makes every Platform call, on
//   SdlShowSide (sdl_show_side.h): the show clock held to real time, the
//   waits and the tones are its own; it calls no SDL window function.
// - The signal thread takes SIGINT and SIGTERM (sdl_signals.h) and asks for
//   the end.
// They meet only inside SdlShowSide: the latest picture, the key queue and
// the quit flag, each behind its own lock. The main thread is woken by
// MainThreadWake, which the other threads may call at any time.
#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/sdl_frame.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_presenter.h"
#include "platform/sdl_show_side.h"
#include "platform/sdl_signals.h"
#include "platform/sdl_wake.h"
#include "platform/sdl_x11.h"

namespace vt {

class SdlPlatform {
public:
    struct Options {
        // First size of the window in screen coordinates. By default twice
        // the picture where the desktop has room for it, else once.
        std::optional<int> windowWidth, windowHeight;
    };
    struct Outcome {
        int status = 0;
        std::string fatalMessage;  // a FatalError's message; empty otherwise
    };

    SdlPlatform();
    explicit SdlPlatform(Options options);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Main thread, first. Starts SDL and makes the window, still hidden until
    // the show sets its mode. Returns why when no window can be opened.
    std::optional<std::string> start();
    // The platform for the show's Device; its calls belong on the thread
    // that run() gives the show.
    SdlShowSide& showPlatform() { return show_; }
    // Main thread, after start(). Runs `show` on a thread of its own and
    // serves the window until it ends; then closes the display and SDL.
    // ProgramEnd gives its status; FatalError status 1 and its message.
    Outcome run(const std::function<void()>& show);

    // How start() shows the picture: an SDL renderer ("opengl", ...) or
    // "window surface".
    const std::string& rendererName() const { return presenter_.name(); }

private:
    void handleEvent(const SDL_Event& e, KeyTranslator::Output& keys);
    void showOrHideWindow();
    void toggleFullscreen();
    void shutDown();

    Options options_;
    // Declared before what uses them, so they go last.
    X11Connection x11_;
    MainThreadWake wake_;
    SdlShowSide show_{wake_};
    EndSignalWatch signals_;

    // Main thread only.
    SDL_Window* window_ = nullptr;
    SdlPresenter presenter_;
    KeyTranslator translator_;
    std::unique_ptr<FrameSnapshot> front_;  // the picture the window shows
    bool sdlStarted_ = false;
    bool windowShown_ = false;
    bool repaint_ = false;
    bool haveFrame_ = false;

    std::atomic<bool> showDone_{false};
};

}  // namespace vt
