#include "platform/gdi/Bitmap.h"

#include <algorithm>

namespace kivo {

Bitmap::Bitmap(int width, int height, int bits_per_pixel, size_t stride, bool dib, bool bottom_up)
    : m_width(width)
    , m_height(height)
    , m_bits(bits_per_pixel)
    , m_stride(stride)
    , m_dib(dib)
    , m_bottom_up(bottom_up)
    , m_memory(stride * height, 0)
{
}

std::shared_ptr<Bitmap> Bitmap::create_compatible(int width, int height)
{
    // Rows of a device-dependent bitmap are whole 16-bit words, which 16-bit pixels always are.
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, 16, size_t(width) * 2, false, false));
}

std::shared_ptr<Bitmap> Bitmap::create_dib(int width, int height, int bits_per_pixel, bool bottom_up)
{
    // DIB rows are padded to whole 32-bit words.
    size_t stride = (size_t(width) * bits_per_pixel / 8 + 3) & ~size_t(3);
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, bits_per_pixel, stride, true, bottom_up));
}

Surface Bitmap::surface()
{
    auto stride = static_cast<ptrdiff_t>(m_stride);
    if (m_bottom_up && m_height > 0)
        return { m_memory.data() + stride * (m_height - 1), -stride, m_width, m_height, m_bits };
    return { m_memory.data(), stride, m_width, m_height, m_bits };
}

void Bitmap::note_painted(const RECT& rect, const std::u16string& text, uint32_t colour)
{
    auto covered = [&](const Text& old) {
        return old.rect.left >= rect.left && old.rect.top >= rect.top && old.rect.right <= rect.right && old.rect.bottom <= rect.bottom;
    };
    std::erase_if(m_texts, covered);
    if (text.empty())
        return;
    if (m_texts.size() >= kept_texts)
        m_texts.erase(m_texts.begin());
    m_texts.push_back({ rect, text, colour });
}

} // namespace kivo
