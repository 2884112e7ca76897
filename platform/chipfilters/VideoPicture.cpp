#include "platform/chipfilters/VideoPicture.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/dshow/MediaType.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#    include <immintrin.h>
#endif

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kivo {

namespace {

constexpr size_t read_padding = picture_read_padding;

// Previews are scaled bit-exactly: the same picture gives the same bytes on every run and host.
constexpr int preview_flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT;

bool is_picture_size(int width, int height)
{
    return width >= 1 && height >= 1 && width <= VideoPicture::max_side && height <= VideoPicture::max_side;
}

LONG width_of(const RECT& r) { return r.right - r.left; }
LONG height_of(const RECT& r) { return r.bottom - r.top; }
bool is_empty(const RECT& r) { return width_of(r) <= 0 || height_of(r) <= 0; }

// BT.601 with YUV in limited range (Y 16 to 235, U and V 16 to 240 about 128) into full-range RGB,
// from the standard's coefficients (Kr 0.299, Kb 0.114), in 16-bit arithmetic: each sample less its
// offset in 64ths, times the coefficients as 32768ths (rounded, as the host's vector multiply
// rounds: a factor above one is the sample plus its fraction), sums that saturate. Every step is
// the host's vector operation on sixteen pixels at a time, or the same in plain code: every build
// and host gives the same pixels, within a few 64ths of a level of the exact conversion before
// each channel is rounded (not dithered) to RGB565.
constexpr double bt601_kr = 0.299;
constexpr double bt601_kb = 0.114;
constexpr double bt601_kg = 1 - bt601_kr - bt601_kb;
constexpr double luma_scale = 255.0 / 219.0;
constexpr double chroma_scale = 255.0 / 224.0;
constexpr int16_t fraction(double value) { return int16_t(value * 32768 + 0.5); }
constexpr int16_t y_fraction = fraction(luma_scale - 1);
constexpr int16_t r_from_v_fraction = fraction(chroma_scale * 2 * (1 - bt601_kr) - 1);
constexpr int16_t b_from_u_fraction = fraction(chroma_scale * 2 * (1 - bt601_kb) - 2);
constexpr int16_t g_from_u = fraction(chroma_scale * 2 * (1 - bt601_kb) * bt601_kb / bt601_kg);
constexpr int16_t g_from_v = fraction(chroma_scale * 2 * (1 - bt601_kr) * bt601_kr / bt601_kg);

// The host's vector operations, one lane at a time.
constexpr int16_t multiply_rounded(int16_t a, int16_t b) { return int16_t((int32_t(a) * b + 0x4000) >> 15); }
constexpr int16_t add_saturated(int16_t a, int16_t b) { return int16_t(std::clamp(int32_t(a) + b, -32768, 32767)); }

// An 8-bit channel rounded to the nearest of `levels` + 1 levels: (value × levels + 127) / 255,
// the division as a 16-bit multiplication's high half, exact for every byte.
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

struct ChromaTerms {
    int16_t red, green, blue;
};

ChromaTerms chroma_terms(uint8_t u, uint8_t v)
{
    const int16_t u64 = int16_t((u - 128) * 64);
    const int16_t v64 = int16_t((v - 128) * 64);
    return { add_saturated(v64, multiply_rounded(v64, r_from_v_fraction)),
        int16_t(-multiply_rounded(u64, g_from_u) - multiply_rounded(v64, g_from_v)),
        add_saturated(int16_t(2 * u64), multiply_rounded(u64, b_from_u_fraction)) };
}

uint16_t rgb565(uint8_t y, ChromaTerms chroma)
{
    const int16_t y64 = int16_t((y - 16) * 64);
    const int16_t luma = add_saturated(y64, multiply_rounded(y64, y_fraction));
    auto channel = [&](int16_t term, int32_t levels) {
        const int32_t byte = std::clamp(add_saturated(add_saturated(luma, term), 32) >> 6, 0, 255);
        return to_levels(byte, levels);
    };
    return uint16_t(channel(chroma.red, 31) << 11 | channel(chroma.green, 63) << 5 | channel(chroma.blue, 31));
}

#if defined(__GNUC__) && defined(__x86_64__)
#    define KIVO_AVX2 __attribute__((target("avx2"), always_inline)) inline

KIVO_AVX2 __m256i widen(__m128i bytes)
{
    return _mm256_cvtepu8_epi16(bytes);
}

// A channel's sums of sixteen pixels rounded to a byte, then to `levels` + 1 levels, as `rgb565`.
KIVO_AVX2 __m256i to_levels_avx2(__m256i sum, int16_t levels)
{
    const __m256i byte = _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(_mm256_adds_epi16(sum, _mm256_set1_epi16(32)), 6),
                                              _mm256_setzero_si256()),
        _mm256_set1_epi16(255));
    const __m256i scaled = _mm256_add_epi16(_mm256_mullo_epi16(byte, _mm256_set1_epi16(levels)), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(scaled, _mm256_set1_epi16(257));
}

#    undef KIVO_AVX2

// Sixteen pixels of each row at a time; answers how many were done (all but the last of an odd
// width, or none of a row narrower than sixteen).
__attribute__((target("avx2"))) int convert_rows_avx2(const uint8_t* u_row, const uint8_t* v_row, const uint8_t* const y_rows[2],
    uint16_t* const out_rows[2], int rows, int width)
{
    const __m256i chroma_offset = _mm256_set1_epi16(128);
    const __m256i luma_offset = _mm256_set1_epi16(16);
    const __m256i zero = _mm256_setzero_si256();
    if (width < 16)
        return 0;
    // The last sixteen (from an even pixel, where a chroma sample begins) are done again where
    // they overlap the ones before, giving the same pixels.
    const int last = (width - 16) & ~1;
    int x = 0;
    for (bool more = true; more; x = std::min(x + 16, last)) {
        more = x < last;
        // Each chroma sample twice, for the two pixels beside it.
        const __m128i u_bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u_row + x / 2));
        const __m128i v_bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v_row + x / 2));
        const __m256i u64 = _mm256_slli_epi16(_mm256_sub_epi16(widen(_mm_unpacklo_epi8(u_bytes, u_bytes)), chroma_offset), 6);
        const __m256i v64 = _mm256_slli_epi16(_mm256_sub_epi16(widen(_mm_unpacklo_epi8(v_bytes, v_bytes)), chroma_offset), 6);
        const __m256i red = _mm256_adds_epi16(v64, _mm256_mulhrs_epi16(v64, _mm256_set1_epi16(r_from_v_fraction)));
        const __m256i green = _mm256_sub_epi16(_mm256_sub_epi16(zero, _mm256_mulhrs_epi16(u64, _mm256_set1_epi16(g_from_u))),
            _mm256_mulhrs_epi16(v64, _mm256_set1_epi16(g_from_v)));
        const __m256i blue = _mm256_adds_epi16(_mm256_add_epi16(u64, u64), _mm256_mulhrs_epi16(u64, _mm256_set1_epi16(b_from_u_fraction)));
        for (int row = 0; row < rows; ++row) {
            const __m128i y_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y_rows[row] + x));
            const __m256i y64 = _mm256_slli_epi16(_mm256_sub_epi16(widen(y_bytes), luma_offset), 6);
            const __m256i luma = _mm256_adds_epi16(y64, _mm256_mulhrs_epi16(y64, _mm256_set1_epi16(y_fraction)));
            const __m256i r = to_levels_avx2(_mm256_adds_epi16(luma, red), 31);
            const __m256i g = to_levels_avx2(_mm256_adds_epi16(luma, green), 63);
            const __m256i b = to_levels_avx2(_mm256_adds_epi16(luma, blue), 31);
            const __m256i pixels = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_rows[row] + x), pixels);
        }
    }
    return last + 16;
}
#endif

// Converts the rows of one chroma row (two, or the last one of an odd height) into RGB565.
void yuv420_rows_to_rgb565(const uint8_t* u_row, const uint8_t* v_row, const uint8_t* const y_rows[2], uint16_t* const out_rows[2], int rows, int width)
{
    int done = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    // Chosen here, not by an ifunc, which a sanitizer's runtime cannot take before it is set up.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        done = convert_rows_avx2(u_row, v_row, y_rows, out_rows, rows, width);
#endif
    for (int x = done; x < width; ++x) {
        const ChromaTerms chroma = chroma_terms(u_row[x / 2], v_row[x / 2]);
        for (int row = 0; row < rows; ++row)
            out_rows[row][x] = rgb565(y_rows[row][x], chroma);
    }
}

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
    const int chroma_width = (fitted_width + 1) / 2;
    const int chroma_height = (fitted_height + 1) / 2;
    prepare_screen_filters(picture, fitted_width, fitted_height);
    // Two rows at a time, the rows that share one row of chroma: each is scaled down, then across,
    // into a row of its own, and converted onto the screen while it is still in the caches.
    // Scaling down first, the rows scaled across are the fitted picture's, not the film's.
    const size_t longest = size_t(std::max(picture.width(), fitted_width));
    m_rows.resize(3 * longest + AcrossScaler::row_read_padding + 2 * size_t(chroma_width));
    uint8_t* const blended = m_rows.data();
    uint8_t* const luma_rows[2] = { blended + longest + AcrossScaler::row_read_padding, blended + 2 * longest + AcrossScaler::row_read_padding };
    uint8_t* const u_row = luma_rows[1] + longest;
    uint8_t* const v_row = u_row + chroma_width;
    auto scale_row = [&](const ScalingFilter& down, const AcrossScaler& across, const uint8_t* plane, int width, int row, uint8_t* out) {
        m_blended_rows.resize(size_t(down.taps()));
        const int first = down.first(row);
        for (int tap = 0; tap < down.taps(); ++tap)
            m_blended_rows[size_t(tap)] = plane + size_t(first + tap) * size_t(width);
        blend_rows(down, row, m_blended_rows.data(), width, blended);
        across.scale(blended, out);
    };

    constexpr size_t pixel = sizeof(uint16_t);
    uint16_t* const pixels = screen.data();
    std::memset(pixels, 0, size_t(fitted.top) * FrameBuffer::width * pixel);
    for (int chroma_row = 0; chroma_row < chroma_height; ++chroma_row) {
        scale_row(m_chroma_down, m_chroma_across, picture.u(), picture.chroma_width(), chroma_row, u_row);
        scale_row(m_chroma_down, m_chroma_across, picture.v(), picture.chroma_width(), chroma_row, v_row);
        const int first = 2 * chroma_row;
        const int rows = std::min(2, fitted_height - first);
        const uint8_t* y_rows[2] = {};
        uint16_t* out_rows[2] = {};
        for (int row = 0; row < rows; ++row) {
            uint16_t* line = pixels + size_t(fitted.top + first + row) * FrameBuffer::width;
            std::memset(line, 0, size_t(fitted.left) * pixel);
            std::memset(line + fitted.right, 0, size_t(FrameBuffer::width - fitted.right) * pixel);
            scale_row(m_luma_down, m_luma_across, picture.y(), picture.width(), first + row, luma_rows[row]);
            y_rows[row] = luma_rows[row];
            out_rows[row] = line + fitted.left;
        }
        yuv420_rows_to_rgb565(u_row, v_row, y_rows, out_rows, rows, fitted_width);
    }
    std::memset(pixels + size_t(fitted.bottom) * FrameBuffer::width, 0, size_t(FrameBuffer::height - fitted.bottom) * FrameBuffer::width * pixel);
    return true;
}

void VideoScaler::prepare_screen_filters(const VideoPicture& picture, int width, int height)
{
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    if (m_luma_across.from() != picture.width() || m_luma_across.to() != width) {
        m_luma_across = AcrossScaler(picture.width(), width);
        m_chroma_across = AcrossScaler(picture.chroma_width(), chroma_width);
    }
    if (m_luma_down.from() != picture.height() || m_luma_down.to() != height) {
        m_luma_down = ScalingFilter(picture.height(), height, ScalingFilter::down_unit);
        m_chroma_down = ScalingFilter(picture.chroma_height(), chroma_height, ScalingFilter::down_unit);
    }
}

size_t VideoScaler::preview(const VideoPicture& picture, int width, int height, std::span<uint8_t> out)
{
    const size_t size = VideoPicture::i420_size(width, height);
    if (picture.empty() || size == 0 || out.size() < size)
        return 0;
    // YUV stays in limited range, as the device's decoders deliver it.
    m_to_preview = sws_getCachedContext(m_to_preview, picture.width(), picture.height(), AV_PIX_FMT_YUV420P, width, height,
        AV_PIX_FMT_YUV420P, preview_flags, nullptr, nullptr, nullptr);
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
