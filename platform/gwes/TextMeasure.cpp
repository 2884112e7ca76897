/*
 * Borrows the window's device context for its lifetime through the painter's DrawingCalls, selects
 * the given font, and reads the line height from one character's extent. The destructor puts the
 * font back and releases the context. Without calls or a context, measures use the fixed fallback
 * cell.
 */
#include "platform/gwes/TextMeasure.h"

#include "platform/gwes/WindowManager.h"

#include <algorithm>

namespace kivo {

TextMeasure::TextMeasure(HWND hwnd, HGDIOBJ font)
    : m_hwnd(hwnd)
    , m_calls(WindowManager::current().painter().calls)
{
    if (!m_calls)
        return;
    m_dc = m_calls->get_dc(hwnd);
    if (m_dc && font)
        m_previous_font = m_calls->select_object(m_dc, font);
    SIZE size {};
    // If the extent call fails, the line height stays at fallback_height.
    if (m_dc && m_calls->get_text_extent(m_dc, u"X", 1, &size))
        m_line_height = size.cy;
}

TextMeasure::~TextMeasure()
{
    if (!m_dc)
        return;
    if (m_previous_font)
        m_calls->select_object(m_dc, m_previous_font);
    m_calls->release_dc(m_hwnd, m_dc);
}

int TextMeasure::width(std::u16string_view text) const
{
    if (!m_dc)
        return static_cast<int>(text.size()) * fallback_width;
    SIZE size {};
    m_calls->get_text_extent(m_dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int TextMeasure::wrapped_height(std::u16string_view text, int width) const
{
    if (!m_dc)
        return static_cast<int>(std::count(text.begin(), text.end(), u'\n') + 1) * m_line_height;
    RECT box { 0, 0, width, 0 };
    // DT_CALCRECT grows box.bottom to the wrapped height without drawing anything.
    m_calls->draw_text(m_dc, text.data(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_WORDBREAK);
    return box.bottom - box.top;
}

} // namespace kivo
