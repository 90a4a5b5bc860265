// Recordings as a viewer's browser plays them: headless Chromium loads each
// video into a <video>, seeks, draws the frame on a canvas and hands the
// pixels back; they must be the show's colours, as a shot of the same moment
// has them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/png_rgb.h"
#include "tests/posted_body.h"
#include "tests/runner_fixture.h"
#include "tests/temp_folder.h"

extern char** environ;

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

constexpr const char* kBrowser = "/usr/bin/chromium";

// For each file in turn: a line "FILE ok DURATION WIDTH HEIGHT COUNT" and
// COUNT canvases of RGBA, or a line "FILE error WHY".
constexpr const char* kPage = R"(<!doctype html>
<meta charset="utf-8">
<script>
const [port, files, times] = decodeURIComponent(location.hash.slice(1)).split('|');
async function frames(file) {
  const v = document.createElement('video');
  v.muted = true;
  v.preload = 'auto';
  v.src = file;
  await new Promise((ok, bad) => {
    v.onloadeddata = ok;
    v.onerror = () => bad(new Error(v.error ? (v.error.message || 'code ' + v.error.code) : 'no video'));
  });
  const c = document.createElement('canvas');
  c.width = v.videoWidth;
  c.height = v.videoHeight;
  const g = c.getContext('2d', {willReadFrequently: true});
  const parts = [];
  for (const t of times.split(',').map(Number)) {
    v.currentTime = t;
    await new Promise(ok => v.onseeked = ok);
    g.drawImage(v, 0, 0);
    parts.push(g.getImageData(0, 0, c.width, c.height).data);
  }
  return [`${file} ok ${v.duration} ${c.width} ${c.height} ${parts.length}\n`, ...parts];
}
(async () => {
  const body = [];
  for (const f of files.split(',')) {
    try {
      body.push(...await frames(f));
    } catch (e) {
      body.push(`${f} error ${String(e).replace(/\n/g, ' ')}\n`);
    }
  }
  await fetch('http://127.0.0.1:' + port + '/', {method: 'POST', body: new Blob(body), mode: 'no-cors'});
})();
</script>
)";

struct Played {
    std::string file, status;
    double duration = 0;
    int width = 0, height = 0;
    std::vector<std::string> frames;  // RGBA
};

std::vector<Played> parse(const std::string& body) {
    std::vector<Played> out;
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t end = body.find('\n', at);
        if (end == std::string::npos) break;
        std::istringstream line(body.substr(at, end - at));
        at = end + 1;
        Played p;
        line >> p.file >> p.status;
        if (p.status == "ok") {
            int count = 0;
            line >> p.duration >> p.width >> p.height >> count;
            const std::size_t bytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4;
            for (int i = 0; i < count && at + bytes <= body.size(); ++i, at += bytes) p.frames.push_back(body.substr(at, bytes));
        } else {
            std::getline(line, p.status);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Pixels of the canvas more than 3 levels off the shot (drawn at scale 2).
long pixelsOff(const std::string& rgba, const std::vector<unsigned char>& shot, int& worst) {
    long off = 0;
    worst = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const auto* got = reinterpret_cast<const unsigned char*>(&rgba[static_cast<std::size_t>((y * 1280 + x) * 4)]);
            const unsigned char* want = &shot[static_cast<std::size_t>(((y / 2) * 640 + x / 2) * 3)];
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(got[c] - want[c]));
            worst = std::max(worst, most);
            off += most > 3;
        }
    return off;
}

class BrowserTest : public testing::RunnerTest {
protected:
    // Opens the page in a headless Chromium of its own and returns what it posted.
    std::optional<std::string> play(const std::string& files, const std::string& times) {
        testing::PostedBody listener;
        if (listener.port == 0) {
            ADD_FAILURE() << "no listener on the loopback interface";
            return std::nullopt;
        }
        std::ofstream(dir / "page.html") << kPage;
        const testing::TempFolder profile("vt-browser-profile");
        const std::string url = "file://" + (dir / "page.html").string() + "#" + std::to_string(listener.port) + "|" +
                                files + "|" + times;
        std::vector<std::string> args = {kBrowser, "--headless", "--disable-gpu", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", "--user-data-dir=" + profile.path.string(),
                                         // the page reads its videos from beside it
                                         "--allow-file-access-from-files"};
        if (::geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back(url);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (dir / ".browser-log").string();
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, kBrowser, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << kBrowser << ": " << std::strerror(rc);
            return std::nullopt;
        }
        auto body = listener.take(120);
        // Ours to end: the browser takes its helper processes with it.
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (!body) ADD_FAILURE() << "the page posted nothing within two minutes; the browser said:\n" << readFile(log);
        return body;
    }
};

// Both kinds of video play in Chromium, H.264 included (Debian's Chromium
// decodes it), and show the held credits page (in the title's palette), a
// frame of the tunnel and the pause after it (all sixteen colours of the
// default palette, stars of single pixels), as the shots do.
TEST_F(BrowserTest, ChromiumPlaysTheRecordingsInTheShowsColours) {
    if (::access(kBrowser, X_OK) != 0) FAIL() << kBrowser << " is missing: ./test installs Debian's chromium";
    const std::vector<std::string> files = {"show.webm", "show.mp4"};
    for (const std::string& f : files) {
        const testing::Result r =
            run({"--seed", "1", "--keys", "1.5:? 2:x 3:a", "--until", "3.6", "--shot", "1.75:credits.png", "--shot",
                 "2.5:tunnel.png", "--shot", "3.47:pause.png", "--record", f});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::vector<std::vector<unsigned char>> shots = {testing::decodeRgb(readFile(dir / "credits.png")),
                                                           testing::decodeRgb(readFile(dir / "tunnel.png")),
                                                           testing::decodeRgb(readFile(dir / "pause.png"))};
    for (const auto& s : shots) ASSERT_EQ(s.size(), 640u * 480u * 3u);

    // Within the frames of those show times: the tunnel's changes with every one.
    const auto body = play("show.webm,show.mp4", "1.7583,2.5083,3.4750");
    ASSERT_TRUE(body);
    const std::vector<Played> played = parse(*body);
    ASSERT_EQ(played.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Played& p = played[i];
        EXPECT_EQ(p.file, files[i]);
        ASSERT_EQ(p.status, "ok") << p.file << ":" << p.status;
        EXPECT_NEAR(p.duration, 3.6, 0.001) << p.file;
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 960);
        ASSERT_EQ(p.frames.size(), shots.size()) << p.file;
        // The .mp4 is H.264 High, lossy: its samples are within 1 of their
        // values, which moves a few pixels at colour edges by up to 6.
        const bool lossy = p.file == "show.mp4";
        for (std::size_t k = 0; k < shots.size(); ++k) {
            int worst = 0;
            EXPECT_LE(pixelsOff(p.frames[k], shots[k], worst), lossy ? 1280L * 960L / 10000 : 0L)
                << p.file << ", frame " << k << ": pixels more than 3 levels off, the worst by " << worst;
            EXPECT_LE(worst, lossy ? 6 : 3) << p.file << ", frame " << k;
        }
    }
}

}  // namespace
}  // namespace vt
