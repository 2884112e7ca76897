/*
 * Plays the platform's own shell. explorer_main shows a full-screen desktop window filled with one
 * colour and a task bar strip along the bottom, both in one process, then pumps messages until the
 * desktop is destroyed.
 */
#include "programs/shell/Explorer.h"

#include "platform/include/platform.h"
#include "platform/kernel/Device.h"

namespace kivo {

namespace {

constexpr const char16_t* desktop_class = u"DesktopExplorerWnd";
constexpr const char16_t* task_bar_class = u"HHTaskBar";
constexpr COLORREF desktop_colour = RGB(0, 78, 152);
constexpr COLORREF task_bar_colour = RGB(192, 192, 192);
constexpr int task_bar_height = 26;

void fill_client(HWND window, COLORREF colour)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT all {};
    // The whole client area is filled, not only the dirty rectangle, so any repaint draws the full
    // colour.
    GetClientRect(window, &all);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

// The task bar along the bottom edge, which full-screen programs hide while they run.
LRESULT CALLBACK task_bar_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        fill_client(window, task_bar_colour);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

LRESULT CALLBACK desktop_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        fill_client(window, desktop_colour);
        return 0;
    // Only the desktop ends the loop, because the task bar has no WM_DESTROY handling of its own.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

int explorer_main(std::u16string_view)
{
    WNDCLASS window_class {};
    window_class.lpfnWndProc = desktop_window;
    window_class.lpszClassName = desktop_class;
    RegisterClass(&window_class);
    // The title is copied into a string so CreateWindowEx gets a terminated title; a string_view
    // need not end in one.
    std::u16string title(explorer_window_title);
    HWND window = CreateWindowEx(0, desktop_class, title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    WNDCLASS bar_class {};
    bar_class.lpfnWndProc = task_bar_window;
    bar_class.lpszClassName = task_bar_class;
    RegisterClass(&bar_class);
    // The bar's top is 272 - 26 = 246, so it covers the last 26 rows of the 480x272 screen.
    CreateWindowEx(0, task_bar_class, u"", WS_POPUP | WS_VISIBLE, 0, 272 - task_bar_height, 480, task_bar_height, nullptr, nullptr, nullptr, nullptr);
    OutputDebugString(u"explorer: desktop shown\r\n");
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0))
        DispatchMessage(&message);
    return 0;
}

} // namespace

void register_explorer(Device& device)
{
    device.programs().add(explorer_image_path, explorer_main);
}

} // namespace kivo
