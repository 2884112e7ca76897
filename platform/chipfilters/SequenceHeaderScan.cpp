#include "platform/chipfilters/SequenceHeaderScan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kivo {

namespace {

// What the bytes from `at` to `end` hold: one of our items, something else, or not yet known (a
// start code or an item of ours cut off by `end`).
enum class Found {
    Nothing,
    Item,
    NotYetKnown,
};

constexpr uint8_t sequence_extension_id = 1;
constexpr uint8_t display_extension_id = 2;

Found look_at(const uint8_t* bytes, size_t at, size_t end, SequenceItem& item)
{
    const uint8_t* b = bytes + at;
    const size_t have = end - at;
    static constexpr uint8_t prefix[] = { 0, 0, 1 };
    if (std::memcmp(b, prefix, std::min<size_t>(have, 3)) != 0)
        return Found::Nothing;
    if (have < 4)
        return Found::NotYetKnown;
    if (b[3] == SequenceHeaderScan::header_code) {
        // horizontal_size (12 bits), vertical_size (12), aspect_ratio_information (4).
        if (have < 8)
            return Found::NotYetKnown;
        item = { SequenceItem::Kind::Header, (uint32_t(b[4]) << 4) | (b[5] >> 4), (uint32_t(b[5] & 0x0F) << 8) | b[6], uint8_t(b[7] >> 4) };
        return Found::Item;
    }
    if (b[3] != SequenceHeaderScan::extension_code)
        return Found::Nothing;
    if (have < 5)
        return Found::NotYetKnown;
    const uint8_t id = b[4] >> 4;
    if (id == sequence_extension_id) {
        item = { SequenceItem::Kind::Extension, 0, 0, 0 };
        return Found::Item;
    }
    if (id != display_extension_id)
        return Found::Nothing;
    // video_format (3 bits), colour_description (1) and, when that is set, three bytes of colour;
    // then display_horizontal_size (14), a marker bit, display_vertical_size (14).
    const bool colour = (b[4] & 1) != 0;
    const size_t sizes_at = colour ? 8 : 5;
    if (have < sizes_at + 4)
        return Found::NotYetKnown;
    const uint32_t word = (uint32_t(b[sizes_at]) << 24) | (uint32_t(b[sizes_at + 1]) << 16) | (uint32_t(b[sizes_at + 2]) << 8) | b[sizes_at + 3];
    item = { SequenceItem::Kind::DisplayExtension, (word >> 18) & 0x3FFF, (word >> 3) & 0x3FFF, 0 };
    return Found::Item;
}

} // namespace

void SequenceShape::take(const SequenceItem& item)
{
    switch (item.kind) {
    case SequenceItem::Kind::Header:
        // A new header: its extensions follow it, or it has none.
        *this = SequenceShape();
        m_width = item.width;
        m_height = item.height;
        m_aspect = item.aspect;
        break;
    case SequenceItem::Kind::Extension:
        m_mpeg2 = known();
        break;
    case SequenceItem::Kind::DisplayExtension:
        if (known()) {
            m_display_width = item.width;
            m_display_height = item.height;
        }
        break;
    }
}

PixelAspect SequenceShape::pixel_aspect() const
{
    if (!known() || m_height == 0)
        return {};
    if (!m_mpeg2)
        return {};
    if (m_aspect == 1)
        return { 1, 1 };
    static constexpr PixelAspect display_aspects[] = { { 4, 3 }, { 16, 9 }, { 221, 100 } };
    if (m_aspect < 2 || m_aspect > 4)
        return {};
    const PixelAspect display = display_aspects[m_aspect - 2];
    const bool display_size = m_display_width != 0 && m_display_height != 0;
    const int64_t width = display_size ? m_display_width : m_width;
    const int64_t height = display_size ? m_display_height : m_height;
    int64_t numerator = display.numerator * height;
    int64_t denominator = display.denominator * width;
    const int64_t common = std::gcd(numerator, denominator);
    return { int(numerator / common), int(denominator / common) };
}

void SequenceHeaderScan::scan(std::span<const uint8_t> payload, const std::function<void(const SequenceItem&)>& found)
{
    SequenceItem item;
    const uint8_t* const bytes = payload.data();
    const size_t size = payload.size();

    // Items that start in what the last payload left: the two joined at the seam, a few bytes only.
    if (!m_tail.empty()) {
        std::vector<uint8_t> seam = std::move(m_tail);
        m_tail.clear();
        const size_t from_tail = seam.size();
        seam.insert(seam.end(), payload.begin(), payload.begin() + std::min(size, longest_item - 1));
        for (size_t at = 0; at < from_tail; ++at) {
            Found what = look_at(seam.data(), at, seam.size(), item);
            if (what == Found::Item)
                found(item);
            if (what == Found::NotYetKnown) {
                // Only when this payload is shorter than an item: the seam holds all of it.
                m_tail.assign(seam.begin() + ptrdiff_t(at), seam.end());
                return;
            }
        }
    }
    // Items inside this payload, found by their start code's last byte: the payload is scanned in
    // place, not copied.
    size_t at = 0;
    while (size - at >= 3) {
        const void* one = std::memchr(bytes + at + 2, 1, size - at - 2);
        if (!one) {
            at = size - 2;
            break;
        }
        const size_t start = size_t(static_cast<const uint8_t*>(one) - bytes) - 2;
        Found what = look_at(bytes, start, size, item);
        if (what == Found::Item)
            found(item);
        if (what == Found::NotYetKnown) {
            m_tail.assign(bytes + start, bytes + size);
            return;
        }
        at = start + 1;
    }
    // The last one or two bytes may start a start code.
    for (; at < size; ++at) {
        if (look_at(bytes, at, size, item) == Found::NotYetKnown) {
            m_tail.assign(bytes + at, bytes + size);
            return;
        }
    }
}

} // namespace kivo
