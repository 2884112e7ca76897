/*
 * Measures a line of text as the sum of the font engine's advances for its code points, and draws
 * each glyph by blending its coverage bytes into the surface's RGB565 pixels. Drawing is clipped
 * to each rectangle of the clip region and to the surface's bounds. The UTF-16 overload of `width`
 * converts to code points first, so both overloads count the same characters.
 */
#include "platform/gdi/TextPainter.h"

#include "platform/gdi/Colour.h"

#include <algorithm>

namespace kivo {

int TextPainter::width(std::u16string_view text) const
{
    return width(code_points(text));
}

int TextPainter::width(std::u32string_view text) const
{
    // Empty text measures 0; otherwise each character adds its own advance in this painter's
    // style.
    int total = 0;
    for (char32_t character : text)
        total += m_engine.advance(m_style, character);
    return total;
}

void TextPainter::draw(const Surface& surface, const Region& clip, int x, int top, std::u16string_view text,
    uint16_t colour, const int* advances) const
{
    // Glyph rows hang from the baseline: with top 10 and ascent 12 the baseline is 22, and a glyph
    // whose `top` is 9 starts at row 13.
    int baseline = top + m_style.ascent;
    int pen = x;
    size_t unit = 0;
    for (char32_t character : code_points(text)) {
        const Glyph& glyph = m_engine.glyph(m_style, character);
        RECT box { pen + glyph.left, baseline - glyph.top, pen + glyph.left + glyph.width, baseline - glyph.top + glyph.rows };
        for (auto& clip_rect : clip.rects()) {
            // Only the part of the glyph box that lies inside this clip rectangle and the surface
            // is visited, so the coverage indexing below never leaves the glyph.
            RECT part = Region::intersection(Region::intersection(box, clip_rect), surface.bounds());
            for (LONG y = part.top; y < part.bottom; ++y) {
                // Coverage is row-major, `glyph.width` bytes a row, counted from the box's
                // top-left corner.
                const uint8_t* coverage = glyph.coverage.data() + size_t(y - box.top) * glyph.width;
                for (LONG px = part.left; px < part.right; ++px) {
                    // Zero coverage leaves the pixel unread and unwritten.
                    if (unsigned amount = coverage[px - box.left])
                        surface.set(px, y, blend_565(surface.get(px, y), colour, amount));
                }
            }
        }
        // Code points above 0xFFFF take two UTF-16 units, and `advances` holds one entry a unit,
        // so such a character moves the pen by `advances[unit] + advances[unit + 1]`.
        size_t units = character >= 0x10000 ? 2 : 1;
        if (advances) {
            for (size_t i = 0; i < units; ++i)
                pen += advances[unit + i];
        } else {
            pen += glyph.advance;
        }
        // `unit` tracks the UTF-16 position so that `advances` stays aligned with the text.
        unit += units;
    }
}

} // namespace kivo
