/*
 * Picks a codec by the file's first bytes and leaves reading the header to that codec's open
 * function; is_decodable_size is the shared size limit that each codec's decode checks before
 * decoding.
 */
#include "platform/imaging/PictureCodec.h"

#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/PngCodec.h"

#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// The size check comes first so std::equal never reads past a short file; an empty file matches no
// signature.
bool starts_with(const std::vector<uint8_t>& data, std::initializer_list<uint8_t> signature)
{
    return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

} // namespace

HRESULT open_picture(PictureData data, std::unique_ptr<PictureCodec>& codec)
{
    // Cleared first so that any failure below leaves the caller without a codec.
    codec.reset();
    // Only used for the checks, all made before data is moved on.
    const auto& bytes = *data;
    if (starts_with(bytes, { 'B', 'M' }))
        return BmpCodec::open(std::move(data), codec);
    if (starts_with(bytes, { 0xFF, 0xD8, 0xFF }))
        return JpegCodec::open(std::move(data), codec);
    if (starts_with(bytes, { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }))
        return PngCodec::open(std::move(data), codec);
    if (starts_with(bytes, { 'G', 'I', 'F', '8', '7', 'a' }) || starts_with(bytes, { 'G', 'I', 'F', '8', '9', 'a' }))
        return GifCodec::open(std::move(data), codec);
    return picture_not_supported;
}

bool is_decodable_size(UINT width, UINT height)
{
    // The product is taken in 64 bits so that, for example, 70000 × 70000 cannot wrap around a
    // 32-bit UINT.
    return width > 0 && height > 0 && uint64_t(width) * height <= uint64_t(Bitmap::largest_pixels);
}

} // namespace kivo
