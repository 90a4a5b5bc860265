#pragma once
// The window backend: the screen in an SDL2 window, keys from its keyboard,
// the time of day from the system clock, tones through SDL audio.
//
// Three threads, and who owns what:
// - The main thread owns SDL and everything of the window: it makes the
//   window, sizes and places it and switches it to the full screen
//   (window/window_mode.h), reads its events and turns keys into key texts
//   (window/keys.h), shows the pictures (window/presenter.h), hands a copy
//   of the one shown to the picture saver on Print Screen or Ctrl+S
//   (window/print_screen.h, which saves it on a thread of its own), and
//   between events sleeps on the X connection (window/wake.h, window/x11.h).
//   This file is its loop.
// - The show thread runs the show and makes every Platform call, on
//   SdlShowSide (window/show_side.h): the show clock held to real time, the
//   waits and the tones are its own; it calls no SDL window function.
// - The signal thread takes SIGINT, SIGTERM and SIGHUP (window/signals.h) and
//   asks for the end.
// They meet only inside SdlShowSide: the latest picture behind one lock, the
// key queue and the quit flag behind another. The main thread is woken by
// MainThreadWake, which the other threads may call at any time.
//
// Every ending (the window closed or destroyed, the display lost, a signal,
// the show over) asks the show to end and starts the watchdog
// (window/watchdog.h), a thread from then on, which ends the process if the
// shutdown stops making progress: the show's thread ending, then the
// pictures still waiting to be saved. A window gone from the X side is
// never handed to SDL again (window/x11.h says why).
#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/frame_snapshot.h"
#include "platform/platform.h"
#include "window/keys.h"
#include "window/presenter.h"
#include "window/print_screen.h"
#include "window/show_side.h"
#include "window/signals.h"
#include "window/wake.h"
#include "window/watchdog.h"
#include "window/window_mode.h"
#include "window/x11.h"

namespace vt {

class SdlPlatform {
public:
    struct Options {
        // First size of the window in screen coordinates. By default the
        // largest whole multiple of the picture that fits the desktop with
        // its frame (window/window_place.h).
        std::optional<int> windowWidth, windowHeight;
        // Start full screen.
        bool fullscreen = false;
        // Ask the window manager for the window's frame before showing it;
        // false places the window as a window manager that does not answer
        // would have it: corrected once shown.
        bool askFrameFirst = true;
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

    // How start() shows the picture: an SDL renderer ("opengl", ...),
    // "window surface" or "wayland shared memory".
    const std::string& rendererName() const { return presenter_.name(); }

private:
    // Any thread: the show is asked to end, and the watchdog starts.
    void requestEnd();
    void handleEvent(const SDL_Event& e, KeyTranslator::Output& keys);
    void showOrHideWindow();
    void shutDown();

    Options options_;
    // Declared before what uses them, so they go last.
    ShutdownWatchdog watchdog_;
    X11Connection x11_;
    MainThreadWake wake_;
    SdlShowSide show_{wake_};
    EndSignalWatch signals_;
    PictureSaver pictures_;

    // Main thread only.
    SDL_Window* window_ = nullptr;
    WindowMode mode_;
    SdlPresenter presenter_;
    KeyTranslator translator_;
    std::unique_ptr<FrameSnapshot> front_;  // the picture the window shows
    bool sdlStarted_ = false;
    bool windowShown_ = false;
    bool shownOnce_ = false;
    bool repaint_ = false;
    bool haveFrame_ = false;
    bool waylandLost_ = false;  // the Wayland compositor's connection failed

    std::atomic<bool> showDone_{false};
};

}  // namespace vt
