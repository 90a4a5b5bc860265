// GoogleTest before Xlib, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "tests/window/weston_session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vt::xtest {

namespace fs = std::filesystem;

// Room beside and below the output on the X screen, for the pointer.
constexpr int kMargin = 100;

Weston::Weston(int width, int height, Kind kind, const char* layout) : width_(width), height_(height) {
    const auto weston = findProgram("weston");
    if (!weston) {
        problem_ = "weston is not installed";
        return;
    }
    // A runtime folder of its own, as a session's is: only its owner may enter.
    std::string folder = (fs::path(::testing::TempDir()) / "vt-weston-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        problem_ = "no runtime folder for weston";
        return;
    }
    runtimeDir_ = folder;
    socket_ = "vt-test-" + std::to_string(getpid());
    std::vector<std::string> argv{*weston, "--no-config", "--idle-time=0", "--socket=" + socket_};
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", ""}};
    if (kind == Kind::NestedInX) {
        x_ = std::make_unique<XServer>(width + kMargin, height + kMargin);
        if (!x_->ok()) {
            problem_ = x_->problem();
            return;
        }
        if (layout != nullptr) {
            const auto setxkbmap = findProgram("setxkbmap");
            if (!setxkbmap) {
                problem_ = "setxkbmap is not installed";
                return;
            }
            Child set({*setxkbmap, layout}, x_->env());
            if (set.wait(Seconds(10)) != 0) {
                problem_ = "setxkbmap " + std::string(layout) + " failed: " + set.errors();
                return;
            }
        }
        // The CPU's renderer: no GPU, as on the machines this is for.
        argv.insert(argv.end(), {"--backend=x11-backend.so", "--use-pixman", "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height)});
        env["DISPLAY"] = x_->name();
    } else {
        argv.insert(argv.end(), {"--backend=headless-backend.so", "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height)});
        env["DISPLAY"] = "";
    }
    weston_ = std::make_unique<Child>(argv, env);
    // Ready once its socket is there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const fs::path socket = fs::path(runtimeDir_) / socket_;
    bool ready = false;
    do {
        std::error_code error;
        ready = fs::exists(socket, error);
        if (ready || weston_->wait(Seconds(0))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    if (!ready) {
        weston_->signal(SIGKILL);
        weston_->wait(Seconds(5));
        problem_ = "weston did not start: " + weston_->errors();
        return;
    }
    if (x_) {
        // The keyboard to weston's window (found by its class: its name is
        // _NET_WM_NAME only, which xdotool does not read), and
        // from there to the client that has weston's focus.
        const std::string focused =
            xdotool(*x_, {"search", "--sync", "--class", "^Weston Compositor$", "windowfocus", "--sync"});
        if (!focused.empty()) problem_ = "weston's window cannot have the keyboard: " + focused;
        // Weston draws the pointer where it last saw it inside its window,
        // over whatever is there: it waits on the output's last pixel, where
        // its arrow points away from the output and no picture reaches.
        const std::string parked = park();
        if (!parked.empty()) problem_ = "the pointer cannot be moved: " + parked;
        // Its desktop shell needs a moment to draw its background and panel.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

Weston::~Weston() {
    if (weston_) {
        weston_->signal(SIGTERM);
        weston_->wait(Seconds(10));
    }
    x_.reset();
    std::error_code error;
    if (!runtimeDir_.empty()) fs::remove_all(runtimeDir_, error);
}

std::map<std::string, std::string> Weston::env() const {
    auto env = programEnv();
    env.insert({{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""}, {"XAUTHORITY", ""}});
    return env;
}

std::vector<std::uint32_t> Weston::grabOutput() {
    return x_->grab(DefaultRootWindow(x_->display()), width_, height_);
}

std::string Weston::moveIn(int x, int y) {
    return xdotool(*x_, {"mousemove", std::to_string(width_ + kMargin / 2), std::to_string(height_ + kMargin / 2),
                         "sleep", "0.2", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3"});
}

std::string Weston::park() { return moveIn(width_ - 1, height_ - 1); }

std::string Weston::click(int x, int y) {
    std::string done = moveIn(x, y);
    if (done.empty()) done = xdotool(*x_, {"sleep", "0.2", "click", "1"});
    return done.empty() ? park() : done;
}

void Weston::kill() {
    if (!weston_) return;
    weston_->signal(SIGKILL);
    weston_->wait(Seconds(10));
}

}  // namespace vt::xtest
