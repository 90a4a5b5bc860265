#include "output/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <vector>


namespace vt {

namespace {

GifFileType* asGif(void* p) { return static_cast<GifFileType*>(p); }

ColorMapObject* makeColourMap(const Palette& palette) {
    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = {to8Bit(palette[i].r), to8Bit(palette[i].g), to8Bit(palette[i].b)};
    return GifMakeMapObject(16, colours);
}

std::int64_t centis(std::int64_t nanos) { return (nanos + 5'000'000) / 10'000'000; }

}  // namespace

GifRecorder::GifRecorder(const OutputTarget& target, int framesPerSecond, const FileSystemCalls& calls)
    : sink_(std::make_unique<Sink>(target, calls)),
      frameNanos_(1'000'000'000 / std::max(1, framesPerSecond)), latest_(std::make_unique<Frame>()),
      shown_(std::make_unique<Frame>()),
      pending_(std::make_unique<Frame>()) {
    // The library hands over its bytes a few at a time; they reach the
    // output file in large writes. The file must not throw through C code:
    // the first error waits in the sink for check().
    const OutputFunc writeOut = [](GifFileType* gif, const GifByteType* bytes, int size) -> int {
        auto* sink = static_cast<Sink*>(gif->UserData);
        try {
            sink->buffer.insert(sink->buffer.end(), bytes, bytes + size);
            if (sink->buffer.size() >= Sink::kBufferBytes) sink->flush();
            return size;
        } catch (const std::exception& e) {
            if (sink->error.empty()) sink->error = e.what();
            return 0;
        }
    };
    int error = 0;
    GifFileType* gif = EGifOpen(sink_.get(), writeOut, &error);
    if (!gif) {
        throw OutputError(cannotWrite(sink_->file.target().given, GifErrorString(error)));
    }
    gif_ = gif;
    try {
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = makeColourMap(defaultPalette());
        const int put = EGifPutScreenDesc(gif, kScreenWidth, kScreenHeight, 4, 0, map);
        GifFreeMapObject(map);
        check(put, "screen");
        // Loop forever, as shared pictures of a show do.
        const unsigned char netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const unsigned char loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop");
        check(EGifPutExtensionBlock(gif, sizeof netscape, netscape), "loop");
        check(EGifPutExtensionBlock(gif, sizeof loop, loop), "loop");
        check(EGifPutExtensionTrailer(gif), "loop");
    } catch (...) {
        EGifCloseFile(gif, &error);
        gif_ = nullptr;
        throw;
    }
}

GifRecorder::~GifRecorder() {
    // The output file, never put in place, removes itself.
    if (gif_) {
        int error = 0;
        EGifCloseFile(asGif(gif_), &error);
    }
}

void GifRecorder::check(int result, const char* what) const {
    if (result != GIF_ERROR) return;
    if (!sink_->error.empty()) throw OutputError(sink_->error);
    const GifFileType* gif = asGif(gif_);
    throw OutputError(cannotWrite(sink_->file.target().given,
                                  std::string(what) + ": " + GifErrorString(gif ? gif->Error : E_GIF_ERR_WRITE_FAILED)));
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
    GifFileType* gif = asGif(gif_);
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
            if (std::equal(a, a + kScreenWidth, b)) continue;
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

    // The frame lasts until the next different picture was sampled.
    const std::int64_t startCentis = centis(f.nanos);
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.DelayTime = static_cast<int>(std::clamp<std::int64_t>(endCentis - startCentis, 0, 65535));
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "frame delay");

    ColorMapObject* map = makeColourMap(f.palette);
    const int w = right - left + 1, h = bottom - top + 1;
    const int put = EGifPutImageDesc(gif, left, top, w, h, false, map);
    GifFreeMapObject(map);
    check(put, "frame");
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = top; y <= bottom; ++y) {
        const auto* src = &f.pixels[static_cast<std::size_t>(y * kScreenWidth + left)];
        std::copy(src, src + w, line.begin());
        check(EGifPutLine(gif, line.data(), w), "frame");
    }
    std::swap(shown_, pending_);
    haveShown_ = true;
    havePending_ = false;
    writtenCentis_ = endCentis;
    ++framesWritten_;
}

void GifRecorder::finish(std::int64_t endNanos) {
    if (finished_) return;
    finished_ = true;
    if (haveLatest_ && nextSample_ <= endNanos) sampleLatest(nextSample_);
    if (havePending_) writePending(std::max(endNanos, pending_->nanos + 10'000'000));
    int error = 0;
    GifFileType* gif = asGif(gif_);
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        if (!sink_->error.empty()) throw OutputError(sink_->error);
        throw OutputError(cannotWrite(sink_->file.target().given, GifErrorString(error)));
    }
    sink_->flush();
    sink_->file.commit();
}

}  // namespace vt
