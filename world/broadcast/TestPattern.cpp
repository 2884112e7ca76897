/*
 * Paints a fixed RGB565 test card once, in the constructor: seven equal bars over the top 7/12 and
 * the name on a panel band. After that, draw repaints only the bottom clock band, so each picture
 * costs one fill and one label on the same bitmap.
 */
#include "world/broadcast/TestPattern.h"

#include "platform/include/gdi/BitmapCanvas.h"
#include "world/broadcast/StreamTable.h"

#include <array>
#include <cstdio>

namespace kivo {

namespace {

// Bars at 75 % as test signals have them: white, yellow, cyan, green, magenta, red, blue.
constexpr std::array<COLORREF, 7> bar_colours {
    RGB(191, 191, 191),
    RGB(191, 191, 0),
    RGB(0, 191, 191),
    RGB(0, 191, 0),
    RGB(191, 0, 191),
    RGB(191, 0, 0),
    RGB(0, 0, 191),
};

} // namespace

TestPattern::TestPattern(int width, int height, std::u16string name, FontEngine& fonts)
    : m_width(width)
    , m_height(height)
    , m_bitmap(Bitmap::create_dib(width, height, 16, false))
    , m_fonts(fonts)
{
    BitmapCanvas canvas(*m_bitmap, m_fonts);
    RECT bars = bars_area();
    for (size_t bar = 0; bar < bar_colours.size(); ++bar) {
        // Edges come from integer division of the running product, so the bars abut and the last
        // one ends exactly at the width: for 720, bar 1 spans 102 to 205.
        LONG left = static_cast<LONG>(width * bar / bar_colours.size());
        LONG right = static_cast<LONG>(width * (bar + 1) / bar_colours.size());
        canvas.fill_rect({ left, bars.top, right, bars.bottom }, bar_colours[bar]);
    }
    canvas.fill_rect(name_area(), BitmapCanvas::Palette::panel);
    if (!name.empty())
        canvas.label(name_area(), name, BitmapCanvas::Palette::white, height / 8, true);
}

RECT TestPattern::bars_area() const
{
    // The three bands split the height 7:3:2 in twelfths; for 576 rows they are 0 to 336, 336 to
    // 480 and 480 to 576.
    return { 0, 0, m_width, m_height * 7 / 12 };
}

RECT TestPattern::name_area() const
{
    return { 0, m_height * 7 / 12, m_width, m_height * 10 / 12 };
}

RECT TestPattern::clock_area() const
{
    return { 0, m_height * 10 / 12, m_width, m_height };
}

std::u16string TestPattern::clock_text(int index)
{
    // Counts whole tenths first so the fraction truncates rather than rounds: at 25 frames a
    // second, index 1537 gives 614 tenths, shown as 00:01:01.4.
    int tenths = index * 10 / ServiceStream::frames_per_second;
    int seconds = tenths / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", seconds / 3600, seconds / 60 % 60, seconds % 60, tenths % 10);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void TestPattern::draw(int index)
{
    BitmapCanvas canvas(*m_bitmap, m_fonts);
    canvas.fill_rect(clock_area(), BitmapCanvas::Palette::black);
    canvas.label(clock_area(), clock_text(index), BitmapCanvas::Palette::white, m_height / 10);
}

} // namespace kivo
