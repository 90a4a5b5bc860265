#pragma once
// The window backend: the screen in an SDL2 window, keys from its keyboard,
// the time of day from the system clock, tones through SDL audio.
//
// SDL lives on the main thread, which serves the window; the show runs on a
// thread of its own and makes every Platform call from there. The two meet in
// three places, each behind its own lock: the latest picture (the show hands
// over a snapshot at most about once per display refresh, the main thread
// converts and presents it), the key queue, and the quit flag (window closed,
// SIGINT or SIGTERM), which wakes every wait and makes the show's next
// Platform call throw ProgramEnd{0}.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl_frame.h"
#include "platform/sdl_keys.h"

namespace vt {

class SdlPlatform : public Platform {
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
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Main thread, first. Starts SDL and makes the window, still hidden until
    // the show sets its mode. Returns why when no window can be opened.
    std::optional<std::string> start();
    // Main thread, after start(). Runs `show` on a thread of its own and
    // serves the window until it ends; then closes the display and SDL.
    // ProgramEnd gives its status; FatalError status 1 and its message.
    Outcome run(const std::function<void()>& show);

    // How start() shows the picture: an SDL renderer ("opengl", ...) or
    // "window surface".
    std::string rendererName() const { return rendererName_; }

    // --- Platform, called on the show thread ---
    void openDisplay() override;
    void closeDisplay() override;
    void offerFrame(const Screen& screen) override;
    std::int32_t clockHundredths() override;
    void idle() override;
    void frameTick() override;
    std::optional<KeyText> takeKey() override;
    bool waitForKeyQueued(double seconds) override;
    bool waitForKeyDown(double seconds) override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;
    void waitBriefly(double seconds) override;

private:
    using Clock = std::chrono::steady_clock;

    // --- show thread ---
    void checkQuit() const;
    void publish(const Screen& screen, Clock::time_point now);
    void publishIfDue(Clock::time_point now);
    template <class Ready>
    bool waitUntil(std::optional<Clock::time_point> until, Ready ready);
    void openAudio();
    void pushWake();

    // --- main thread ---
    bool choosePresenter();
    bool createTexture();
    void handleEvent(const SDL_Event& e, KeyTranslator::Output& keys);
    void deliverKeys(KeyTranslator::Output& keys);
    void requestQuit();
    void toggleFullscreen();
    void savePicture();  // Print Screen
    void updateRefreshRate();
    void upload();
    void present(bool fresh);
    void presentWithRenderer();
    void presentToSurface(bool fresh);
    void shutDown();
    void startX11Wait();
    void waitForEvents(KeyTranslator::Output& keys);

    Options options_;

    // SDL objects, main thread only.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::string rendererName_;
    // Without a GPU the picture goes straight into the window's surface,
    // converted and scaled in one pass, only the rows that changed.
    bool toSurface_ = false;
    std::unique_ptr<FrameSnapshot> shown_;  // what the surface holds
    std::optional<PictureRect> shownRect_;  // where; nothing: repaint it all
    Uint32 wakeEvent_ = 0;
    // X11 only: the connection to wait on, and Xlib taken from SDL's copy.
    void* x11Lib_ = nullptr;
    void* xDisplay_ = nullptr;
    int xFd_ = -1;
    int wakeFd_ = -1;  // eventfd the show thread writes to wake the main thread
    int (*xEventsQueued_)(void*, int) = nullptr;
    int (*xSync_)(void*, int) = nullptr;
    bool sdlStarted_ = false;
    bool windowShown_ = false;
    bool repaint_ = false;
    bool haveFrame_ = false;
    KeyTranslator translator_;
    std::unique_ptr<FrameSnapshot> front_;  // the picture the window shows

    // Handing over pictures: the show fills back_, swaps it into ready_.
    std::mutex frameMutex_;
    std::unique_ptr<FrameSnapshot> ready_;
    bool readyFresh_ = false;  // guarded by frameMutex_

    // Show thread only.
    std::unique_ptr<FrameSnapshot> back_;
    std::unique_ptr<FrameSnapshot> lastSent_;
    bool sentAny_ = false;
    std::uint64_t offeredChanges_ = ~0ull;     // Screen::changes of the last picture taken
    const Screen* putOff_ = nullptr;           // changed, but taken too soon after the last
    Clock::time_point nextSnapshotAt_{};
    std::optional<Clock::time_point> frameBase_;
    std::int64_t frameIndex_ = 0;
    std::int64_t clockSecondCached_ = -1;      // time_t of the cached midnight offset
    double secondsSinceMidnightAtCached_ = 0;
    bool audioTried_ = false;
    SDL_AudioDeviceID audio_ = 0;
    int audioRate_ = 0;
    Clock::time_point toneEnd_{};

    // Keys and quitting, between the threads.
    std::mutex keyMutex_;
    std::condition_variable keyCv_;
    std::deque<KeyText> keys_;        // guarded by keyMutex_
    std::uint64_t keysDown_ = 0;      // guarded by keyMutex_
    std::atomic<bool> quit_{false};   // set under keyMutex_, read anywhere

    std::atomic<bool> displayWanted_{false};
    std::atomic<bool> showDone_{false};
    std::atomic<bool> wakePending_{false};
    std::atomic<std::int64_t> refreshNanos_{1'000'000'000 / 60};
    std::thread signalThread_;
    std::atomic<bool> signalThreadStop_{false};
};

}  // namespace vt
