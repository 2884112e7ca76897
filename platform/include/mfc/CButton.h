/*
 * Turns each call into a BM_ message sent to the button window, so the state lives in the control
 * itself. WM_DRAWITEM reaches the button through OnChildNotify and goes to DrawItem, which
 * owner-drawn subclasses override.
 */
#pragma once

#include "platform/include/mfc/CWnd.h"

class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
    }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    // The button's own style is kept in the low 16 bits of the window style.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    HBITMAP SetBitmap(HBITMAP bitmap) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))); }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }

    // An owner-drawn button draws itself here, in the context and state its parent was given.
    virtual void DrawItem(LPDRAWITEMSTRUCT) { }
    BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override
    {
        // Only WM_DRAWITEM is taken here; every other notification goes on to CWnd.
        if (message != WM_DRAWITEM)
            return CWnd::OnChildNotify(message, wparam, lparam, result);
        // The LPARAM carries the drawing description, and TRUE marks the message as handled.
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
        return TRUE;
    }
};
