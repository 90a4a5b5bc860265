/*
 * Runs an SDL window on the main thread while the show runs on a second thread and a third waits
 * for SIGINT and SIGTERM. Pictures go one way: offerFrame leads to a copy in back_, which is
 * swapped into ready_ under frameMutex_, and run swaps ready_ with front_ and presents it. Keys go
 * the other way: SDL events pass through translator_ into keys_ under keyMutex_, and keyCv_ wakes
 * a waiting show. Quitting sets quit_, which calls from the show turn into a ProgramEnd that
 * unwinds it. start has to succeed before run, and run ends with shutDown.
 */
#include "platform/sdl_platform.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <SDL_syswm.h>

#include "device/fatal.h"
#include "platform/picture_file.h"
#include "platform/png_writer.h"

namespace vt {

namespace {

constexpr int kScale = 2;  // the window's first size, where the desktop has room
constexpr std::int64_t kFramesPerSecond = 60;
constexpr std::int64_t kNanos = 1'000'000'000;
// An unpaced loop that falls this many frames behind starts its count afresh
// instead of racing to catch up.
constexpr std::int64_t kResyncFrames = 4;
// One idle() gives up the CPU for this long, so a loop that polls through it turns at most about
// 1,300 times a second.
constexpr auto kIdleSleep = std::chrono::microseconds(750);

// Video drivers that open no window anyone can see.
bool isInvisibleDriver(const char* name) {
    // SDL gives a null name when no video driver is running; start() then reports it as "none".
    if (name == nullptr) return true;
    for (const char* bad : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(name, bad) == 0) return true;
    return false;
}

// start() blocks this set and the signal thread waits for the same one. sigwait needs its signals
// blocked, or their default action would end the process first.
sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// A GL renderer that draws on the CPU costs more than SDL's own software
// renderer for a picture this simple (and so under Xvfb).
bool isSoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString answers for the GL context current on this thread, so choosePresenter asks right
    // after creating an opengl renderer. With no answer the renderer counts as hardware and is
    // kept.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const unsigned char* s = getString(0x1F01);  // GL_RENDERER
    if (s == nullptr) return false;
    const std::string name(reinterpret_cast<const char*>(s));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

// Xlib's default error handler ends the process with status 1. Two errors
// are normal for us and must not: a request on our window after another
// client destroyed it (xdotool windowclose), and SDL's wake-up message to a
// window that is being destroyed at the end. Xlib's callback has no user
// pointer, so the little it needs lives here, for the one window a process has.
namespace xerrors {
// Field order and types have to match Xlib's, because handle reads resourceid and error_code
// straight from the memory Xlib passes.
struct Event {  // the start of Xlib's XErrorEvent
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using Handler = int (*)(void*, Event*);
using SetHandler = Handler (*)(Handler);
constexpr unsigned char kBadWindow = 3, kBadDrawable = 9;
std::atomic<unsigned long> ourWindow{0};
std::atomic<bool> windowGone{false};
std::atomic<Handler> previous{nullptr};

// BadWindow and BadDrawable are swallowed for whatever resource they name, but only our own window
// sets windowGone, which run polls and turns into a quit. Other errors go on to the handler that
// was there before. Xlib calls this on the thread that meets the error, hence the atomics above.
int handle(void* display, Event* e) {
    if (e->error_code == kBadWindow || e->error_code == kBadDrawable) {
        if (e->resourceid == ourWindow.load()) windowGone.store(true);
        return 0;
    }
    const Handler next = previous.load();
    return next != nullptr ? next(display, e) : 0;
}

void install(SDL_Window* window, void* lib) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller was built with, and fails the
    // query without it.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(lib, "XSetErrorHandler"));
    if (set == nullptr) return;
    // Stored before the handler goes in, so that the first error it receives can already be
    // matched to our window.
    ourWindow.store(static_cast<unsigned long>(info.info.x11.window));
    windowGone.store(false);
    const Handler old = set(handle);
    // A second install gets handle itself back; kept as previous, it would make handle call itself
    // without end.
    if (old != handle) previous.store(old);
}
}  // namespace xerrors

}  // namespace

SdlPlatform::SdlPlatform() : SdlPlatform(Options{}) {}

// front_, ready_ and back_ trade places by swapping pointers. shown_ and lastSent_ are copies kept
// for comparison: what the window surface holds, and what the show last published.
SdlPlatform::SdlPlatform(Options options)
    : options_(options),
      shown_(std::make_unique<FrameSnapshot>()),
      front_(std::make_unique<FrameSnapshot>()),
      ready_(std::make_unique<FrameSnapshot>()),
      back_(std::make_unique<FrameSnapshot>()),
      lastSent_(std::make_unique<FrameSnapshot>()) {}

// Also cleans up after a start() that failed halfway. After a finished run() it finds each handle
// already cleared and does nothing.
SdlPlatform::~SdlPlatform() { shutDown(); }

// ---------------------------------------------------------------- main thread

std::optional<std::string> SdlPlatform::start() {
    // SIGINT and SIGTERM are taken by a thread of ours (see run); every other
    // thread, SDL's included, inherits them blocked.
    const sigset_t signals = endSignals();
    // Has to come before SDL_Init: a thread takes its signal mask from its creator at birth, so
    // one started earlier would still have these signals open.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    // Without a runtime directory no Wayland compositor can be reached, and
    // trying only makes libwayland print a complaint of its own.
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("XDG_RUNTIME_DIR") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string(SDL_GetError());
    // From here on shutDown owes SDL an SDL_Quit, even when a later step fails. The error returns
    // below free nothing themselves and leave that to the destructor.
    sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isInvisibleDriver(driver))
        return std::string("no display (SDL video driver \"") + (driver ? driver : "none") + "\")";

    // Both options have to be given to count; one alone is ignored. If the desktop's usable area
    // can't be read, the window starts at the picture's own size.
    int w = kScreenWidth, h = kScreenHeight;
    if (options_.windowWidth && options_.windowHeight) {
        w = *options_.windowWidth;
        h = *options_.windowHeight;
    } else {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= kScale * kScreenWidth &&
            usable.h >= kScale * kScreenHeight) {
            w = kScale * kScreenWidth;
            h = kScale * kScreenHeight;
        }
    }
    window_ = SDL_CreateWindow("Vantorelisas", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return std::string(SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
    if (!choosePresenter()) return std::string(SDL_GetError());

    // Registered on X11 too, since pushWake falls back on this event when there is no eventfd.
    wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeEvent_ == static_cast<Uint32>(-1)) return std::string("no SDL user event left");
    SDL_StartTextInput();
    updateRefreshRate();
    startX11Wait();
    return std::nullopt;
}

// Tries an accelerated renderer, then the window surface, then SDL's software renderer. A driver
// named in the render hint is respected: it is not tested for software GL and the surface is
// passed over, and "software" goes straight to the last step. Under Xvfb with llvmpipe and no
// hint, the opengl renderer is made, recognised and destroyed, and the surface takes its place.
bool SdlPlatform::choosePresenter() {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool driverChosen = chosen != nullptr && *chosen != '\0';
    if (!driverChosen || std::strcmp(chosen, "software") != 0) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ != nullptr && !driverChosen) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer_, &info);
            // Six characters match both "opengl" and "opengles2".
            if (std::strncmp(info.name, "opengl", 6) == 0 && isSoftwareGl()) {
                // Has to go before the window surface is requested, as SDL does not allow a
                // renderer and a window surface on the same window.
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
    }
    if (renderer_ == nullptr) {
        // Into the window through shared memory; SDL would otherwise put a
        // GL texture between, drawn on the CPU as well.
        if (SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = driverChosen ? nullptr : SDL_GetWindowSurface(window_);
        // convertRows writes 32-bit pixels straight into the surface, so only these two layouts
        // will do; they differ just in whether the top byte is alpha or unused.
        if (surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                                   surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
            toSurface_ = true;
            rendererName_ = "window surface";
            return true;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name ? info.name : "";
    return createTexture();
}

// Replaces the texture already held, so it serves the first setup and a device reset alike. On
// failure texture_ is null, which upload tests for.
bool SdlPlatform::createTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
    if (texture_ == nullptr) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // opaque: a copy, not a blend
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

// The interval paces publish on the show thread, hence the atomic. 144 Hz gives 6,944,444 ns.
// Rates below 20, including the 0 SDL reports for an unknown rate, count as 60 Hz, or 16,666,666
// ns.
void SdlPlatform::updateRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20)
        refreshNanos_.store(kNanos / mode.refresh_rate);
    else
        refreshNanos_.store(kNanos / 60);
}

// Giving up partway is no error for start(): while wakeFd_ is negative, waitForEvents and pushWake
// both go through SDL's event queue.
void SdlPlatform::startX11Wait() {
    // On X11 the main thread waits on the X connection and an eventfd of its
    // own: SDL's way of waking a wait from another thread sends an X message
    // to the window, which at the end can reach a window being destroyed.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x11Lib_ = SDL_LoadObject("libX11.so.6");  // already loaded by SDL: the same library
    if (x11Lib_ == nullptr) return;
    // Done before the lookups below, so window errors are handled even if one of those fails.
    xerrors::install(window_, x11Lib_);
    auto connection = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(x11Lib_, "XConnectionNumber"));
    xEventsQueued_ = reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(x11Lib_, "XEventsQueued"));
    xSync_ = reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(x11Lib_, "XSync"));
    if (connection == nullptr || xEventsQueued_ == nullptr || xSync_ == nullptr) return;
    // Set only once the three functions are found, so shutDown can take a non-null xDisplay_ to
    // mean that xSync_ can be called.
    xDisplay_ = info.info.x11.display;
    xFd_ = connection(xDisplay_);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SdlPlatform::waitForEvents(KeyTranslator::Output& keys) {
    if (wakeFd_ < 0) {
        // Elsewhere SDL's own wait, woken by the events the show thread pushes.
        SDL_Event e;
        // This wait takes the event off the queue, so it has to be handled here. The X11 branch
        // only sleeps and leaves its events to the poll loop in run.
        if (SDL_WaitEventTimeout(&e, 100)) handleEvent(e, keys);
        return;
    }
    // Events Xlib has already read from the socket no longer make it readable. Without this test
    // the poll could sleep its full 500 ms with an event waiting.
    if (xEventsQueued_(xDisplay_, 0 /* QueuedAlready */) == 0) {
        pollfd fds[2] = {{xFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, 500);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // One read sets the eventfd's counter back to zero however many wakes it holds; left
            // unread, it would make each later poll return at once.
            if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
        }
    }
    // Comes after the read and before run looks at the shared state. A pushWake that still found
    // the flag set has stored its news already, so this round sees it; a later one writes again
    // and ends the next poll. Cleared before the read, the flag could be set by a wake which that
    // read then swallows, holding back the wakes after it.
    wakePending_.store(false);
}

SdlPlatform::Outcome SdlPlatform::run(const std::function<void()>& show) {
    // Filled in by the show thread and read after the join, so it needs no lock.
    Outcome outcome;
    std::thread showThread([&] {
        // An exception leaving a thread's function would terminate the process, so ProgramEnd,
        // FatalError and standard exceptions become an outcome here. A quit arrives as ProgramEnd
        // with status 0.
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
        // Set before the wake, or the main thread could wake, find nothing done and go back to
        // sleep.
        showDone_.store(true);
        pushWake();
    });
    signalThread_ = std::thread([this] {
        const sigset_t signals = endSignals();
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
            // shutDown ends this thread with a SIGTERM of its own, so the stop flag is looked at
            // before the signal is taken as a request to quit.
            if (signalThreadStop_.load()) return;
            requestQuit();
        }
    });

    KeyTranslator::Output keys;
    while (!showDone_.load()) {
        waitForEvents(keys);
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, keys);
        translator_.settle(keys);
        deliverKeys(keys);
        // quit_ is tested because windowGone stays set: requestQuit also wakes this loop, so
        // calling it each round would keep the loop spinning.
        if (xerrors::windowGone.load() && !quit_.load()) requestQuit();
        if (showDone_.load()) break;

        const bool wanted = displayWanted_.load() && !quit_.load();
        if (wanted && !windowShown_) {
            SDL_ShowWindow(window_);
            windowShown_ = true;
            // A picture that came while the window was hidden went into front_ without being
            // presented, so it is due now.
            repaint_ = true;
        } else if (!wanted && windowShown_) {
            // Closed at once, even while the show thread still winds down.
            SDL_HideWindow(window_);
            windowShown_ = false;
        }
        bool fresh = false;
        {
            // Held for a pointer swap only; converting and presenting come after, so the show
            // never waits on the display here. If the show publishes twice before this point, the
            // older picture is dropped.
            std::lock_guard lock(frameMutex_);
            if (readyFresh_) {
                std::swap(ready_, front_);
                readyFresh_ = false;
                fresh = true;
            }
        }
        if (fresh) haveFrame_ = true;
        if ((fresh || repaint_) && windowShown_) present(fresh);
    }
    showThread.join();
    // After the join, because the show thread uses the audio device and the eventfd that are
    // closed here.
    shutDown();
    return outcome;
}

void SdlPlatform::handleEvent(const SDL_Event& e, KeyTranslator::Output& keys) {
    if (e.type == wakeEvent_) {
        // Lets the next pushWake post a new event; with the flag left set it would return without
        // one.
        wakePending_.store(false);
        return;
    }
    switch (e.type) {
        case SDL_QUIT: requestQuit(); break;
        case SDL_KEYDOWN:
            // The repeat test saves one picture per press, however long the key is held. The key
            // still goes on to the translator.
            if (e.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN && e.key.repeat == 0) savePicture();
            translator_.keyDown(e.key, keys);
            break;
        case SDL_KEYUP: translator_.keyUp(e.key); break;
        case SDL_TEXTINPUT: translator_.textInput(e.text, keys); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: requestQuit(); break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: updateRefreshRate(); [[fallthrough]];
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    repaint_ = true;
                    // Forgetting the rectangle makes presentToSurface redraw borders and picture
                    // in full instead of trusting what the window held.
                    shownRect_.reset();
                    break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture's contents (or the texture) may be gone: make it
            // again and upload the picture it held.
            if (e.type == SDL_RENDER_DEVICE_RESET && renderer_ != nullptr) createTexture();
            repaint_ = true;
            break;
        default: break;
    }
    // SDL sends a key's text event after its key-down, so the translator is not settled between
    // the two.
    if (e.type != SDL_KEYDOWN && e.type != SDL_TEXTINPUT && e.type != SDL_KEYUP) translator_.settle(keys);
    if (keys.toggleFullscreen) {
        // keys lives on across events, so a flag left set would toggle again on the next one.
        keys.toggleFullscreen = false;
        toggleFullscreen();
    }
}

void SdlPlatform::deliverKeys(KeyTranslator::Output& keys) {
    if (keys.keys.empty() && keys.keysDown == 0) return;
    {
        std::lock_guard lock(keyMutex_);
        for (auto& k : keys.keys) keys_.push_back(std::move(k));
        // A running total that is never taken back, unlike keys_, which takeKey empties;
        // waitForKeyDown compares it with an earlier value.
        keysDown_ += static_cast<std::uint64_t>(keys.keysDown);
    }
    keyCv_.notify_all();
    // The moved-from texts are still in the vector; without this reset they would be delivered
    // again.
    keys = {};
}

void SdlPlatform::requestQuit() {
    {
        // quit_ is atomic, yet the lock is needed: waitUntil tests it and goes to sleep under
        // keyMutex_, and a store between those two steps would have its notify lost. The signal
        // thread may lock here because sigwait returns in ordinary thread code, not in a handler.
        std::lock_guard lock(keyMutex_);
        quit_.store(true);
    }
    keyCv_.notify_all();
    pushWake();
}

void SdlPlatform::savePicture() {
    // The picture as the window shows it, into the pictures folder.
    if (!haveFrame_) return;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    try {
        // front_ belongs to the main thread, so no lock is needed. The file has the picture's own
        // size, whatever the window's; a failure is reported on stderr and the show goes on.
        savePictureFile(picturesFolder(processEnvironment()), local,
                        encodePng(kScreenWidth, kScreenHeight, front_->pixels, front_->palette));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantorelisas: the picture was not saved: %s\n", e.what());
    }
}

void SdlPlatform::toggleFullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test recognises the mode set below.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    repaint_ = true;
}

void SdlPlatform::present(bool fresh) {
    if (toSurface_) {
        presentToSurface(fresh);
    } else {
        // A texture may lose its contents with the render targets: always
        // upload the picture again on a repaint.
        upload();
        presentWithRenderer();
    }
    repaint_ = false;
}

void SdlPlatform::upload() {
    void* pixels = nullptr;
    int pitch = 0;
    // A locked texture is write-only memory whose old contents don't count, so the frame is
    // converted whole. pitch is in bytes and may be wider than a row of pixels.
    if (!haveFrame_ || texture_ == nullptr || SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    convertFrame(*front_, static_cast<std::uint32_t*>(pixels), pitch);
    SDL_UnlockTexture(texture_);
}

void SdlPlatform::presentWithRenderer() {
    int w = 0, h = 0;
    // Asks for pixels, not window coordinates: on a high-DPI display the output can be larger than
    // the window's nominal size.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const PictureRect r = pictureRect(w, h);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Paints the borders around the picture, and the whole window black while no frame has come.
    SDL_RenderClear(renderer_);
    if (haveFrame_) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlPlatform::presentToSurface(bool fresh) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew after a resize
    if (surface == nullptr) return;
    const PictureRect r = pictureRect(surface->w, surface->h);
    // shown_ tells what is on the surface only while the picture sits in the same rectangle. After
    // a move, a resize or a repaint request everything is drawn; otherwise only the rows that
    // differ.
    const bool whole = !shownRect_ || *shownRect_ != r || !fresh;
    std::vector<std::pair<int, int>> bands;
    if (whole) {
        // A band is its first row and the row after its last, so this one covers the whole
        // picture.
        bands = {{0, kScreenHeight}};
        for (const PictureRect& b : borderRects(surface->w, surface->h, r)) {
            SDL_Rect bar{b.x, b.y, b.w, b.h};
            SDL_FillRect(surface, &bar, 0);
        }
    } else {
        bands = changedRows(*shown_, *front_);
        if (bands.empty()) return;  // nothing changed that shows
    }
    if (!haveFrame_) {
        const SDL_Rect all{r.x, r.y, r.w, r.h};
        SDL_FillRect(surface, &all, 0);
    } else {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const auto& [b, e] : bands)
            convertRows(*front_, static_cast<std::uint32_t*>(surface->pixels), surface->pitch, r, b, e);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        // Copied, not swapped: front_ has to stay for later repaints and for Print Screen.
        shown_->pixels = front_->pixels;
        shown_->palette = front_->palette;
    }
    shownRect_ = r;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const auto& [b, e] : bands) {
        const auto [y0, y1] = outputRows(r, b, e);
        // The window may shrink to a quarter of the picture's size, where several picture rows
        // share one output row and a narrow band can come out empty.
        if (y1 > y0) rects.push_back({r.x, y0, r.w, y1 - y0});
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlPlatform::shutDown() {
    // The signal thread goes first, since requestQuit on it may still write to the eventfd closed
    // below. The flag is set before the SIGTERM that wakes sigwait, or the thread would take it
    // for a real one.
    if (signalThread_.joinable()) {
        signalThreadStop_.store(true);
        pthread_kill(signalThread_.native_handle(), SIGTERM);
        signalThread_.join();
    }
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    // Errors about a window someone else destroyed arrive now, while our
    // handler still takes them; SDL puts Xlib's own back before it closes.
    if (xDisplay_ != nullptr) xSync_(xDisplay_, 0);
    xDisplay_ = nullptr;
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    windowShown_ = false;
    // Comes last, as it closes the X connection that xSync_ above still uses.
    if (sdlStarted_) SDL_Quit();
    sdlStarted_ = false;
}

// ---------------------------------------------------------------- show thread

void SdlPlatform::checkQuit() const {
    // Relaxed order is enough, as no other data is read on the strength of the flag. The throw
    // unwinds show() to the catch in run.
    if (quit_.load(std::memory_order_relaxed)) throw ProgramEnd{0};
}

// Called from the main, show and signal threads. wakePending_ merges wakes until the main thread
// has answered one; a failed write or push clears it, or later wakes would be held back for
// nothing.
void SdlPlatform::pushWake() {
    if (wakePending_.exchange(true)) return;  // one is on its way already
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) wakePending_.store(false);
        return;
    }
    SDL_Event e{};
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) != 1) wakePending_.store(false);
}

void SdlPlatform::openDisplay() {
    checkQuit();
    // Only records the wish and returns; the window appears when run's loop next comes round.
    displayWanted_.store(true);
    pushWake();
}

void SdlPlatform::closeDisplay() {
    // Drops the pointer to the caller's screen, so nothing reads it after the display is closed.
    // Unlike openDisplay this call does not test quit_, so it throws no ProgramEnd while one is
    // already unwinding.
    putOff_ = nullptr;
    if (!displayWanted_.exchange(false)) return;
    pushWake();
}

void SdlPlatform::offerFrame(const Screen& screen) {
    checkQuit();
    if (screen.changes == offeredChanges_) return;
    const auto now = Clock::now();
    if (now < nextSnapshotAt_) {
        // Keeps a pointer, not a copy: the screen has to outlive the wait, and what gets sent is
        // its content when due, with any drawing done since.
        putOff_ = &screen;  // taken when due, at the next call that can wait
        return;
    }
    publish(screen, now);
}

// At 60 Hz the next snapshot is due 14,999,999 ns after this one. A change offered 5 ms in is put
// off and sent by a wait or idle() once that time has passed.
void SdlPlatform::publish(const Screen& screen, Clock::time_point now) {
    offeredChanges_ = screen.changes;
    putOff_ = nullptr;
    // A little less than a refresh, so a loop held to the refresh rate gets
    // every one of its frames through.
    nextSnapshotAt_ = now + std::chrono::nanoseconds(refreshNanos_.load() * 9 / 10);
    // The change counter can move without a visible difference, and an equal picture need not wake
    // the main thread. sentAny_ lets the first one through even if it equals the initial buffer.
    if (sentAny_ && screen.pixels == lastSent_->pixels && screen.palette == lastSent_->palette) return;
    sentAny_ = true;
    lastSent_->pixels = screen.pixels;
    lastSent_->palette = screen.palette;
    // back_ belongs to the show thread, so the copying needs no lock. After a swap it holds some
    // older picture, so pixels and palette are both overwritten.
    back_->pixels = screen.pixels;
    back_->palette = screen.palette;
    {
        std::lock_guard lock(frameMutex_);
        std::swap(back_, ready_);
        readyFresh_ = true;
    }
    pushWake();
}

void SdlPlatform::publishIfDue(Clock::time_point now) {
    if (putOff_ == nullptr || now < nextSnapshotAt_) return;
    if (putOff_->changes != offeredChanges_) {
        publish(*putOff_, now);
    } else {
        putOff_ = nullptr;
    }
}

// Returns true once ready() holds and false once until has passed, and throws on a quit; without
// until it has no time limit. ready runs with keyMutex_ held, so it may read keys_ and keysDown_
// but must not lock.
template <class Ready>
bool SdlPlatform::waitUntil(std::optional<Clock::time_point> until, Ready ready) {
    std::unique_lock lock(keyMutex_);
    for (;;) {
        if (quit_.load()) throw ProgramEnd{0};
        // Tested before the deadline, so a key already queued is found even with a timeout of
        // zero.
        if (ready()) return true;
        const auto now = Clock::now();
        if (until && now >= *until) return false;
        if (putOff_ != nullptr && now >= nextSnapshotAt_) {
            // Publishing copies a whole picture; unlocked, the main thread can deliver keys
            // meanwhile. Since they may have changed things, the loop starts over with its tests.
            lock.unlock();
            publishIfDue(now);
            lock.lock();
            continue;
        }
        auto wake = until.value_or(Clock::time_point::max());
        if (putOff_ != nullptr) wake = std::min(wake, nextSnapshotAt_);
        if (wake == Clock::time_point::max()) {
            // A plain wait, because time_point::max can overflow when wait_until converts between
            // clocks.
            keyCv_.wait(lock);
        } else {
            keyCv_.wait_until(lock, wake);
        }
    }
}

std::int32_t SdlPlatform::clockHundredths() {
    checkQuit();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Tests for a different second, not a later one, so a clock set back is noticed as well.
    if (ts.tv_sec != clockSecondCached_) {
        // localtime_r once a second is enough: the offset only moves at
        // midnight and at daylight saving changes, both on whole seconds.
        tm local{};
        const time_t t = ts.tv_sec;
        localtime_r(&t, &local);
        clockSecondCached_ = ts.tv_sec;
        // 13:45:30 gives (13 * 60 + 45) * 60 + 30 = 49,530; with 250,000,000 ns on top, 49,530.25
        // goes into the conversion below.
        secondsSinceMidnightAtCached_ = (local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec;
    }
    return tickClockHundredths(secondsSinceMidnightAtCached_ + static_cast<double>(ts.tv_nsec) / 1e9);
}

void SdlPlatform::idle() {
    checkQuit();
    publishIfDue(Clock::now());
    std::this_thread::sleep_for(kIdleSleep);
    // Notices a quit that came during the sleep, before the show starts another round.
    checkQuit();
}

void SdlPlatform::frameTick() {
    checkQuit();
    const auto now = Clock::now();
    auto deadline = [&](std::int64_t n) {
        // Counted from the base instead of added up frame by frame, so rounding never builds up:
        // frame 1 is due at 16,666,666 ns, frame 3 at 50,000,000 and frame 60 at exactly one
        // second.
        return *frameBase_ + std::chrono::nanoseconds(n * kNanos / kFramesPerSecond);
    };
    // frameBase_ is tested first because deadline reads through it. More than 66,666,666 ns late,
    // the missed frames are given up; less than that, the waits return at once until the count has
    // caught up.
    if (!frameBase_ || now - deadline(frameIndex_) > std::chrono::nanoseconds(kResyncFrames * kNanos / kFramesPerSecond)) {
        frameBase_ = now;  // first frame, or after a long stall
        frameIndex_ = 0;
    }
    ++frameIndex_;
    waitUntil(deadline(frameIndex_), [] { return false; });
}

std::optional<KeyText> SdlPlatform::takeKey() {
    checkQuit();
    std::lock_guard lock(keyMutex_);
    if (keys_.empty()) return std::nullopt;
    KeyText k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

namespace {
std::optional<std::chrono::steady_clock::time_point> deadlineIn(double seconds) {
    // A negative time means no deadline, so the wait lasts until its condition or a quit. Zero
    // gives a deadline already reached: one look and back.
    if (seconds < 0) return std::nullopt;
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

// Leaves the key in the queue for takeKey.
bool SdlPlatform::waitForKeyQueued(double seconds) {
    checkQuit();
    return waitUntil(deadlineIn(seconds), [this] { return !keys_.empty(); });
}

bool SdlPlatform::waitForKeyDown(double seconds) {
    checkQuit();
    std::uint64_t before = 0;
    {
        std::lock_guard lock(keyMutex_);
        // Only presses from here on count, not keys queued earlier. One that falls between this
        // lock and the wait's own still changes the total, so it isn't missed.
        before = keysDown_;
    }
    return waitUntil(deadlineIn(seconds), [this, before] { return keysDown_ != before; });
}

void SdlPlatform::waitBriefly(double seconds) {
    checkQuit();
    waitUntil(deadlineIn(seconds), [] { return false; });
}

void SdlPlatform::openAudio() {
    // Set before the attempt, so a missing device is tried once and not again for each tone.
    audioTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // Only the rate may differ from the request, so samples stay 16-bit mono, which the two bytes
    // per sample elsewhere rely on.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_ == 0) return;  // no device: tones stay silent
    audioRate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
}

// Two bytes make a sample, so 44,100 queued bytes at 44,100 Hz are half a second. Without a device
// toneEnd_ stands in, and a show paced by its tones keeps its timing in silence.
double SdlPlatform::toneBacklogSeconds() {
    checkQuit();
    if (audio_ != 0)
        return static_cast<double>(SDL_GetQueuedAudioSize(audio_)) / (2.0 * static_cast<double>(audioRate_));
    const auto now = Clock::now();
    return toneEnd_ > now ? std::chrono::duration<double>(toneEnd_ - now).count() : 0.0;
}

void SdlPlatform::queueTone(double frequencyHz, double seconds) {
    checkQuit();
    if (!audioTried_) openAudio();  // the first tone that really sounds
    const auto now = Clock::now();
    // Tones follow one another: with 2 s still to play, a 0.5 s tone ends 2.5 s from now. Once the
    // last has ended, the new one counts from now.
    toneEnd_ = std::max(toneEnd_, now) +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (audio_ == 0) return;
    const auto count = static_cast<std::size_t>(std::llround(seconds * audioRate_));
    std::vector<Sint16> samples(count);
    // A square wave starting on its high half; a quarter of full scale.
    const double halfPeriods = 2.0 * frequencyHz / static_cast<double>(audioRate_);
    // At 441 Hz and 44,100 samples a second each sample is 0.02 of a half period, so 50 samples
    // high are followed by 50 low. The phase comes from i itself, so no rounding error adds up
    // over a long tone.
    for (std::size_t i = 0; i < count; ++i) {
        const auto half = static_cast<std::int64_t>(std::floor(static_cast<double>(i) * halfPeriods));
        samples[i] = (half % 2 == 0) ? Sint16{8192} : Sint16{-8192};
    }
    SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

void SdlPlatform::silenceTones() {
    checkQuit();
    // Brings the backlog to zero for the case without a device, as clearing the queue does with
    // one.
    toneEnd_ = Clock::now();
    if (audio_ != 0) SDL_ClearQueuedAudio(audio_);
}

}  // namespace vt
