/*
 * Runs the edit control. The default window procedure keeps the text, and State holds the top
 * visible line, the selection, the length limit, the margins and the font. Lines are not stored:
 * `lines_of` rebuilds them from the text on each call, with `wrap` splitting multiline text to the
 * width of the text area. `update_scroll` clamps the top line and updates the vertical scroll bar.
 * It runs after every change to the text, the size, the margins or the font, so the top line stays
 * within the current line count. `paint` asks the parent for colours and draws the lines from the
 * top one down.
 */
#include "platform/gwes/EditControl.h"

#include "platform/gwes/ControlPainter.h"
#include "platform/gwes/ControlState.h"
#include "platform/gwes/Controls.h"
#include "platform/gwes/TextMeasure.h"

#include <algorithm>
#include <unordered_map>

namespace kivo {

namespace {

DWORD style_of(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

bool is_multiline(HWND hwnd)
{
    return style_of(hwnd) & ES_MULTILINE;
}

// How many UTF-16 units the character at `index` takes: a surrogate pair is one character.
size_t units_at(std::u16string_view text, size_t index)
{
    // A high surrogate (D800 to DBFF) followed by a low one (DC00 to DFFF) is one character; a
    // lone surrogate counts as one unit.
    bool pair = index + 1 < text.size() && text[index] >= 0xD800 && text[index] < 0xDC00 && text[index + 1] >= 0xDC00 && text[index + 1] < 0xE000;
    return pair ? 2 : 1;
}

} // namespace

// Lines are start and length offsets into `text`. The result always holds at least one line: empty
// text gives one empty line, and text ending in a newline ends with an empty line.
std::vector<EditControl::Line> EditControl::wrap(std::u16string_view text, int width, const TextMeasure& measure)
{
    // Text measures as the sum of its characters' advances, so each character is measured once
    // and every stretch of a line is the difference of two running widths. Line ends and a lone
    // carriage return show as nothing.
    std::vector<int> running(text.size() + 1, 0);
    std::unordered_map<char32_t, int> advances;
    for (size_t index = 0; index < text.size();) {
        size_t units = units_at(text, index);
        int advance = 0;
        if (text[index] != u'\r' && text[index] != u'\n') {
            // The code point is the cache key, so each distinct character is measured once however
            // often it appears. A pair D800 DC00 gives 0x10000.
            char32_t key = units == 2 ? 0x10000 + ((text[index] - 0xD800u) << 10) + (text[index + 1] - 0xDC00u) : text[index];
            auto found = advances.find(key);
            if (found == advances.end())
                found = advances.emplace(key, measure.width(text.substr(index, units))).first;
            advance = found->second;
        }
        // `running[i]` is the width of the first `i` units. Both units of a pair get the same
        // width, so a cut between the two adds nothing.
        running[index + units] = running[index] + advance;
        if (units == 2)
            running[index + 1] = running[index];
        index += units;
    }
    auto width_of = [&](size_t from, size_t to) { return running[to] - running[from]; };

    std::vector<Line> lines;
    size_t paragraph = 0;
    for (;;) {
        size_t end = text.find(u'\n', paragraph);
        size_t stop = end == std::u16string_view::npos ? text.size() : end;
        // A carriage return just before the newline is left out of the line.
        size_t content_end = (stop > paragraph && text[stop - 1] == u'\r') ? stop - 1 : stop;
        size_t start = paragraph;
        // An empty paragraph still yields one zero-length line, so blank lines keep their place.
        if (start == content_end)
            lines.push_back({ start, 0 });
        while (start < content_end) {
            // Words are taken while they fit; a word wider than the line is cut between characters.
            size_t fit = start;
            size_t cursor = start;
            while (cursor < content_end) {
                size_t word_end = cursor;
                while (word_end < content_end && text[word_end] != u' ')
                    ++word_end;
                // The test covers the text up to the word's end, not the spaces after it; trailing
                // spaces never push a word to the next line. With 10-pixel characters and width
                // 100, "ab cd" fits whole: 20 after "ab", then 50 after "cd".
                if (width_of(start, word_end) > width)
                    break;
                cursor = word_end;
                while (cursor < content_end && text[cursor] == u' ')
                    ++cursor;
                fit = cursor;
            }
            // If not even the first word fits, at least one character is taken even when it is
            // wider than the line. The loop therefore always advances, and characters are added
            // while they fit.
            if (fit == start) {
                fit = start + units_at(text, start);
                while (fit < content_end && width_of(start, fit + units_at(text, fit)) <= width)
                    fit += units_at(text, fit);
            }
            size_t shown = fit;
            // Trailing spaces are consumed but not shown, so the next line starts at its first
            // word.
            while (shown > start && text[shown - 1] == u' ')
                --shown;
            lines.push_back({ start, shown - start });
            start = fit;
        }
        if (end == std::u16string_view::npos)
            break;
        paragraph = end + 1;
    }
    return lines;
}

RECT EditControl::text_area(HWND hwnd, const State& state)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    // Windows have no frame of their own, so a bordered control draws its border inside.
    int border = (style_of(hwnd) & WS_BORDER) ? 1 : 0;
    return { client.left + border + state.left_margin, client.top + border, client.right - border - state.right_margin, client.bottom - border };
}

std::vector<EditControl::Line> EditControl::lines_of(HWND hwnd, const State& state, const std::u16string& text, const TextMeasure& measure)
{
    // A single-line control is one line over the whole text, line breaks included.
    if (!is_multiline(hwnd))
        return { { 0, text.size() } };
    RECT area = text_area(hwnd, state);
    return wrap(text, area.right - area.left, measure);
}

std::vector<EditControl::Line> EditControl::lines_of(HWND hwnd, const State& state)
{
    // Reads the text and builds a measure anew on every call.
    return lines_of(hwnd, state, window_text(hwnd), TextMeasure(hwnd, state.font));
}

int EditControl::visible_lines(HWND hwnd, const State& state)
{
    RECT area = text_area(hwnd, state);
    // Integer division, but never less than one line. A 50-pixel area with 16-pixel lines shows 3.
    return std::max(1, static_cast<int>(area.bottom - area.top) / TextMeasure(hwnd, state.font).line_height());
}

void EditControl::paint(HWND hwnd, const State& state)
{
    ControlPainter painter(hwnd);
    if (!painter)
        return;
    const RECT& client = painter.client();
    DWORD style = style_of(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    // The parent gives the background brush and sets the text colours in the context, as a
    // skinned box needs. A disabled or read-only control asks as a static does; what the parent
    // answers is used as it is, never greyed.
    HWND parent = GetParent(hwnd);
    // A disabled control asks WM_CTLCOLORSTATIC, even when it is not read-only.
    UINT ask = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    // The parent's brush is used but not deleted. A null answer falls back to the control's own
    // colours.
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, ask, reinterpret_cast<WPARAM>(painter.dc()), reinterpret_cast<LPARAM>(hwnd))) : nullptr;
    if (brush)
        painter.fill(client, brush);
    else
        painter.fill(client, look::window);
    if (style & WS_BORDER)
        painter.frame(client, look::frame);
    // With the parent's brush, the text keeps the colours the parent set in the context; otherwise
    // the text is drawn in the control's own text colour, grey when disabled.
    auto draw = [&](RECT box, std::u16string_view line, UINT format) {
        if (brush)
            painter.text_as_coloured(box, line, format);
        else
            painter.text(box, line, format, enabled ? look::text : look::disabled_text);
    };
    // The context is the control's own for this paint, so the font needs no putting back.
    painter.select_font(state.font);
    auto text = window_text(hwnd);
    RECT area = text_area(hwnd, state);
    if (!is_multiline(hwnd)) {
        // The whole text on one vertically centred line.
        draw(area, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The lines from the top one on, one line height apart.
    TextMeasure measure(hwnd, state.font);
    int height = measure.line_height();
    auto lines = lines_of(hwnd, state, text, measure);
    int y = area.top;
    // Drawing starts at line `top` and stops once a line would start at or below the bottom of the
    // area. The last line drawn may reach past that bottom.
    for (size_t index = static_cast<size_t>(state.top); index < lines.size() && y < area.bottom; ++index) {
        RECT box { area.left, y, area.right, y + height };
        draw(box, std::u16string_view(text).substr(lines[index].start, lines[index].length), DT_LEFT | DT_TOP | DT_SINGLELINE);
        y += height;
    }
}

void EditControl::update_scroll(HWND hwnd, State& state)
{
    int count = static_cast<int>(lines_of(hwnd, state).size());
    int page = visible_lines(hwnd, state);
    // `top` is limited so a full page stays filled where possible. With 10 lines and a page of 4,
    // `top` ranges from 0 to 6.
    state.top = std::clamp(state.top, 0, std::max(0, count - page));
    // The range runs over every line, 0 to count - 1, with the thumb as long as a page and placed
    // at `top`.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, std::max(0, count - 1), static_cast<UINT>(page), state.top, 0 };
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

LRESULT EditControl::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto state = control_state<State>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    // Returns how far the view moved after `update_scroll` clamped it. It repaints only when that
    // distance is not zero.
    auto scroll_by = [&](int lines) {
        int before = state->top;
        state->top += lines;
        update_scroll(hwnd, *state);
        if (state->top != before)
            InvalidateRect(hwnd, nullptr, TRUE);
        return state->top - before;
    };
    switch (message) {
    case WM_CREATE:
    case WM_SIZE:
        update_scroll(hwnd, *state);
        return 0;
    case WM_SETTEXT:
        // The limit holds for what is typed or inserted, not for a text a program sets.
        DefWindowProc(hwnd, WM_SETTEXT, 0, lparam);
        state->top = 0;
        state->selection_start = state->selection_end = 0;
        update_scroll(hwnd, *state);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(lines_of(hwnd, *state).size());
    case EM_GETFIRSTVISIBLELINE:
        return state->top;
    case EM_LINESCROLL:
        if (!is_multiline(hwnd))
            return FALSE;
        scroll_by(static_cast<int>(lparam));
        return TRUE;
    case EM_SCROLL:
    case WM_VSCROLL: {
        if (!is_multiline(hwnd))
            return message == EM_SCROLL ? FALSE : 0;
        int page = visible_lines(hwnd, *state);
        int count = static_cast<int>(lines_of(hwnd, *state).size());
        int lines = 0;
        switch (LOWORD(wparam)) {
        case SB_LINEUP:
            lines = -1;
            break;
        case SB_LINEDOWN:
            lines = 1;
            break;
        case SB_PAGEUP:
            lines = -page;
            break;
        case SB_PAGEDOWN:
            lines = page;
            break;
        case SB_TOP:
            lines = -state->top;
            break;
        case SB_BOTTOM:
            // Asks for more lines than exist; `update_scroll`'s clamp leaves `top` at count -
            // page.
            lines = count - state->top;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position comes from the high word, read as signed.
            lines = static_cast<SHORT>(HIWORD(wparam)) - state->top;
            break;
        default:
            break;
        }
        int scrolled = scroll_by(lines);
        // EM_SCROLL's low word is the signed number of lines moved, cut to 16 bits; its high word
        // is TRUE.
        return message == EM_SCROLL ? MAKELRESULT(static_cast<WORD>(scrolled), TRUE) : 0;
    }
    case EM_LINEINDEX: {
        auto lines = lines_of(hwnd, *state);
        // A negative line number becomes 0. A line past the end answers -1.
        int line = static_cast<int>(static_cast<LONG>(wparam));
        if (line < 0)
            line = 0;
        return line < static_cast<int>(lines.size()) ? static_cast<LRESULT>(lines[line].start) : -1;
    }
    case EM_LINELENGTH: {
        auto lines = lines_of(hwnd, *state);
        // The argument is a character position. The first line whose span contains it, both ends
        // included, gives the length; a position beyond every line gives 0.
        size_t index = static_cast<size_t>(static_cast<LONG>(wparam) < 0 ? 0 : wparam);
        for (auto& line : lines) {
            if (index >= line.start && index <= line.start + line.length)
                return static_cast<LRESULT>(line.length);
        }
        return 0;
    }
    case EM_GETLINE: {
        auto lines = lines_of(hwnd, *state);
        auto* buffer = reinterpret_cast<LPWSTR>(lparam);
        if (!buffer || wparam >= lines.size())
            return 0;
        // The caller stores the buffer's room, in characters, in its first word. At most that many
        // characters are copied over it.
        size_t room = *reinterpret_cast<WORD*>(buffer);
        auto text = window_text(hwnd);
        size_t count = std::min(room, lines[wparam].length);
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(lines[wparam].start), count, buffer);
        return static_cast<LRESULT>(count);
    }
    case EM_SETREADONLY: {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        // Only the style bit changes; `paint` reads it on the next paint.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wparam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        // A read-only control asks its parent for its colours as a static does.
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETSEL: {
        auto length = static_cast<DWORD>(window_text(hwnd).size());
        auto start = static_cast<LONG>(wparam);
        auto end = static_cast<LONG>(lparam);
        // A negative value means the end of the text, and larger values are clamped to the length.
        // The pair is then ordered, so (5, 2) becomes 2 and 5.
        state->selection_start = start < 0 ? length : std::min<DWORD>(static_cast<DWORD>(start), length);
        state->selection_end = end < 0 ? length : std::min<DWORD>(static_cast<DWORD>(end), length);
        if (state->selection_start > state->selection_end)
            std::swap(state->selection_start, state->selection_end);
        return 0;
    }
    case EM_GETSEL:
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = state->selection_start;
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = state->selection_end;
        // The return value cuts both ends to 16 bits; the pointers receive full values.
        return MAKELRESULT(static_cast<WORD>(state->selection_start), static_cast<WORD>(state->selection_end));
    case EM_REPLACESEL: {
        auto text = window_text(hwnd);
        auto* insert = reinterpret_cast<LPCWSTR>(lparam);
        // A null string inserts nothing, so the selection is just deleted.
        std::u16string replacement = insert ? insert : u"";
        size_t start = std::min<size_t>(state->selection_start, text.size());
        size_t end = std::min<size_t>(state->selection_end, text.size());
        // What is inserted is cut so that the whole text keeps within the limit.
        size_t kept = text.size() - (end - start);
        // With a limit of 10, 8 characters of text and 2 selected, 6 are kept and at most 4 are
        // inserted. When the kept text already reaches the limit, nothing is inserted.
        replacement.resize(std::min(replacement.size(), kept < state->limit ? state->limit - kept : 0));
        text.replace(start, end - start, replacement);
        // The default procedure is called directly, so WM_SETTEXT's reset of the top line and the
        // selection does not happen here.
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The selection collapses to just after the inserted text.
        state->selection_start = state->selection_end = static_cast<DWORD>(start + replacement.size());
        update_scroll(hwnd, *state);
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_parent(hwnd, EN_CHANGE);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero, or any value above `largest_limit`, gives `largest_limit`.
        state->limit = wparam ? std::min(static_cast<size_t>(wparam), largest_limit) : largest_limit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state->limit);
    case EM_SETMARGINS: {
        // EC_USEFONTINFO gives a side the control's own spacing.
        auto margin = [](WORD value) { return value == EC_USEFONTINFO ? default_margin : static_cast<int>(value); };
        // EC_USEFONTINFO as the whole flag word sets both sides; otherwise each flagged side takes
        // its word of `lparam`.
        if (wparam == EC_USEFONTINFO) {
            state->left_margin = state->right_margin = default_margin;
        } else {
            if (wparam & EC_LEFTMARGIN)
                state->left_margin = margin(LOWORD(lparam));
            if (wparam & EC_RIGHTMARGIN)
                state->right_margin = margin(HIWORD(lparam));
        }
        update_scroll(hwnd, *state);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETMARGINS:
        // Each margin is cut to 16 bits.
        return MAKELRESULT(static_cast<WORD>(state->left_margin), static_cast<WORD>(state->right_margin));
    case WM_SETFONT:
        // The text is wrapped again in the new font; the top line stays where the new lines allow.
        state->font = reinterpret_cast<HGDIOBJ>(wparam);
        update_scroll(hwnd, *state);
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The control follows the pen until it is lifted, also outside it.
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP:
        // Releases only a capture the control still holds.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    default:
        // WM_PAINT runs `paint`; everything else goes to the default procedure.
        return finish_control_message(hwnd, message, wparam, lparam, paint, *state);
    }
}

} // namespace kivo
