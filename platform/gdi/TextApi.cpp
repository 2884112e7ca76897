/*
 * Win32-style text calls over device contexts: font creation, colour and background settings,
 * measuring, ExtTextOut and DrawText. Each call opens a GdiCall, resolves the HDC and works on
 * that context's state, surface and clip region; a TextPainter built from the selected font's
 * style measures and draws. DrawText turns the text into code points, removes "&" prefixes, splits
 * paragraphs, wraps and shortens lines as asked, places the block, then draws and logs each line
 * with whether any of it lay inside the clip.
 */
#include "platform/include/gdi/GdiApi.h"

#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiCall.h"
#include "platform/gdi/TextPainter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

using namespace kivo;

namespace {

std::u16string to_utf16_units(std::u32string_view text)
{
    std::u16string result;
    for (char32_t character : text) {
        if (character >= 0x10000) {
            // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // giving 0xD83D and 0xDE00.
            character -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (character >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (character & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(character));
        }
    }
    return result;
}

// Chinese text has no spaces: a line may break before or after any of its characters.
bool is_ideographic(char32_t character)
{
    // Every code point from 0x2E80 up counts, except surrogate values and 0xFEFF, so text in that
    // range may break between any two characters.
    return character >= 0x2E80 && !(character >= 0xD800 && character < 0xE000) && character != 0xFEFF;
}

// Without DT_NOPREFIX a single "&" marks the next character and is not shown; "&&" shows one.
// FIXME: the marked character is not underlined; no program draws mnemonics.
std::u32string without_prefixes(std::u32string_view text)
{
    std::u32string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // "a&bc" gives "abc" and "a&&b" gives "a&b"; a lone "&" at the very end is dropped.
        if (text[i] == U'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == U'&')
            continue;
        result.push_back(text[i]);
    }
    return result;
}

std::vector<std::u32string> paragraphs(std::u32string_view text)
{
    // Starting with one empty paragraph makes empty text one empty line; "a\r\nb\n" gives "a", "b"
    // and a last empty paragraph.
    std::vector<std::u32string> result(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            // "\r\n" is one break; "\r" or "\n" alone is one too.
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
            result.emplace_back();
            continue;
        }
        result.back().push_back(text[i]);
    }
    return result;
}

void trim_trailing_spaces(std::u32string& line)
{
    while (!line.empty() && line.back() == U' ')
        line.pop_back();
}

// Breaks a paragraph into lines no wider than `width` where it can: after spaces and around
// Chinese characters. A word wider than the line stays whole, as on the device.
std::vector<std::u32string> wrap(const TextPainter& painter, std::u32string_view paragraph, int width)
{
    std::vector<std::u32string> lines;
    std::u32string line;
    int line_width = 0;
    size_t last_break = std::u32string::npos; // where in `line` the last break opportunity is
    for (size_t i = 0; i < paragraph.size(); ++i) {
        char32_t character = paragraph[i];
        // Spaces that would open a continuation line are dropped; the first line keeps its leading
        // spaces.
        if (line.empty() && character == U' ' && !lines.empty())
            continue;
        // Before an ideographic character, or after one, the line's current end is a break point,
        // unless the line ends in a space, which set its own.
        if (!line.empty() && (is_ideographic(character) || is_ideographic(line.back())) && line.back() != U' ')
            last_break = line.size();
        int advance = painter.width(std::u32string_view(&character, 1));
        // Only a non-space that would overflow forces a break, so trailing spaces may overhang and
        // are trimmed. Width 50, 10 a character, "ab cdef": at "e" the line "ab cd" splits at the
        // space into "ab" and "cd", ending as "ab", "cdef".
        if (character != U' ' && line_width + advance > width && last_break != std::u32string::npos && last_break > 0) {
            std::u32string rest = line.substr(last_break);
            line.resize(last_break);
            trim_trailing_spaces(line);
            lines.push_back(std::move(line));
            size_t first = rest.find_first_not_of(U' ');
            line = first == std::u32string::npos ? std::u32string() : rest.substr(first);
            // The carried part is measured again as a whole.
            line_width = painter.width(line);
            last_break = std::u32string::npos;
        }
        line.push_back(character);
        line_width += advance;
        if (character == U' ')
            last_break = line.size();
    }
    trim_trailing_spaces(line);
    lines.push_back(std::move(line));
    return lines;
}

// Cuts a line that does not fit and ends it with "...", so that the whole fits the width.
std::u32string with_end_ellipsis(const TextPainter& painter, std::u32string line, int width)
{
    // A line that fits is returned unchanged.
    if (painter.width(line) <= width)
        return line;
    int dots = painter.width(std::u32string_view(U"..."));
    int kept = 0;
    size_t length = 0;
    // Keeps the leading characters that fit with the dots: width 40, 10 a character, dots 15 keeps
    // two (20 + 10 + 15 > 40 at the third). If even the dots overflow, only "..." is left.
    while (length < line.size()) {
        int advance = painter.width(std::u32string_view(&line[length], 1));
        if (kept + advance + dots > width)
            break;
        kept += advance;
        ++length;
    }
    line.resize(length);
    return line + U"...";
}

std::u16string_view text_of(LPCWSTR text, int count)
{
    // A negative count means the text runs to its terminating null.
    if (count < 0)
        return std::u16string_view(text);
    return std::u16string_view(text, size_t(count));
}

} // namespace

HFONT CreateFontIndirect(const LOGFONT* logical)
{
    GdiCall call;
    if (!logical) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONT copy = *logical;
    // The face name is forced to end inside the array before style_for reads it, and the caller's
    // LOGFONT is left as it was.
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(call.insert(std::make_shared<Font>(copy, call.gdi().fonts().style_for(copy))));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
    DWORD strike_out, DWORD char_set, DWORD out_precision, DWORD clip_precision, DWORD quality,
    DWORD pitch_and_family, LPCWSTR face_name)
{
    // The zeroed face name keeps its terminator, as at most LF_FACESIZE - 1 units are copied; a
    // longer name is cut.
    LOGFONT logical {};
    logical.lfHeight = height;
    logical.lfWidth = width;
    logical.lfEscapement = escapement;
    logical.lfOrientation = orientation;
    logical.lfWeight = weight;
    logical.lfItalic = static_cast<BYTE>(italic);
    logical.lfUnderline = static_cast<BYTE>(underline);
    logical.lfStrikeOut = static_cast<BYTE>(strike_out);
    logical.lfCharSet = static_cast<BYTE>(char_set);
    logical.lfOutPrecision = static_cast<BYTE>(out_precision);
    logical.lfClipPrecision = static_cast<BYTE>(clip_precision);
    logical.lfQuality = static_cast<BYTE>(quality);
    logical.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face_name) {
        size_t length = std::min<size_t>(std::char_traits<char16_t>::length(face_name), LF_FACESIZE - 1);
        std::char_traits<char16_t>::copy(logical.lfFaceName, face_name, length);
    }
    return CreateFontIndirect(&logical);
}

COLORREF SetTextColor(HDC handle, COLORREF colour)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return CLR_INVALID;
    // Each setter returns the previous value; an unknown handle returns CLR_INVALID and changes
    // nothing.
    return std::exchange(dc->state().text_colour, colour);
}

COLORREF GetTextColor(HDC handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    return dc ? dc->state().text_colour : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF colour)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->state().background_colour, colour);
}

COLORREF GetBkColor(HDC handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    return dc ? dc->state().background_colour : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return 0;
    // Any mode other than TRANSPARENT or OPAQUE fails and leaves the mode as it was.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    return std::exchange(dc->state().background_mode, mode);
}

int GetBkMode(HDC handle)
{
    GdiCall call;
    auto dc = call.dc(handle);
    return dc ? dc->state().background_mode : 0;
}

BOOL GetTextExtentPoint32(HDC handle, LPCWSTR text, int count, LPSIZE size)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    // A count of 0 with null text is allowed and measures as empty.
    if (!size || count < 0 || (!text && count > 0))
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    TextPainter painter(call.gdi().fonts(), dc->state().font.object->style());
    size->cx = painter.width(std::u16string_view(text, size_t(count)));
    // The height is the font style's line height, whatever the text.
    size->cy = painter.style().height();
    return TRUE;
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const int* dx)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return FALSE;
    if (!text && count > 0)
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    auto& state = dc->state();
    Surface surface = dc->surface();
    Region clip = dc->clip();
    // ETO_OPAQUE fills the rectangle; without one it fills nothing.
    if ((options & ETO_OPAQUE) && rect)
        surface.fill(dc->to_surface(*rect), rgb565_of_colorref(state.background_colour), clip);
    // The narrowing comes after the opaque fill, so the fill uses the context's clip and only the
    // text is cut to the rectangle.
    if ((options & ETO_CLIPPED) && rect)
        clip.intersect(dc->to_surface(*rect));

    // With count 0 the view points at an empty literal, so a null text is never read.
    std::u16string_view line(count ? text : u"", count);
    TextPainter painter(call.gdi().fonts(), state.font.object->style());
    int width = 0;
    // With dx the cell's width is the sum of the count advances in dx, not the measured width.
    if (dx) {
        for (UINT i = 0; i < count; ++i)
            width += dx[i];
    } else {
        width = painter.width(line);
    }
    RECT cell = dc->to_surface(RECT { x, y, x + width, y + painter.style().height() });
    // Background goes behind the text only when there is text and the mode is OPAQUE.
    if (count && state.background_mode == OPAQUE)
        surface.fill(cell, rgb565_of_colorref(state.background_colour), clip);
    painter.draw(surface, clip, cell.left, cell.top, line, rgb565_of_colorref(state.text_colour), dx);

    // What could show: the text cell within the clip, plus the opaque rectangle within the clip's
    // bounds; the log records whether that is empty.
    Region painted = clip;
    painted.intersect(cell);
    if ((options & ETO_OPAQUE) && rect)
        painted.unite(Region::intersection(dc->to_surface(*rect), clip.bounds()));
    // The logged rectangle is the text cell, or with no text the given rectangle, or the empty
    // cell at (x, y) when there is none.
    call.log(*dc, { "ExtTextOut", count ? cell : (rect ? dc->to_surface(*rect) : cell), 0, std::u16string(line), state.text_colour, !painted.empty() });
    return TRUE;
}

int DrawText(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    GdiCall call;
    auto dc = call.dc(handle);
    if (!dc)
        return 0;
    // A count of -1 means null-terminated and lower counts are refused; null text is allowed only
    // with count 0.
    if (!rect || (!text && count != 0) || count < -1)
        return GdiCall::fail(ERROR_INVALID_PARAMETER);
    auto& state = dc->state();
    TextPainter painter(call.gdi().fonts(), state.font.object->style());
    int box_width = rect->right - rect->left;

    // Count 0 gives empty text without reading the pointer.
    std::u32string characters = code_points(count == 0 ? std::u16string_view() : text_of(text, count));
    if (!(format & DT_NOPREFIX))
        characters = without_prefixes(characters);
    std::vector<std::u32string> lines;
    // DT_SINGLELINE drops line breaks and joins the pieces with nothing between: "a\r\nb" becomes
    // "ab".
    if (format & DT_SINGLELINE) {
        std::u32string line;
        std::copy_if(characters.begin(), characters.end(), std::back_inserter(line), [](char32_t c) { return c != U'\r' && c != U'\n'; });
        lines.push_back(std::move(line));
    } else {
        for (auto& paragraph : paragraphs(characters)) {
            // Wrapping uses the rectangle's width; without DT_WORDBREAK each paragraph is one line
            // however long.
            if (format & DT_WORDBREAK) {
                for (auto& line : wrap(painter, paragraph, box_width))
                    lines.push_back(std::move(line));
            } else {
                lines.push_back(std::move(paragraph));
            }
        }
    }
    // Ellipses apply after wrapping, to each line on its own.
    if (format & DT_END_ELLIPSIS) {
        for (auto& line : lines)
            line = with_end_ellipsis(painter, std::move(line), box_width);
    }

    int line_height = painter.style().height();
    int total_height = line_height * static_cast<int>(lines.size());
    // DT_CALCRECT only measures: left and top stay, right and bottom become the widest line and
    // line count × line height, and nothing is drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (auto& line : lines)
            widest = std::max(widest, painter.width(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total_height;
        return total_height;
    }

    // Vertical placement applies to the whole block of lines, also when there are several.
    int top = rect->top;
    // A 100-high rectangle with three 20-high lines puts the block 20 below its top; a block
    // taller than the rectangle starts above it, for DT_BOTTOM too.
    if (format & DT_VCENTER)
        top = rect->top + (rect->bottom - rect->top - total_height) / 2;
    else if (format & DT_BOTTOM)
        top = rect->bottom - total_height;

    Surface surface = dc->surface();
    Region clip = dc->clip();
    // With DT_NOCLIP only the context's clip region limits drawing.
    if (!(format & DT_NOCLIP))
        clip.intersect(dc->to_surface(*rect));
    uint16_t colour = rgb565_of_colorref(state.text_colour);
    int y = top;
    for (auto& line : lines) {
        int width = painter.width(line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (box_width - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        RECT cell = dc->to_surface(RECT { x, y, x + width, y + line_height });
        // The painter takes UTF-16, so each line is turned back from code points.
        std::u16string units = to_utf16_units(line);
        if (state.background_mode == OPAQUE)
            surface.fill(cell, rgb565_of_colorref(state.background_colour), clip);
        painter.draw(surface, clip, cell.left, cell.top, units, colour);
        Region painted = clip;
        painted.intersect(cell);
        call.log(*dc, { "DrawText", cell, 0, std::move(units), state.text_colour, !painted.empty() });
        y += line_height;
    }
    // The height from the rectangle's top to the last line's bottom: box 100, block 60 centred
    // returns 20 + 60 = 80.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return top - rect->top + total_height;
    return total_height;
}
