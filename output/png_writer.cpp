// PNG pictures encoded in memory through libpng; the callers write them out.
#include "output/png_writer.h"

#include "device/device.h"
#include "platform/key_script.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace vt {

namespace {

// Handed to libpng twice, as the target of its writes and as the place for its error message. The
// message is a fixed array, so it outlives the longjmp and needs no allocation while an error is
// being handled.
struct PngSink {
    std::vector<std::uint8_t>* out;
    char error[256];
};

void sinkWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

// The bytes are already in the vector, so there is nothing to flush. It is still supplied because
// libpng would otherwise use its own flush, which takes the pointer for a FILE.
void sinkFlush(png_structp) {}

// libpng requires that an error handler never returns. The message, cut to 255 characters if
// longer, is kept in the sink, and the jump lands at the setjmp in encodeInto.
void sinkError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->error, sizeof sink->error, "%s", message);
    png_longjmp(png, 1);
}

void sinkWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
bool encodeInto(PngSink* sink, int width, int height, png_bytepp rows, const png_color* colours, png_textp texts,
                int textCount) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, sinkError, sinkWarning);
    if (png == nullptr) {
        std::snprintf(sink->error, sizeof sink->error, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink->error, sizeof sink->error, "libpng could not start");
        return false;
    }
    // Yields 0 when first reached and 1 when sinkError jumps back here, so it has to come before
    // the calls below that can fail. `png` and `info` get their values before it and keep them
    // until the cleanup, so they are still valid after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, sinkWrite, sinkFlush);
    // Fixed settings and no time stamp: the same picture gives the same bytes.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sixteen entries are enough at 8 bits a pixel because encodePng masks every index to 0..15.
    png_set_PLTE(png, info, colours, 16);
    // Set before png_write_info, the texts go into the file ahead of the pixels.
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Every object with a destructor is built here, outside encodeInto, so a longjmp skips none of
// them. A failure comes back as false and only then becomes an exception, its message taken from
// the sink.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> attributes,
                                    const Palette& palette, std::span<const PngText> texts) {
    if (width < 1 || height < 1 || attributes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("encodePng: the attributes do not match the picture size");
    }
    png_color colours[16];
    for (std::size_t i = 0; i < 16; ++i) {
        colours[i] = {to8Bit(palette[i].r), to8Bit(palette[i].g), to8Bit(palette[i].b)};
    }
    std::vector<std::uint8_t> pixels(attributes.begin(), attributes.end());
    // Only the low four bits choose a colour: 0x1F is written as 15.
    for (auto& p : pixels) p &= 0x0F;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // The row pointers lead into `pixels`, which must not be resized from here on. At width 320,
    // row 2 starts at byte 640.
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * static_cast<std::size_t>(width);

    // The entries borrow the strings of `texts` without copying them, so `texts` must stay alive
    // and unchanged until encodeInto returns.
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].keyword.empty() || texts[i].keyword.size() > 79)
            throw std::invalid_argument("encodePng: a text keyword must have 1 to 79 characters");
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(texts[i].keyword.c_str());  // libpng only reads them
        chunks[i].text = const_cast<char*>(texts[i].text.c_str());
        chunks[i].text_length = texts[i].text.size();
    }

    std::vector<std::uint8_t> out;
    PngSink sink{&out, {}};
    if (!encodeInto(&sink, width, height, rows.data(), colours, chunks.data(), static_cast<int>(chunks.size()))) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + sink.error);
    }
    return out;
}

std::vector<std::uint8_t> encodeShownPicture(std::span<const std::uint8_t, kPixelCount> pixels, const Palette& palette,
                                             std::int64_t showNanos) {
    const PngText showTime{kShowTimeKeyword, formatShowTime(showNanos)};
    return encodePng(kScreenWidth, kScreenHeight, pixels, palette, {&showTime, 1});
}

std::vector<std::uint8_t> encodeScreenPng(const Screen& screen) { return encodeScreenPng(screen, screen.palette); }

std::vector<std::uint8_t> encodeScreenPng(const Screen& screen, const Palette& palette,
                                          std::span<const PngText> texts) {
    return encodePng(kScreenWidth, kScreenHeight, screen.pixels, palette, texts);
}

// Views the floats' storage as raw bytes, without converting any value. The header is two 16-bit
// numbers, low byte first: 0x40, 0x01 is a width of 64 + 256 = 320. The span returned ends with
// the block, leaving out whatever the store holds after it.
std::span<const std::uint8_t> blockBytesOf(std::span<const float> store) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(store.data());
    const std::size_t available = store.size() * sizeof(float);
    // Checked before the header's four bytes are read; the block's full size can be checked only
    // once width and height are known.
    if (available < 4) throw std::invalid_argument("image block store too short for its header");
    const int w = bytes[0] | (bytes[1] << 8);
    const int h = bytes[2] | (bytes[3] << 8);
    const std::size_t size = blockBytes(w, h);
    if (w < 1 || h < 1 || size > available) throw std::invalid_argument("image block store shorter than its block");
    return {bytes, size};
}

BlockPicture unpackBlock(std::span<const float> store) {
    const auto bytes = blockBytesOf(store);
    BlockPicture pic;
    pic.width = bytes[0] | (bytes[1] << 8);
    pic.height = bytes[2] | (bytes[3] << 8);
    // Rounded up, so a row whose width is no multiple of 8 still ends on a whole byte: width 10
    // takes 2 bytes a plane.
    const std::size_t rowBytes = static_cast<std::size_t>((pic.width + 7) / 8);
    pic.attributes.assign(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height), 0);
    for (int y = 0; y < pic.height; ++y) {
        // A row is stored as its four planes one after another, following the 4 header bytes. With
        // 2 bytes a plane, row 3 starts at 4 + 3 * 4 * 2 = 28.
        const std::uint8_t* row = bytes.data() + 4 + static_cast<std::size_t>(y) * 4 * rowBytes;
        for (int x = 0; x < pic.width; ++x) {
            const std::size_t byte = static_cast<std::size_t>(x / 8);
            // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
            const unsigned bit = 0x80u >> (x % 8);
            std::uint8_t attr = 0;
            for (std::size_t plane = 0; plane < 4; ++plane) {
                // Plane n gives bit n of the attribute, so a pixel set in planes 0 and 2 becomes
                // 5.
                if (row[plane * rowBytes + byte] & bit) attr = static_cast<std::uint8_t>(attr | (1u << plane));
            }
            pic.attributes[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)] = attr;
        }
    }
    return pic;
}

}  // namespace vt
