#pragma once

#include "platform/imaging/Picture.h"

#include <utility>
#include <vector>

namespace kivo {

// Takes a picture's rows from the top down and keeps of them what a picture of another size takes
// by the nearest pixel (the source pixel under each target pixel's centre), so that a decoder never
// holds more than the target's pixels however large its source is. Rows that never come (a file
// cut short) stay transparent black.
class PictureSampler {
public:
    PictureSampler(UINT source_width, UINT source_height, UINT width, UINT height);

    // The next source row, source_width pixels; rows past the last are ignored.
    void add_row(const uint32_t* row);
    Picture take() { return std::move(m_picture); }

private:
    UINT m_source_height = 0;
    UINT m_source_row = 0;
    UINT m_next_row = 0;         // the first target row not filled yet
    std::vector<UINT> m_columns; // the source column of each target column
    Picture m_picture;
};

// The source row or column under the centre of target row or column `target` of `size`, from
// `source_size`; a centre on the border between two takes the first.
inline UINT nearest_source(UINT target, UINT size, UINT source_size)
{
    return static_cast<UINT>(((uint64_t(target) * 2 + 1) * source_size - 1) / (uint64_t(size) * 2));
}

// A whole picture at another size, by the nearest pixel.
Picture sample_picture(const Picture&, UINT width, UINT height);

} // namespace kivo
