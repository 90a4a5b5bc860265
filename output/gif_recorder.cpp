#include "output/gif_recorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace vt {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;         // the file gets large writes
constexpr int kTryAllEvery = 24;                        // frames

std::int64_t centis(std::int64_t nanos) { return (nanos + 5'000'000) / 10'000'000; }

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The first `count` colours of a palette, eight bits a channel.
void putColours(std::vector<std::uint8_t>& out, const Palette& palette, int count) {
    for (int i = 0; i < count; ++i) {
        const Rgb6& c = palette[static_cast<std::size_t>(i)];
        out.push_back(to8Bit(c.r));
        out.push_back(to8Bit(c.g));
        out.push_back(to8Bit(c.b));
    }
}

// Bits for indices up to `highest`: at least 1 for a colour table (2
// colours), at least 2 for the code, as GIF has them.
int bitsFor(int highest) { return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(highest)))); }

// The ways a frame is encoded: its unchanged pixels as their own indices or
// either, the table cleared when full or when worse.
using Choice = GifLzwEncoder::Choice;
using Clearing = GifLzwEncoder::Clearing;
struct Way {
    Choice choice;
    Clearing clearing;
};
constexpr std::array<Way, 4> kWays = {{{Choice::Own, Clearing::WhenFull},
                                       {Choice::Own, Clearing::WhenWorse},
                                       {Choice::Either, Clearing::WhenFull},
                                       {Choice::Either, Clearing::WhenWorse}}};

}  // namespace

GifRecorder::GifRecorder(const OutputTarget& target, int framesPerSecond, const FileSystemCalls& calls)
    : file_(target, calls), frameNanos_(1'000'000'000 / std::max(1, framesPerSecond)),
      latest_(std::make_unique<Frame>()), shown_(std::make_unique<Frame>()), pending_(std::make_unique<Frame>()) {
    buffer_.reserve(2 * kBufferBytes);
}

// The output file, never put in place, removes itself.
GifRecorder::~GifRecorder() = default;

void GifRecorder::flushIfFull() {
    if (buffer_.size() < kBufferBytes) return;
    file_.write(buffer_);
    buffer_.clear();
}

void GifRecorder::observe(const Screen& screen, std::int64_t nanos) {
    if (finished_) return;
    // Each sample shows the picture handed over last at or before it; from
    // one picture to the next, the first sample due was the old one's.
    if (haveLatest_ && nanos > nextSample_) {
        sampleLatest(nextSample_);
        nextSample_ = (nanos + frameNanos_ - 1) / frameNanos_ * frameNanos_;
    }
    if (!haveLatest_) nextSample_ = nanos;  // the recording starts with the first picture
    latest_->pixels = screen.pixels;
    latest_->palette = screen.palette;
    haveLatest_ = true;
}

void GifRecorder::sampleLatest(std::int64_t nanos) {
    // An unchanged picture is not a new frame: the one waiting lasts longer.
    if (havePending_ && pending_->pixels == latest_->pixels && pending_->palette == latest_->palette) return;
    if (havePending_) writePending(nanos);
    // The latest picture waits; what latest_ holds now is overwritten by the
    // next picture before it is read.
    std::swap(pending_, latest_);
    pending_->nanos = nanos;
    havePending_ = true;
}

int GifRecorder::framePixels(const Frame& f, int left, int top, int w, int h, bool samePalette, int& highest,
                             int& highestChanged, long& changedCount) {
    framePixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::uint8_t* out = framePixels_.data();
    const auto row = [&](const Frame& frame, int y) {
        return frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + left;
    };
    // Unchanged pixels marked, and the highest index of all.
    int highestAll = 0;
    for (int y = top; y < top + h; ++y, out += w) {
        const std::uint8_t* now = row(f, y);
        const std::uint8_t* was = row(*shown_, y);
        std::uint8_t rowHighest = 0;
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<std::uint8_t>(now[x] & 15);
            const bool same = samePalette && now[x] == was[x];
            out[x] = static_cast<std::uint8_t>(v | (same ? GifLzwEncoder::kEither : 0));
            rowHighest = std::max(rowHighest, v);
        }
        highestAll = std::max(highestAll, static_cast<int>(rowHighest));
    }
    // The indices the changed pixels took (every pixel, without a frame
    // before in these colours): eight at a time past those unchanged.
    std::uint32_t changed = 0;
    long changedPixels = 0;
    const std::uint8_t* p = framePixels_.data();
    const std::size_t n = framePixels_.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, p + i, 8);
        if ((eight & 0x8080808080808080ull) == 0x8080808080808080ull) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (p[k] < GifLzwEncoder::kEither) {
                changed |= 1u << p[k];
                ++changedPixels;
            }
    }
    for (; i < n; ++i)
        if (p[i] < GifLzwEncoder::kEither) {
            changed |= 1u << p[i];
            ++changedPixels;
        }
    highestChanged = changed == 0 ? 0 : static_cast<int>(std::bit_width(changed)) - 1;
    highest = highestAll;
    // The lowest index no changed pixel takes: small tables stay small.
    const int transparent = changed == 0xFFFF ? -1 : std::countr_one(changed);
    changedCount = changedPixels;
    return samePalette ? transparent : -1;
}

std::vector<std::uint8_t> GifRecorder::encodeFrame(int transparent, int highest, int highestChanged, long changed,
                                                   bool& usesTransparent, int& codeSize) {
    // Every way on a frame unlike the one they were last all tried on (in
    // size, in how much changed, in whether a transparent index was free)
    // and now and then; else only the way that won then: the winner of one
    // frame mostly wins the next ones of a scene.
    const bool canChoose = transparent >= 0;
    const int ways = canChoose ? static_cast<int>(kWays.size()) : 2;
    const long area = static_cast<long>(framePixels_.size());
    const auto unlike = [](long a, long b) { return a > 2 * b + 64 || b > 2 * a + 64; };
    const bool tryAll = canChoose != trials_.couldChoose || unlike(area, trials_.area) ||
                        unlike(changed, trials_.changed) || trials_.since >= kTryAllEvery;
    if (tryAll) trials_ = {canChoose, area, changed, 0, trials_.winner};
    ++trials_.since;
    if (trials_.winner >= ways) trials_.winner = 0;
    std::vector<std::uint8_t> best, trial;
    int bestWay = -1;
    for (int way = 0; way < ways; ++way) {
        if (!tryAll && way != trials_.winner) continue;
        const Way& w = kWays[static_cast<std::size_t>(way)];
        const bool either = w.choice == Choice::Either;
        const int size = std::max(2, bitsFor(either ? std::max(highestChanged, transparent) : highest));
        trial.clear();
        lzw_.encode(framePixels_.data(), framePixels_.size(), size, either ? transparent : 0, w.choice, w.clearing,
                    trial);
        if (bestWay < 0 || trial.size() < best.size()) {
            best.swap(trial);
            bestWay = way;
            usesTransparent = either;
            codeSize = size;
        }
    }
    trials_.winner = bestWay;
    return best;
}

void GifRecorder::writePending(std::int64_t untilNanos) {
    const Frame& f = *pending_;
    const std::int64_t endCentis = centis(untilNanos);
    const bool samePalette = haveShown_ && shown_->palette == f.palette;

    // The rectangle that changed; the whole screen when the colours did.
    int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
    if (samePalette) {
        left = kScreenWidth;
        right = -1;
        top = kScreenHeight;
        bottom = -1;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* a = &f.pixels[static_cast<std::size_t>(y * kScreenWidth)];
            const auto* b = &shown_->pixels[static_cast<std::size_t>(y * kScreenWidth)];
            if (std::memcmp(a, b, kScreenWidth) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            int l = 0;
            while (a[l] == b[l]) ++l;
            int r = kScreenWidth - 1;
            while (a[r] == b[r]) --r;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        if (right < 0) left = right = top = bottom = 0;  // keeps the delay; one pixel, unchanged
    }
    const int w = right - left + 1, h = bottom - top + 1;
    int highest = 0, highestChanged = 0;
    long changed = 0;
    const int transparent = framePixels(f, left, top, w, h, samePalette, highest, highestChanged, changed);
    bool usesTransparent = false;
    int codeSize = 2;
    Encoded e;
    e.data = encodeFrame(transparent, highest, highestChanged, changed, usesTransparent, codeSize);
    e.palette = f.palette;
    // An own colour table needs every index the data can hold: with the
    // unchanged pixels either, those below the code's limit.
    const int used = usesTransparent ? std::min(highest, (1 << codeSize) - 1) : highest;
    e.colours = 1 << bitsFor(used);

    // The frame lasts until the next different picture was sampled; it is
    // drawn over the last (disposal 1: left in place).
    const std::int64_t startCentis = centis(f.nanos);
    const int delay = static_cast<int>(std::clamp<std::int64_t>(endCentis - startCentis, 0, 65535));
    e.head = {0x21, 0xF9, 4, static_cast<std::uint8_t>(1 << 2 | (usesTransparent ? 1 : 0))};
    put16(e.head, delay);
    e.head.push_back(static_cast<std::uint8_t>(usesTransparent ? transparent : 0));
    e.head.push_back(0);
    e.head.push_back(0x2C);
    put16(e.head, left);
    put16(e.head, top);
    put16(e.head, w);
    put16(e.head, h);
    add(e);

    std::swap(shown_, pending_);
    haveShown_ = true;
    havePending_ = false;
    ++framesWritten_;
}

void GifRecorder::add(const Encoded& frame) {
    if (!headerWritten_) writeHeader(frame.palette);
    put(frame);
    flushIfFull();
}

void GifRecorder::writeHeader(const Palette& global) {
    global_ = global;
    const char signature[] = "GIF89a";
    buffer_.insert(buffer_.end(), signature, signature + 6);
    put16(buffer_, kScreenWidth);
    put16(buffer_, kScreenHeight);
    // A colour table of sixteen, colours of 8 bits a channel (stated as 4,
    // as the usual writers state it), background 0, square pixels.
    buffer_.push_back(0x80 | 0x30 | 0x03);
    buffer_.push_back(0);
    buffer_.push_back(0);
    putColours(buffer_, global_, 16);
    // Loop forever, as shared pictures of a show do.
    const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    buffer_.insert(buffer_.end(), loop, loop + sizeof loop);
    headerWritten_ = true;
}

void GifRecorder::put(const Encoded& frame) {
    buffer_.insert(buffer_.end(), frame.head.begin(), frame.head.end());
    if (frame.palette == global_) {
        buffer_.push_back(0);
    } else {
        buffer_.push_back(static_cast<std::uint8_t>(0x80 | (bitsFor(frame.colours - 1) - 1)));
        putColours(buffer_, frame.palette, frame.colours);
    }
    buffer_.insert(buffer_.end(), frame.data.begin(), frame.data.end());
}

void GifRecorder::finish(std::int64_t endNanos) {
    if (finished_) return;
    finished_ = true;
    if (haveLatest_ && nextSample_ <= endNanos) sampleLatest(nextSample_);
    if (havePending_) writePending(std::max(endNanos, pending_->nanos + 10'000'000));
    if (!headerWritten_) writeHeader(defaultPalette());
    buffer_.push_back(0x3B);
    file_.write(buffer_);
    buffer_.clear();
    file_.commit();
}

}  // namespace vt
