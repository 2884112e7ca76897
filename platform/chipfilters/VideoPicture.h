#pragma once

#include "platform/chipfilters/BilinearScaling.h"
#include "platform/dshow/MediaType.h"
#include "platform/include/kernel/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct SwsContext;

namespace kivo {

class Gdi;

// The shape of one sample of a picture: numerator / denominator. 0/0 (or any zero) means unknown,
// taken as square.
struct SampleAspect {
    int numerator = 0;
    int denominator = 0;
};

// A picture in planar YUV 4:2:0 (I420): the Y plane of width × height bytes, then the U and the V
// planes of ceil(width / 2) × ceil(height / 2) bytes each, contiguous, rows without padding.
class VideoPicture {
public:
    // Pictures larger than this on either side are refused: no video the renderer is given comes
    // near it, and it keeps every size computation far from overflow.
    static constexpr int max_side = 8192;

    // The bytes an I420 picture of this size takes; 0 for a size that is not a picture (a side
    // below 1 or above `max_side`).
    static size_t i420_size(int width, int height);

    // A black picture (Y 16, U and V 128); an empty picture for a size that is not a picture.
    VideoPicture() = default;
    VideoPicture(int width, int height, SampleAspect = {});
    // A copy of an I420 picture; none when the size is not a picture or `i420` is shorter than it.
    static std::optional<VideoPicture> from_i420(std::span<const uint8_t> i420, int width, int height, SampleAspect = {});
    // Makes this picture a copy of an I420 picture in the memory it has, when that is large
    // enough; false, the picture unchanged, when the size is not a picture or `i420` is shorter
    // than it.
    bool assign_i420(std::span<const uint8_t> i420, int width, int height, SampleAspect = {});
    // The I420 picture a sample carries, read where it is (the picture keeps the sample): none
    // when the size is not a picture or the sample's bytes do not hold it and the padding after it.
    static std::optional<VideoPicture> in_sample(std::shared_ptr<const MediaSample>, int width, int height, SampleAspect = {});

    bool empty() const { return m_width == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int chroma_width() const { return (m_width + 1) / 2; }
    int chroma_height() const { return (m_height + 1) / 2; }
    SampleAspect sample_aspect() const { return m_sample_aspect; }

    // The three planes, contiguous.
    std::span<const uint8_t> i420() const { return { y(), i420_size(m_width, m_height) }; }
    // Writable: a picture read in a sample takes a copy of its own first.
    std::span<uint8_t> i420();
    const uint8_t* y() const { return m_sample ? m_sample->data.data() : m_bytes.data(); }
    const uint8_t* u() const { return y() + size_t(m_width) * m_height; }
    const uint8_t* v() const { return u() + size_t(chroma_width()) * chroma_height(); }

private:
    int m_width = 0;
    int m_height = 0;
    SampleAspect m_sample_aspect;
    // The planes and a tail of padding, as the scaler's vector code may read a little past a row;
    // or the sample holding them so, when the picture is read in place.
    std::vector<uint8_t> m_bytes;
    std::shared_ptr<const MediaSample> m_sample;
};

// The rectangle of a renderer's mode (left, top, width, height; the words read as signed) clipped
// to the screen; empty when nothing of it is on the screen or a side is zero or negative.
RECT video_mode_rectangle(DWORD left, DWORD top, DWORD width, DWORD height);

// Where the video shows inside a mode rectangle (already clipped): the bounds of the key colour
// inside it, so that a program painting the key only in its video window sees its film there; the
// whole rectangle when no key is inside. Reads the frame buffer under the drawing lock.
RECT video_target(const Gdi&, const RECT& mode_rectangle);

// `picture` scaled with its display aspect kept (sample aspect applied) and centred in `target`;
// empty when either is empty.
RECT fitted_rectangle(const RECT& target, int width, int height, SampleAspect);

// Copies `picture` as I420 at its own size into `out`; the bytes written, or none when `out` is
// shorter than the picture (or there is no picture).
std::optional<size_t> capture_i420(const VideoPicture&, std::span<uint8_t> out);

// Scales pictures for one renderer: onto the screen and into previews. It keeps its filters and
// scaling contexts from call to call, so one object serves one thread at a time; each renderer has
// its own. Previews are bit-exact libswscale bicubic, so the same picture gives the same bytes on
// every run and host; the screen takes a bilinear filter of our own (see BilinearScaling.h),
// also the same bytes on every host.
class VideoScaler {
public:
    VideoScaler() = default;
    VideoScaler(const VideoScaler&) = delete;
    VideoScaler& operator=(const VideoScaler&) = delete;
    ~VideoScaler();

    // Fills `screen` (resized to the screen's pixels) with `picture` fitted into `target` (screen
    // coordinates, inside the screen) in RGB565 and black everywhere else; this is what the video
    // plane shows over `target`. Answers false, the screen all black, when nothing could be drawn
    // (no picture, an empty target).
    bool draw(const VideoPicture&, const RECT& target, std::vector<uint16_t>& screen);

    // Writes `picture` scaled to width × height as I420 into `out`; the bytes written
    // (`VideoPicture::i420_size`), or 0 when the size is not a picture, there is no picture or
    // `out` is too short.
    size_t preview(const VideoPicture&, int width, int height, std::span<uint8_t> out);

private:
    // Makes the screen's filters for `picture` at width × height, unless they are made for it.
    void prepare_screen_filters(const VideoPicture&, int width, int height);

    ScalingFilter m_luma_down;
    ScalingFilter m_chroma_down;
    AcrossScaler m_luma_across;
    AcrossScaler m_chroma_across;
    // The rows of one chroma row of the fitted picture on their way onto the screen, padded as
    // the scaling across reads.
    std::vector<uint8_t> m_rows;
    std::vector<const uint8_t*> m_blended_rows;
    SwsContext* m_to_preview = nullptr;
    // A preview before it goes into the caller's buffer: the caller's is exactly the size answered.
    VideoPicture m_preview;
};

} // namespace kivo
