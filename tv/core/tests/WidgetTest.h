#pragma once

#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/kernel/Process.h"
#include "tv/core/TelvixPictures.h"

#include <string>
#include <vector>

namespace kivo::test {

// The screen kit with the program's pictures and a full-screen dialog to place the widgets on.
class WidgetTest : public ScreenTest {
protected:
    static constexpr COLORREF screen_colour = RGB(16, 0, 16);

    WidgetTest()
    {
        AddTelvixPictures(AfxGetResourceHandle());
        dialog.CreateEx(0, nullptr, u"Telvix", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
        fill_screen(screen_colour);
        drain();
    }
    ~WidgetTest() override { dialog.DestroyWindow(); }

    // A child control of the dialog, of a window class, for a widget to subclass.
    void add_control(LPCWSTR window_class, UINT id, RECT rect, DWORD style = 0)
    {
        CreateWindowEx(0, window_class, u"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top, dialog.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }

    // Paints a window now, whole.
    static void repaint(CWnd& window)
    {
        window.Invalidate(FALSE);
        window.UpdateWindow();
        drain();
    }

    std::vector<DrawLog::Entry> texts() const
    {
        std::vector<DrawLog::Entry> found;
        for (auto& entry : gdi.draw_log().entries()) {
            if (!entry.text.empty())
                found.push_back(entry);
        }
        return found;
    }

    std::vector<uint16_t> pixels_of(const RECT& rect) const
    {
        std::vector<uint16_t> found;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x)
                found.push_back(pixel(x, y));
        }
        return found;
    }

    // The drawing objects the test's process holds.
    size_t objects_held() const { return device->handles().count_of(Process::current()); }

    CWnd dialog;
};

} // namespace kivo::test
