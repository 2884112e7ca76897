#pragma once

#include "platform/include/gwes/GwesApi.h"

#include <string>
#include <vector>

namespace kivo {

class TextMeasure;

// The edit control: single line, or multi-line with its text wrapped at word boundaries to the
// control's width less its margins and scrolled by whole lines (the top line never passes the
// last full page), in the font it was given. Its parent colours it through WM_CTLCOLOR*.
class EditControl {
public:
    static LRESULT proc(HWND, UINT, WPARAM, LPARAM);

    struct Line {
        size_t start;
        size_t length;
    };
    // The text's lines as the control shows them in `width` pixels.
    static std::vector<Line> wrap(std::u16string_view text, int width, const TextMeasure&);

    // The spacing between the text and the control's sides until a program sets its margins.
    static constexpr int default_margin = 2;
    // The longest text a program can allow (EM_LIMITTEXT with 0), and the limit until it does.
    static constexpr size_t largest_limit = 0x7FFFFFFE;

private:
    struct State {
        int top = 0;
        DWORD selection_start = 0;
        DWORD selection_end = 0;
        size_t limit = largest_limit;
        HGDIOBJ font = nullptr;
        int left_margin = default_margin;
        int right_margin = default_margin;
    };
    // Where the text goes: the client area inside the border and the margins.
    static RECT text_area(HWND, const State&);
    static std::vector<Line> lines_of(HWND, const State&, const std::u16string&, const TextMeasure&);
    static std::vector<Line> lines_of(HWND, const State&);
    static int visible_lines(HWND, const State&);
    static void paint(HWND, const State&);
    static void update_scroll(HWND, State&);
};

} // namespace kivo
