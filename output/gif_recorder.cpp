#include "output/gif_recorder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

namespace vt {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;  // the file gets large writes
constexpr std::int64_t kTableOffset = 13;        // after the signature and the screen's description

std::int64_t centis(std::int64_t nanos) { return (nanos + 5'000'000) / 10'000'000; }

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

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

void GifRecorder::writePending(std::int64_t untilNanos) {
    const Frame& f = *pending_;
    if (!headerWritten_) writeHeader(f.palette);
    GifFrameEncoder::Encoded& e = encoded_;
    encoder_.encode(f, haveShown_ ? shown_.get() : nullptr, e);

    // The frame lasts until the next different picture was sampled; it is
    // drawn over the last (disposal 1: left in place).
    const int delay = static_cast<int>(std::clamp<std::int64_t>(centis(untilNanos) - centis(f.nanos), 0, 65535));
    const bool transparent = e.transparent >= 0;
    const std::uint8_t control[] = {0x21, 0xF9, 4, static_cast<std::uint8_t>(1 << 2 | (transparent ? 1 : 0))};
    buffer_.insert(buffer_.end(), control, control + sizeof control);
    put16(buffer_, delay);
    buffer_.push_back(static_cast<std::uint8_t>(transparent ? e.transparent : 0));
    buffer_.push_back(0);
    buffer_.push_back(0x2C);
    put16(buffer_, e.left);
    put16(buffer_, e.top);
    put16(buffer_, e.width);
    put16(buffer_, e.height);
    if (e.ownColours.empty()) {
        buffer_.push_back(0);
    } else {
        const int bits = std::countr_zero(e.ownColours.size() / 3);
        buffer_.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
        buffer_.insert(buffer_.end(), e.ownColours.begin(), e.ownColours.end());
    }
    buffer_.insert(buffer_.end(), e.data.begin(), e.data.end());
    flushIfFull();

    std::swap(shown_, pending_);
    haveShown_ = true;
    havePending_ = false;
    ++framesWritten_;
}

void GifRecorder::writeHeader(const Palette& first) {
    table_.start(first);
    const char signature[] = "GIF89a";
    buffer_.insert(buffer_.end(), signature, signature + 6);
    put16(buffer_, kScreenWidth);
    put16(buffer_, kScreenHeight);
    // The file's colour table, colours of 8 bits a channel (stated as 4, as
    // the usual writers state it), background 0, square pixels. What it
    // holds is known at the end; it is written again then.
    buffer_.push_back(static_cast<std::uint8_t>(0x80 | 0x30 | (GifColourTable::kBits - 1)));
    buffer_.push_back(0);
    buffer_.push_back(0);
    table_.put(buffer_);
    // Loop forever, as shared pictures of a show do.
    const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    buffer_.insert(buffer_.end(), loop, loop + sizeof loop);
    headerWritten_ = true;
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
    table_.put(buffer_);
    file_.seek(kTableOffset, SEEK_SET);
    file_.write(buffer_);
    buffer_.clear();
    file_.commit();
}

}  // namespace vt
