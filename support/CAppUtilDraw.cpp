/*
 * Paints bitmaps and text on a window, and fits texts to a width, for CAppUtil. Each method takes
 * the window's context through WindowDC for one call, and selects bitmaps through BitmapSource and
 * the font through TextFont, which put back the earlier selections when they go. TextFont is
 * declared after the context, so the font is restored before the context is released. The fitting
 * methods measure one character at a time through characters_before, and EllipsizeItem builds on
 * EllipsizeText.
 */
#include "support/CAppUtil.h"

#include "support/BitmapSource.h"
#include "support/DAPI.h"

#include <algorithm>

namespace {

constexpr int normal_weight = 400;
// The text font's fixed parameters: output quality 1, the Swiss family at its default pitch.
constexpr BYTE text_quality = 1;
constexpr BYTE text_pitch_and_family = DEFAULT_PITCH | FF_SWISS;
// A text fits a scrolling title only with this much room to spare.
constexpr int title_margin = 30;

// The text font, selected into a context while it lives.
class TextFont {
public:
    TextFont(CDC* dc, int height, int weight)
        : m_dc(dc)
    {
        m_font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, text_quality, text_pitch_and_family, u"Arial");
        // m_old stays null when the selection fails, and then nothing is put back.
        m_old = m_dc->SelectObject(&m_font);
    }
    ~TextFont()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

void draw_text(CWnd* window, const RECT& rect, const CString& text, UINT format, COLORREF text_colour,
    COLORREF background_colour, int font_height, int weight)
{
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    TextFont font(dc.get(), font_height, weight);
    dc.get()->SetTextColor(text_colour);
    // Black cannot be asked for as a background: 0 means none.
    if (background_colour == 0) {
        dc.get()->SetBkMode(TRANSPARENT);
    } else {
        dc.get()->SetBkMode(OPAQUE);
        dc.get()->SetBkColor(background_colour);
    }
    // DrawText takes a rectangle it may change, so a copy is passed.
    RECT area = rect;
    dc.get()->DrawText(text, &area, format);
}

// The width of each character as the window's context measures it, as it comes.
int character_width(CDC* dc, const CString& text, int index)
{
    return dc->GetTextExtent(text.str().c_str() + index, 1).cx;
}

// How many characters from `start` stay before the one at which the running sum reaches `limit`.
int characters_before(CDC* dc, const CString& text, int start, int limit)
{
    // The character that makes the sum reach the limit is not kept. Widths of 10 with a limit of
    // 25 sum 10, 20, 30, so the loop stops at index 2 and 2 characters stay. When the text runs
    // out first, all of it stays.
    int sum = 0;
    int index = start;
    for (; index < text.GetLength(); ++index) {
        sum += character_width(dc, text, index);
        if (sum >= limit)
            break;
    }
    return index - start;
}

} // namespace

void CAppUtil::DrawBitmap(CWnd* window, int x, int y, int width, int height, int source_x, int source_y, CBitmap* bitmap)
{
    if (!support_painting::has_picture(bitmap))
        return;
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    if (width == 0 && height == 0) {
        SIZE size = support_painting::size_of(*bitmap);
        width = size.cx;
        height = size.cy;
    }
    support_painting::BitmapSource source(dc.get(), bitmap);
    dc.get()->BitBlt(x, y, width, height, source.get(), source_x, source_y, SRCCOPY);
}

void CAppUtil::DrawBitmapTransparent(CWnd* window, int x, int y, CBitmap* bitmap, COLORREF key)
{
    if (!support_painting::has_picture(bitmap))
        return;
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    SIZE size = support_painting::size_of(*bitmap);
    support_painting::BitmapSource source(dc.get(), bitmap);
    dc.get()->TransparentImage(x, y, size.cx, size.cy, source.get(), 0, 0, size.cx, size.cy, key);
}

void CAppUtil::DrawBitmapOverBackground(CWnd* window, int x, int y, CBitmap* background, UINT bitmap_id, COLORREF key)
{
    CBitmap picture;
    // Nothing is painted when the resource cannot be loaded or there is no background.
    if (!picture.LoadBitmap(bitmap_id) || !support_painting::has_picture(background))
        return;
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    // The loaded picture's size sets the area restored, and the background is read at the same
    // coordinates as the window.
    SIZE size = support_painting::size_of(picture);
    {
        // This scope ends the background's selection before the picture gets a memory context of
        // its own.
        support_painting::BitmapSource source(dc.get(), background);
        dc.get()->BitBlt(x, y, size.cx, size.cy, source.get(), x, y, SRCCOPY);
    }
    support_painting::BitmapSource source(dc.get(), &picture);
    dc.get()->TransparentImage(x, y, size.cx, size.cy, source.get(), 0, 0, size.cx, size.cy, key);
}

void CAppUtil::DrawBitmapStretched(
    CWnd* window, int x, int y, int width, int height, int source_x, int source_y, CBitmap* bitmap)
{
    if (!support_painting::has_picture(bitmap))
        return;
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    SIZE size = support_painting::size_of(*bitmap);
    support_painting::BitmapSource source(dc.get(), bitmap);
    dc.get()->StretchBlt(x, y, width, height, source.get(), source_x, source_y, size.cx, size.cy, SRCCOPY);
}

void CAppUtil::DrawText(CWnd* window, int x, int y, int width, int height, CString text, UINT format,
    COLORREF text_colour, COLORREF background_colour, int font_height)
{
    draw_text(window, { x, y, x + width, y + height }, text, format, text_colour, background_colour, font_height,
        normal_weight);
}

void CAppUtil::DrawTextWeight(CWnd* window, int x, int y, int width, int height, CString text, UINT format,
    COLORREF text_colour, COLORREF background_colour, int font_height, int weight)
{
    draw_text(window, { x, y, x + width, y + height }, text, format, text_colour, background_colour, font_height, weight);
}

void CAppUtil::DrawTextOverBackground(CWnd* window, int x, int y, int width, int height, CString text, UINT,
    COLORREF text_colour, COLORREF background_colour, int font_height, CBitmap* background)
{
    RECT rect { x, y, x + width, y + height };
    if (support_painting::has_picture(background)) {
        // DrawBitmap takes and releases its own context before this method takes one for the text.
        DrawBitmap(window, x, y, width, height, x, y, background);
    } else {
        // The frame-buffer fill takes its bottom row inclusive.
        RECT fill { x, y, x + width, y + height - 1 };
        DAPI_FillRect(&fill, background_colour);
    }
    support_painting::WindowDC dc(window);
    if (!dc)
        return;
    // The text goes over what was just restored or filled, with no fill of its own, and
    // ETO_CLIPPED keeps it inside the rectangle.
    TextFont font(dc.get(), font_height, normal_weight);
    dc.get()->SetTextColor(text_colour);
    dc.get()->SetBkMode(TRANSPARENT);
    dc.get()->ExtTextOut(x, y, ETO_CLIPPED, &rect, text, nullptr);
}

int CAppUtil::EllipsizeText(CWnd* window, int width, CString& text)
{
    support_painting::WindowDC dc(window);
    if (!dc)
        return -1;
    // A text that fits is left as it is and answers -1, as does a window without a context.
    if (dc.get()->GetTextExtent(text).cx <= width)
        return -1;
    // Widths of 10 and a width of 25 keep 2 characters, so "Hello" becomes "He...".
    text = text.Left(characters_before(dc.get(), text, 0, width)) + u"...";
    return 0;
}

void CAppUtil::StripEnds(CString& text)
{
    // Texts shorter than two characters become empty.
    text = text.GetLength() < 2 ? CString() : text.Mid(1, text.GetLength() - 2);
}

int CAppUtil::EllipsizeItem(CWnd* window, int width, CString& text)
{
    // Texts not beginning with "<" are fitted as they are. Otherwise the brackets come off before
    // measuring and go back afterwards, whatever the answer, so a folder entry that fits returns
    // unchanged.
    if (text.GetLength() == 0 || text[0] != u'<')
        return EllipsizeText(window, width, text);
    StripEnds(text);
    int result = EllipsizeText(window, width, text);
    text = u"<" + text + u">";
    return result;
}

int CAppUtil::ClipTextFrom(CWnd* window, CString& text, WORD start, int width)
{
    support_painting::WindowDC dc(window);
    if (!dc)
        return -1;
    // A text 100 pixels wide is left for a width of 130 but cut for 120, since 30 pixels are added
    // first.
    if (dc.get()->GetTextExtent(text).cx + title_margin <= width)
        return -1;
    // The start is clamped to the length, so a start past the end gives an empty text.
    int first = std::min<int>(start, text.GetLength());
    text = text.Mid(first, characters_before(dc.get(), text, first, width));
    return 0;
}
