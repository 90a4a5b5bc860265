// Lossless VP9 through libvpx itself. Most of a picture of the show is as it
// was in the frame before; libvpx's active map marks those 16 x 16 blocks,
// and it codes them as skipped, without searching: each copies its block of
// the frame before unmoved and adds nothing (no residual, no loop filter).
// In lossless coding the frame before is decoded exactly as it was given, so
// a block marked only where every sample of all three planes is as in the
// picture given last comes out as it is given. A third of the processor
// time of coding every block; FFmpeg's wrapper of libvpx has no way to give
// the map.
extern "C" {
#include <libavcodec/avcodec.h>
}
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "output/video_codec.h"

namespace vt {

namespace {

// Blocks of the active map: 16 x 16 luma samples.
constexpr int kBlock = 16;

// The encoder and its pictures, freed however far opening them went.
struct Encoder {
    ~Encoder() {
        if (open) vpx_codec_destroy(&context);
    }
    vpx_codec_ctx_t context{};
    bool open = false;
};
struct Picture {
    ~Picture() {
        if (allocated) vpx_img_free(&image);
    }
    vpx_image_t image{};
    bool allocated = false;
};

class Vp9Codec final : public VideoCodec {
public:
    Vp9Codec(const VideoEncoding& encoding, int width, int height, int framesPerSecond, VideoFile& file)
        : file_(file), columns_((width + kBlock - 1) / kBlock), rows_((height + kBlock - 1) / kBlock),
          active_(static_cast<std::size_t>(columns_ * rows_)) {
        const Vp9Settings& settings = *encoding.vp9;
        vpx_codec_iface_t* vp9 = vpx_codec_vp9_cx();
        vpx_codec_enc_cfg_t config{};
        checkVpx(vpx_codec_enc_config_default(vp9, &config, 0), "the encoder's settings");
        config.g_w = static_cast<unsigned>(width);
        config.g_h = static_cast<unsigned>(height);
        config.g_timebase = {1, framesPerSecond};
        config.g_threads = static_cast<unsigned>(encoding.threads);
        config.g_profile = static_cast<unsigned>(settings.profile);
        // Each picture is coded as it comes: no frames held back to look
        // ahead (realtime coding does not use them, and they cost 80 MB) and
        // none dropped, so that the frame before is always the picture
        // given before.
        config.g_lag_in_frames = 0;
        config.rc_dropframe_thresh = 0;
        // Variable bit rate, whose speed settings make the files a fifth
        // smaller than the other modes' do, lossless all.
        config.rc_end_usage = VPX_VBR;
        checkVpx(vpx_codec_enc_init(&encoder_.context, vp9, &config, 0), "the encoder");
        encoder_.open = true;
        control(VP9E_SET_LOSSLESS, 1, "lossless coding");
        control(VP8E_SET_CPUUSED, settings.speed, "the encoder's speed");
        control(VP9E_SET_ROW_MT, encoding.threads > 1 ? 1 : 0, "the encoder's threads");
        control(VP9E_SET_TILE_COLUMNS, settings.tileColumnsLog2, "the tile columns");
        const bool rgb = encoding.matrix == AVCOL_SPC_RGB;
        control(VP9E_SET_COLOR_SPACE, rgb ? VPX_CS_SRGB : VPX_CS_BT_709, "the colour space");
        control(VP9E_SET_COLOR_RANGE, encoding.range == AVCOL_RANGE_JPEG ? VPX_CR_FULL_RANGE : VPX_CR_STUDIO_RANGE,
                "the colour range");

        // The picture given last and the next one, in turn.
        const vpx_img_fmt_t layout = settings.profile == 0 ? VPX_IMG_FMT_I420 : VPX_IMG_FMT_I444;
        for (Picture& picture : pictures_) {
            picture.allocated = vpx_img_alloc(&picture.image, layout, config.g_w, config.g_h, 32) != nullptr;
            if (!picture.allocated) file.fail("no memory for a picture");
        }

        AVCodecParameters parameters{};
        parameters.codec_type = AVMEDIA_TYPE_VIDEO;
        parameters.codec_id = AV_CODEC_ID_VP9;
        parameters.format = encoding.pixelFormat;
        parameters.width = width;
        parameters.height = height;
        parameters.profile = settings.profile;
        parameters.level = FF_LEVEL_UNKNOWN;
        parameters.sample_aspect_ratio = {0, 1};
        parameters.field_order = AV_FIELD_PROGRESSIVE;
        parameters.color_range = encoding.range;
        parameters.color_primaries = AVCOL_PRI_BT709;
        parameters.color_trc = encoding.transfer;
        parameters.color_space = encoding.matrix;
        file.begin(parameters, {1, framesPerSecond}, encoding.container);
    }

    PicturePlanes newPicture() override {
        vpx_image_t& p = pictures_[next_].image;
        return {{p.planes[VPX_PLANE_Y], p.planes[VPX_PLANE_U], p.planes[VPX_PLANE_V]},
                {p.stride[VPX_PLANE_Y], p.stride[VPX_PLANE_U], p.stride[VPX_PLANE_V]}};
    }

    void encode(std::int64_t pts) override {
        vpx_image_t& picture = pictures_[next_].image;
        if (encoded_ > 0) {
            markChanges(picture, pictures_[next_ ^ 1].image);
            vpx_active_map_t map{active_.data(), static_cast<unsigned>(rows_), static_cast<unsigned>(columns_)};
            control(VP8E_SET_ACTIVEMAP, &map, "the unchanged blocks");
        }
        checkVpx(vpx_codec_encode(&encoder_.context, &picture, pts, 1, 0, VPX_DL_REALTIME), "a frame");
        // The next picture is compared with this one, which the decoder
        // holds as the frame before once this frame's packet is written.
        if (writePackets() != 1) file_.fail("the VP9 encoder made no frame of a picture");
        ++encoded_;
        next_ ^= 1;
    }

    void flush() override {
        checkVpx(vpx_codec_encode(&encoder_.context, nullptr, 0, 1, 0, VPX_DL_REALTIME), "the last frames");
        writePackets();
    }

private:
    template <class Value>
    void control(int id, Value value, const char* what) {
        checkVpx(vpx_codec_control_(&encoder_.context, id, value), what);
    }

    void checkVpx(vpx_codec_err_t result, const char* what) {
        if (result == VPX_CODEC_OK) return;
        const char* detail = vpx_codec_error_detail(&encoder_.context);
        file_.fail(std::string(what) + ": " + vpx_codec_err_to_string(result) + (detail ? std::string(" (") + detail + ")" : ""));
    }

    // Marks active the blocks in which any sample of `now` differs from
    // `before`. Eight samples at a time: a block row of luma is two of them,
    // of chroma one.
    void markChanges(const vpx_image_t& now, const vpx_image_t& before) {
        std::fill(active_.begin(), active_.end(), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int xShift = plane == 0 ? 0 : static_cast<int>(now.x_chroma_shift);
            const int yShift = plane == 0 ? 0 : static_cast<int>(now.y_chroma_shift);
            const int width = (static_cast<int>(now.d_w) + (1 << xShift) - 1) >> xShift;
            const int height = (static_cast<int>(now.d_h) + (1 << yShift) - 1) >> yShift;
            const int blockWidth = kBlock >> xShift, blockHeight = kBlock >> yShift;
            const std::ptrdiff_t stride = now.stride[plane], strideBefore = before.stride[plane];
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* a = now.planes[plane] + y * stride;
                const std::uint8_t* b = before.planes[plane] + y * strideBefore;
                unsigned char* row = &active_[static_cast<std::size_t>((y / blockHeight) * columns_)];
                int x = 0;
                for (; x + 8 <= width; x += 8) {
                    std::uint64_t p, q;
                    std::memcpy(&p, a + x, 8);
                    std::memcpy(&q, b + x, 8);
                    row[x / blockWidth] |= p != q;
                }
                for (; x < width; ++x) row[x / blockWidth] |= a[x] != b[x];
            }
        }
    }

    // Hands the encoder's packets to the file; how many frames they were.
    int writePackets() {
        int frames = 0;
        vpx_codec_iter_t at = nullptr;
        while (const vpx_codec_cx_pkt_t* made = vpx_codec_get_cx_data(&encoder_.context, &at)) {
            if (made->kind != VPX_CODEC_CX_FRAME_PKT) continue;
            const OwnedPacket packet(av_packet_alloc());
            if (!packet) file_.check(AVERROR(ENOMEM), "a frame");
            file_.check(av_new_packet(packet.get(), static_cast<int>(made->data.frame.sz)), "a frame");
            std::memcpy(packet->data, made->data.frame.buf, made->data.frame.sz);
            packet->pts = packet->dts = made->data.frame.pts;
            if (made->data.frame.flags & VPX_FRAME_IS_KEY) packet->flags |= AV_PKT_FLAG_KEY;
            file_.write(*packet);
            ++frames;
        }
        return frames;
    }

    VideoFile& file_;
    Encoder encoder_;
    std::array<Picture, 2> pictures_;
    std::size_t next_ = 0;
    std::int64_t encoded_ = 0;
    int columns_, rows_;
    std::vector<unsigned char> active_;  // by block, row by row: 1 where the picture changed
};

}  // namespace

std::unique_ptr<VideoCodec> openVp9Codec(const VideoEncoding& encoding, int width, int height, int framesPerSecond,
                                         VideoFile& file) {
    return std::make_unique<Vp9Codec>(encoding, width, height, framesPerSecond, file);
}

}  // namespace vt
