#include "platform/chipfilters/VideoPicture.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/dshow/MediaType.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kivo {

namespace {

constexpr size_t read_padding = picture_read_padding;

// Previews are scaled bit-exactly: the same picture gives the same bytes on every run and host.
constexpr int preview_flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT;
// Every picture shown goes through the scaler's bilinear fast path (its vector code, which may
// round differently on another host), a fraction of the exact path's cost; a flat area keeps its
// exact value.
constexpr int screen_flags = SWS_BILINEAR;

bool is_picture_size(int width, int height)
{
    return width >= 1 && height >= 1 && width <= VideoPicture::max_side && height <= VideoPicture::max_side;
}

LONG width_of(const RECT& r) { return r.right - r.left; }
LONG height_of(const RECT& r) { return r.bottom - r.top; }
bool is_empty(const RECT& r) { return width_of(r) <= 0 || height_of(r) <= 0; }

// A scaling context from I420 at one size to I420 or YUV 4:4:4 at another, reusing `context` when it
// was made for the same; YUV stays in limited range, as the device's decoders deliver it.
SwsContext* scaling_context(SwsContext* context, int from_width, int from_height, int to_width, int to_height, AVPixelFormat format, int flags)
{
    return sws_getCachedContext(context, from_width, from_height, AV_PIX_FMT_YUV420P, to_width, to_height, format, flags, nullptr,
        nullptr, nullptr);
}

// BT.601 with YUV in limited range (Y 16 to 235, U and V 16 to 240 about 128) into full-range RGB,
// from the standard's coefficients (Kr 0.299, Kb 0.114), in 16-bit fixed point.
constexpr double bt601_kr = 0.299;
constexpr double bt601_kb = 0.114;
constexpr double bt601_kg = 1 - bt601_kr - bt601_kb;
constexpr double luma_scale = 255.0 / 219.0;
constexpr double chroma_scale = 255.0 / 224.0;
constexpr int32_t fixed(double value) { return int32_t(value * 65536 + 0.5); }
constexpr int32_t y_factor = fixed(luma_scale);
constexpr int32_t r_from_v = fixed(chroma_scale * 2 * (1 - bt601_kr));
constexpr int32_t b_from_u = fixed(chroma_scale * 2 * (1 - bt601_kb));
constexpr int32_t g_from_u = fixed(chroma_scale * 2 * (1 - bt601_kb) * bt601_kb / bt601_kg);
constexpr int32_t g_from_v = fixed(chroma_scale * 2 * (1 - bt601_kr) * bt601_kr / bt601_kg);

constexpr int32_t clamp_byte(int32_t value)
{
    value = value < 0 ? 0 : value;
    return value > 255 ? 255 : value;
}

// An 8-bit channel rounded to the nearest of `levels` + 1 levels: (value × levels + 127) / 255,
// the division as a multiplication, exact for every byte (so that the loop below vectorises).
constexpr int32_t to_levels(int32_t value, int32_t levels)
{
    return ((value * levels + 128) * 257) >> 16;
}
static_assert([] {
    for (int32_t value = 0; value < 256; ++value) {
        if (to_levels(value, 31) != (value * 31 + 127) / 255 || to_levels(value, 63) != (value * 63 + 127) / 255)
            return false;
    }
    return true;
}());

// A picture at the size it shows at is converted two rows at a time, the rows that share one row
// of chroma (4:2:0): each chroma sample's three terms are worked out once, for the two pixels of
// each row beside it, and each pixel then adds its own luma. Each channel is rounded, not
// dithered; integer arithmetic only, so every build and host gives the same pixels.
// The loops run for every pixel of every picture shown: g++ vectorises them with its full cost
// model, and on x86-64 they are built a second time for AVX2, taken when the host has it (chosen
// here, not by an ifunc, which a sanitizer's runtime cannot take before it is set up).
#if defined(__GNUC__) && !defined(__clang__)
#    define KIVO_VECTORISED __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#    define KIVO_VECTORISED
#endif

KIVO_VECTORISED [[gnu::always_inline]] inline void convert_row_pair(const uint8_t* __restrict u_row, const uint8_t* __restrict v_row,
    int32_t* __restrict red, int32_t* __restrict green, int32_t* __restrict blue, const uint8_t* __restrict y_rows[2],
    uint16_t* __restrict out_rows[2], int rows, int width)
{
    const int chroma_width = (width + 1) / 2;
    for (int x = 0; x < chroma_width; ++x) {
        const int32_t u = int32_t(u_row[x]) - 128;
        const int32_t v = int32_t(v_row[x]) - 128;
        red[2 * x] = red[2 * x + 1] = r_from_v * v;
        green[2 * x] = green[2 * x + 1] = -g_from_u * u - g_from_v * v;
        blue[2 * x] = blue[2 * x + 1] = b_from_u * u;
    }
    for (int row = 0; row < rows; ++row) {
        const uint8_t* __restrict y_row = y_rows[row];
        uint16_t* __restrict out = out_rows[row];
        for (int x = 0; x < width; ++x) {
            const int32_t y = (int32_t(y_row[x]) - 16) * y_factor + 32768;
            const int32_t r = clamp_byte((y + red[x]) >> 16);
            const int32_t g = clamp_byte((y + green[x]) >> 16);
            const int32_t b = clamp_byte((y + blue[x]) >> 16);
            out[x] = uint16_t(to_levels(r, 31) << 11 | to_levels(g, 63) << 5 | to_levels(b, 31));
        }
    }
}

KIVO_VECTORISED void convert_row_pair_plain(const uint8_t* u_row, const uint8_t* v_row, int32_t* terms, size_t paired,
    const uint8_t* y_rows[2], uint16_t* out_rows[2], int rows, int width)
{
    convert_row_pair(u_row, v_row, terms, terms + paired, terms + 2 * paired, y_rows, out_rows, rows, width);
}

#if defined(__GNUC__) && defined(__x86_64__)
KIVO_VECTORISED __attribute__((target("avx2"))) void convert_row_pair_avx2(const uint8_t* u_row, const uint8_t* v_row,
    int32_t* terms, size_t paired, const uint8_t* y_rows[2], uint16_t* out_rows[2], int rows, int width)
{
    convert_row_pair(u_row, v_row, terms, terms + paired, terms + 2 * paired, y_rows, out_rows, rows, width);
}
#endif

// Converts the rows of one chroma row (two, or the last one of an odd height) into RGB565;
// `terms` is the memory of the chroma's terms, kept from row to row.
void yuv420_rows_to_rgb565(const uint8_t* u_row, const uint8_t* v_row, std::vector<int32_t>& terms, const uint8_t* y_rows[2],
    uint16_t* out_rows[2], int rows, int width)
{
    const size_t paired = size_t(width + 1) / 2 * 2;
    terms.resize(3 * paired);
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        convert_row_pair_avx2(u_row, v_row, terms.data(), paired, y_rows, out_rows, rows, width);
        return;
    }
#endif
    convert_row_pair_plain(u_row, v_row, terms.data(), paired, y_rows, out_rows, rows, width);
}

#undef KIVO_VECTORISED

} // namespace

size_t VideoPicture::i420_size(int width, int height)
{
    return is_picture_size(width, height) ? kivo::i420_size(width, height) : 0;
}

VideoPicture::VideoPicture(int width, int height, SampleAspect sample_aspect)
{
    size_t size = i420_size(width, height);
    if (size == 0)
        return;
    m_width = width;
    m_height = height;
    m_sample_aspect = sample_aspect;
    // Each byte written once: the Y plane black, the chroma planes and the padding grey.
    m_bytes.reserve(size + read_padding);
    m_bytes.assign(size_t(width) * height, 16);
    m_bytes.resize(size + read_padding, 128);
}

std::optional<VideoPicture> VideoPicture::from_i420(std::span<const uint8_t> i420, int width, int height, SampleAspect sample_aspect)
{
    VideoPicture picture;
    if (!picture.assign_i420(i420, width, height, sample_aspect))
        return std::nullopt;
    return picture;
}

bool VideoPicture::assign_i420(std::span<const uint8_t> i420, int width, int height, SampleAspect sample_aspect)
{
    size_t size = i420_size(width, height);
    if (size == 0 || i420.size() < size)
        return false;
    m_sample.reset();
    if (m_bytes.size() == size + read_padding) {
        // The padding after the planes is where it was.
        std::copy_n(i420.begin(), size, m_bytes.begin());
    } else {
        m_bytes.clear();
        m_bytes.reserve(size + read_padding);
        m_bytes.insert(m_bytes.end(), i420.begin(), i420.begin() + ptrdiff_t(size));
        m_bytes.resize(size + read_padding, 128);
    }
    m_width = width;
    m_height = height;
    m_sample_aspect = sample_aspect;
    return true;
}

std::optional<VideoPicture> VideoPicture::in_sample(std::shared_ptr<const MediaSample> sample, int width, int height, SampleAspect sample_aspect)
{
    const size_t size = i420_size(width, height);
    if (size == 0 || !sample || sample->data.size() < size + read_padding)
        return std::nullopt;
    VideoPicture picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_sample_aspect = sample_aspect;
    picture.m_sample = std::move(sample);
    return picture;
}

std::span<uint8_t> VideoPicture::i420()
{
    if (m_sample) {
        const std::shared_ptr<const MediaSample> sample = std::move(m_sample);
        assign_i420(sample->data, m_width, m_height, m_sample_aspect);
    }
    return { m_bytes.data(), i420_size(m_width, m_height) };
}

RECT video_mode_rectangle(DWORD left, DWORD top, DWORD width, DWORD height)
{
    // The words are signed on the device: a window partly off the screen has a negative corner.
    const int64_t x = int32_t(left);
    const int64_t y = int32_t(top);
    const int64_t w = int32_t(width);
    const int64_t h = int32_t(height);
    if (w <= 0 || h <= 0)
        return {};
    RECT clipped { LONG(std::clamp<int64_t>(x, 0, FrameBuffer::width)), LONG(std::clamp<int64_t>(y, 0, FrameBuffer::height)),
        LONG(std::clamp<int64_t>(x + w, 0, FrameBuffer::width)), LONG(std::clamp<int64_t>(y + h, 0, FrameBuffer::height)) };
    if (is_empty(clipped))
        return {};
    return clipped;
}

RECT video_target(const Gdi& gdi, const RECT& mode_rectangle)
{
    if (is_empty(mode_rectangle))
        return {};
    // The key's bounds lie inside the rectangle, so they are never larger than it.
    return gdi.video_key_bounds(mode_rectangle).value_or(mode_rectangle);
}

RECT fitted_rectangle(const RECT& target, int width, int height, SampleAspect sample_aspect)
{
    if (is_empty(target) || !is_picture_size(width, height))
        return {};
    int64_t aspect_numerator = sample_aspect.numerator;
    int64_t aspect_denominator = sample_aspect.denominator;
    if (aspect_numerator <= 0 || aspect_denominator <= 0)
        aspect_numerator = aspect_denominator = 1;
    // Display aspect = display_width / display_height.
    const int64_t display_width = int64_t(width) * aspect_numerator;
    const int64_t display_height = int64_t(height) * aspect_denominator;
    const int64_t target_width = width_of(target);
    const int64_t target_height = height_of(target);

    int64_t fitted_width = target_width;
    int64_t fitted_height = target_height;
    if (target_width * display_height > target_height * display_width) {
        // Narrower than the target: full height, bars left and right (rounded to nearest).
        fitted_width = (2 * target_height * display_width + display_height) / (2 * display_height);
    } else {
        // Wider: full width, bars above and below.
        fitted_height = (2 * target_width * display_height + display_width) / (2 * display_width);
    }
    fitted_width = std::clamp<int64_t>(fitted_width, 1, target_width);
    fitted_height = std::clamp<int64_t>(fitted_height, 1, target_height);
    const LONG left = target.left + LONG((target_width - fitted_width) / 2);
    const LONG top = target.top + LONG((target_height - fitted_height) / 2);
    return { left, top, left + LONG(fitted_width), top + LONG(fitted_height) };
}

std::optional<size_t> capture_i420(const VideoPicture& picture, std::span<uint8_t> out)
{
    auto planes = picture.i420();
    if (picture.empty() || out.size() < planes.size())
        return std::nullopt;
    std::copy(planes.begin(), planes.end(), out.begin());
    return planes.size();
}

VideoScaler::~VideoScaler()
{
    sws_freeContext(m_to_screen);
    sws_freeContext(m_to_preview);
}

bool VideoScaler::draw(const VideoPicture& picture, const RECT& target, std::vector<uint16_t>& screen)
{
    // The memory is kept from frame to frame; what the picture does not cover is black (zero).
    screen.resize(FrameBuffer::visible_pixels);
    const RECT on_screen { std::max<LONG>(target.left, 0), std::max<LONG>(target.top, 0), std::min<LONG>(target.right, FrameBuffer::width),
        std::min<LONG>(target.bottom, FrameBuffer::height) };
    const RECT fitted = fitted_rectangle(on_screen, picture.width(), picture.height(), picture.sample_aspect());
    auto all_black = [&] {
        std::memset(screen.data(), 0, screen.size() * sizeof(uint16_t));
        return false;
    };
    if (picture.empty() || is_empty(fitted))
        return all_black();

    const int fitted_width = width_of(fitted);
    const int fitted_height = height_of(fitted);
    // Scaled at the fitted size, still 4:2:0, then converted to RGB565 here, rounded: the
    // scaler's own RGB565 output dithers, and its exact path to RGB is many times slower than
    // scaling and converting apart.
    m_to_screen = scaling_context(m_to_screen, picture.width(), picture.height(), fitted_width, fitted_height, AV_PIX_FMT_YUV420P, screen_flags);
    if (!m_to_screen)
        return all_black();
    // Rows of a multiple of 32 bytes and one spare row, whatever the scaler writes past a row.
    const int chroma_width = (fitted_width + 1) / 2;
    const int chroma_height = (fitted_height + 1) / 2;
    const int luma_stride = (fitted_width + 31) / 32 * 32;
    const int chroma_stride = (chroma_width + 31) / 32 * 32;
    const size_t luma_plane = size_t(luma_stride) * (fitted_height + 1);
    const size_t chroma_plane = size_t(chroma_stride) * (chroma_height + 1);
    m_fitted.resize(luma_plane + 2 * chroma_plane);
    const uint8_t* const source[] = { picture.y(), picture.u(), picture.v() };
    const int source_strides[] = { picture.width(), picture.chroma_width(), picture.chroma_width() };
    uint8_t* const destination[] = { m_fitted.data(), m_fitted.data() + luma_plane, m_fitted.data() + luma_plane + chroma_plane };
    const int destination_strides[] = { luma_stride, chroma_stride, chroma_stride };
    if (sws_scale(m_to_screen, source, source_strides, 0, picture.height(), destination, destination_strides) != fitted_height)
        return all_black();

    constexpr size_t pixel = sizeof(uint16_t);
    uint16_t* const pixels = screen.data();
    std::memset(pixels, 0, size_t(fitted.top) * FrameBuffer::width * pixel);
    for (int chroma_row = 0; chroma_row < chroma_height; ++chroma_row) {
        const int first = 2 * chroma_row;
        const int rows = std::min(2, fitted_height - first);
        const uint8_t* y_rows[2] = {};
        uint16_t* out_rows[2] = {};
        for (int row = 0; row < rows; ++row) {
            uint16_t* line = pixels + size_t(fitted.top + first + row) * FrameBuffer::width;
            std::memset(line, 0, size_t(fitted.left) * pixel);
            std::memset(line + fitted.right, 0, size_t(FrameBuffer::width - fitted.right) * pixel);
            y_rows[row] = destination[0] + size_t(first + row) * luma_stride;
            out_rows[row] = line + fitted.left;
        }
        const size_t at = size_t(chroma_row) * chroma_stride;
        yuv420_rows_to_rgb565(destination[1] + at, destination[2] + at, m_chroma_terms, y_rows, out_rows, rows, fitted_width);
    }
    std::memset(pixels + size_t(fitted.bottom) * FrameBuffer::width, 0, size_t(FrameBuffer::height - fitted.bottom) * FrameBuffer::width * pixel);
    return true;
}

size_t VideoScaler::preview(const VideoPicture& picture, int width, int height, std::span<uint8_t> out)
{
    const size_t size = VideoPicture::i420_size(width, height);
    if (picture.empty() || size == 0 || out.size() < size)
        return 0;
    m_to_preview = scaling_context(m_to_preview, picture.width(), picture.height(), width, height, AV_PIX_FMT_YUV420P, preview_flags);
    if (!m_to_preview)
        return 0;
    // Scaled into a picture of our own (padded), then copied: the caller's buffer is exactly the
    // size answered.
    if (m_preview.width() != width || m_preview.height() != height)
        m_preview = VideoPicture(width, height);
    const uint8_t* const source[] = { picture.y(), picture.u(), picture.v() };
    const int source_strides[] = { picture.width(), picture.chroma_width(), picture.chroma_width() };
    uint8_t* const planes = m_preview.i420().data();
    uint8_t* const destination[] = { planes, planes + size_t(width) * height, planes + size_t(width) * height + size_t(m_preview.chroma_width()) * m_preview.chroma_height() };
    const int destination_strides[] = { width, m_preview.chroma_width(), m_preview.chroma_width() };
    if (sws_scale(m_to_preview, source, source_strides, 0, picture.height(), destination, destination_strides) != height)
        return 0;
    std::copy_n(planes, size, out.begin());
    return size;
}

} // namespace kivo
