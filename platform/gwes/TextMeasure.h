#pragma once

#include "platform/gwes/DrawingCalls.h"

#include <string_view>

namespace kivo {

// Measures text for a control's layout with the window's context, in a font the control was given
// or else as the context comes (the system font). Without the drawing layer every character is a
// fixed cell of fallback_width by fallback_height pixels.
class TextMeasure {
public:
    static constexpr int fallback_width = 8;
    static constexpr int fallback_height = 16;

    explicit TextMeasure(HWND, HGDIOBJ font = nullptr);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    int width(std::u16string_view) const;
    // The height of the text broken into lines at its line ends and, by words, at the width, as a
    // static control shows it.
    int wrapped_height(std::u16string_view, int width) const;
    int line_height() const { return m_line_height; }

private:
    HWND m_hwnd;
    const DrawingCalls* m_calls = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous_font = nullptr;
    int m_line_height = fallback_height;
};

} // namespace kivo
