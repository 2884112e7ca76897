#pragma once

#include "platform/imaging/Picture.h"
#include "platform/include/imaging/ImagingApi.h"

#include "platform/include/kernel/Errors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

// A picture file's bytes, which its codec keeps to decode them again at each size asked for.
using PictureData = std::shared_ptr<const std::vector<uint8_t>>;

// What a picture file says of itself.
struct PictureHeader {
    GUID format {};
    UINT width = 0;
    UINT height = 0;
    PixelFormat pixel_format = PixelFormat32bppARGB; // the format its pixels are best kept in
    UINT flags = 0;                                  // ImageFlags
    GUID frame_dimension = FrameDimensionPage;
};

// Results of reading a picture.
inline constexpr HRESULT picture_damaged = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
inline constexpr HRESULT picture_not_supported = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

// A decoded picture's pixels must fit the largest bitmap; a source may be larger when its format
// decodes it smaller (JPEG) or row by row, but never beyond this.
inline constexpr uint64_t largest_source_pixels = 64ull * 1024 * 1024;

// Reads one picture format from the bytes of a file, which come from a card: every size the file
// states is checked, damage gives a failure and never reads or writes outside what is there.
class PictureCodec {
public:
    virtual ~PictureCodec() = default;

    const PictureHeader& header() const { return m_header; }

    // The whole picture (the first frame of an animation) at exactly width × height: decoded at
    // the smallest size the format offers that is not smaller, then taken by the nearest pixel.
    virtual HRESULT decode(UINT width, UINT height, Picture&) = 0;

    // The JPEG data of the thumbnail stored in the picture's Exif block; empty when it has none.
    virtual std::vector<uint8_t> stored_thumbnail() const { return {}; }

protected:
    PictureHeader m_header;
};

// The codec of the picture's format, told by its first bytes, with the header read; a failure
// when no format matches or the header is damaged.
HRESULT open_picture(PictureData, std::unique_ptr<PictureCodec>&);

// Whether a decoded size is one this layer makes: neither side 0, within the largest bitmap.
bool is_decodable_size(UINT width, UINT height);

} // namespace kivo
