#pragma once

// What every window of the phone link shares: the skin folder, the path of a screen's skin file,
// and the placing of a screen from its skin's section "panel".

#include "platform/include/platform.h"

#include "libraries/skinkit/Skinkit.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The phone link's skin folder, ending in a backslash (the program's "skin\default\" folder).
// One per process; the application sets it at start.
void SetSkinFolder(std::u16string folder);
std::u16string GetSkinFolder();

// The skin file of a screen: the skin folder, then "<folder>\<file>".
std::u16string SkinFilePath(std::u16string_view folder, std::u16string_view file);

// The device's screen, which the call screens cover whole.
inline constexpr int SCREEN_WIDTH = 480;
inline constexpr int SCREEN_HEIGHT = 272;

// The window rectangle a skin gives when it names none.
inline constexpr RECT DEFAULT_SCREEN_RECT { 0, 0, 320, 240 };

// The skin's "Cursorpoint" of section "panel" ("x,y"); false when the skin gives none.
bool ReadSkinCursorPoint(LPCWSTR skinFile, POINT& point);

// A screen of the phone link: an empty dialog laid out from its skin file. Its layouts take the
// mouse before the default handling, and it never erases its background: every paint covers the
// whole window.
class CPhoneScreen : public CDialog {
public:
    using CDialog::CDialog;

    // The n-th button of that name (its first or second, any case, from 1) in the layouts that take
    // the mouse, in their order; null when there is none.
    CLayoutBtn* FindScreenButton(LPCWSTR name, int nth = 1);

protected:
    // The layouts that take the screen's mouse messages, in the order they get them.
    void TakeMouse(std::initializer_list<CLayout*> layouts) { m_mouseLayouts.assign(layouts); }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    // Draws through `draw` into an off-screen bitmap of the client size and puts it on the window
    // in one copy, so a repaint never shows half a screen.
    void PaintOffScreen(const std::function<void(CDC&)>& draw);

    // Reads each static's place, look and text from its section of the skin file.
    static void TakeStatics(LPCWSTR skinFile, std::initializer_list<std::pair<StaticInfo*, LPCWSTR>> statics);

    // A static a language change relabels: its skin section, whose "TextId" names its text, and
    // the layout drawn beneath it. A title is drawn with DrawStaticText2 over its whole layout.
    struct RelabelledStatic {
        StaticInfo& info;
        LPCWSTR section;
        CLayout& beneath;
        bool title = false;
    };
    // Gives each static whose "TextId" is above 0 its text in the new language and draws it at
    // once; a static without one keeps its text.
    void RelabelStatics(LPCWSTR skinFile, std::initializer_list<RelabelledStatic> statics);
    // Draws statics again at once, each over the part of `beneath` under it.
    void RedrawStatics(CLayout& beneath, std::initializer_list<const StaticInfo*> statics);

    // Where the skin puts the cursor while the screen is open (its optional "Cursorpoint").
    struct CursorPoint {
        POINT point {};
        bool given = false;
    };

    // Reads the skin's section "panel": moves the cursor to "Cursorpoint" ("x,y") when the skin
    // gives one, and the window to "rect".
    void PlaceFromSkin(LPCWSTR skinFile);
    // Puts the cursor back on the skin's point after a child screen closed; nothing when the skin
    // gave none.
    void RestoreCursor();

    CursorPoint m_cursorPoint;

    // The one dialog this screen runs modally now, if any; the main panel's messages reach it
    // through the screen.
    CWnd* m_pOpenChild = nullptr;
    void SendToChild(UINT message, WPARAM, LPARAM);
    void PostToChild(UINT message, WPARAM, LPARAM);
    // Runs a dialog modally as the open child; the cursor goes back to the skin's point afterwards.
    // A screen asked to close opens no further child (the answer is then IDCANCEL): its handler
    // may still be on its way out of the child that was open.
    INT_PTR RunChild(CDialog& child);
    // Set when the main panel asked the screen to close (WM_PHONE_CLOSE).
    bool m_bClosing = false;

private:
    std::vector<CLayout*> m_mouseLayouts;
};
