#pragma once

#include "platform/include/platform.h"

// What the support library's painters share to copy from a bitmap.
namespace support_painting {

inline bool has_picture(const CBitmap* bitmap)
{
    return bitmap && bitmap->m_hObject;
}

inline SIZE size_of(const CBitmap& bitmap)
{
    BITMAP info {};
    bitmap.GetBitmap(&info);
    return { info.bmWidth, info.bmHeight };
}

// The window's context for one painting call, released when it goes.
class WindowDC {
public:
    explicit WindowDC(CWnd* window)
        : m_window(window)
        , m_dc(window ? window->GetDC() : nullptr)
    {
    }
    ~WindowDC()
    {
        if (m_dc)
            m_window->ReleaseDC(m_dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    CDC* get() const { return m_dc; }
    explicit operator bool() const { return m_dc && m_dc->m_hDC; }

private:
    CWnd* m_window;
    CDC* m_dc;
};

// A memory context compatible with the target's, holding one bitmap at a time while it lives;
// what it held first is put back when it goes.
class BitmapSource {
public:
    explicit BitmapSource(CDC* target) { m_memory.CreateCompatibleDC(target); }
    BitmapSource(CDC* target, CBitmap* bitmap)
        : BitmapSource(target)
    {
        select(bitmap);
    }
    ~BitmapSource()
    {
        if (m_old)
            m_memory.SelectObject(m_old);
    }
    BitmapSource(const BitmapSource&) = delete;
    BitmapSource& operator=(const BitmapSource&) = delete;

    // Holds `bitmap` instead of the one before: a painter copying several pictures in turn needs
    // one context, not one each.
    void select(CBitmap* bitmap)
    {
        CBitmap* previous = m_memory.SelectObject(bitmap);
        if (!m_old)
            m_old = previous;
    }
    CDC* get() { return &m_memory; }

private:
    CDC m_memory;
    CBitmap* m_old = nullptr;
};

// Copies the whole of a picture to the target with its top left at x, y; nothing without one.
inline void draw_picture(CDC& target, CBitmap& picture, int x, int y)
{
    if (!has_picture(&picture))
        return;
    SIZE size = size_of(picture);
    BitmapSource source(&target, &picture);
    target.BitBlt(x, y, size.cx, size.cy, source.get(), 0, 0, SRCCOPY);
}

} // namespace support_painting
