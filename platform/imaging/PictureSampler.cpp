/*
 * Scales by the nearest pixel while rows arrive. The constructor maps each target column to a
 * source column once, and each add_row copies one source row into every target row whose centre
 * falls on it.
 */
#include "platform/imaging/PictureSampler.h"

namespace kivo {

PictureSampler::PictureSampler(UINT source_width, UINT source_height, UINT width, UINT height)
    : m_source_height(source_height)
    , m_columns(width)
{
    m_picture.width = width;
    m_picture.height = height;
    m_picture.pixels.assign(size_t(width) * height, 0);
    for (UINT x = 0; x < width; ++x)
        m_columns[x] = nearest_source(x, width, source_width);
}

void PictureSampler::add_row(const uint32_t* row)
{
    // Extra rows from a decoder are dropped, so the row count never runs past the source.
    if (m_source_row >= m_source_height)
        return;
    // Target rows take source rows in order, several the same one when enlarging.
    for (; m_next_row < m_picture.height && nearest_source(m_next_row, m_picture.height, m_source_height) == m_source_row; ++m_next_row) {
        uint32_t* out = m_picture.row(m_next_row);
        for (UINT x = 0; x < m_picture.width; ++x)
            out[x] = row[m_columns[x]];
    }
    // For example, source height 2 into target height 4 fills target rows 0 and 1 from source row
    // 0, and rows 2 and 3 from source row 1.
    ++m_source_row;
}

Picture sample_picture(const Picture& source, UINT width, UINT height)
{
    PictureSampler sampler(source.width, source.height, width, height);
    for (UINT y = 0; y < source.height; ++y)
        sampler.add_row(source.row(y));
    return sampler.take();
}

} // namespace kivo
