#pragma once

#include "platform/include/platform.h"
#include "support/CSettingHolder.h"

// A text of the TV screens in both languages, Chinese (traditional) first. A screen picks the one
// of the language current when it paints, so a change of language shows on the next paint.
struct TvText {
    const WCHAR* chinese;
    const WCHAR* english;

    const WCHAR* Get() const;
};

// Captions the scan and the programme information share.
inline constexpr TvText PROGRAM_NUMBER_CAPTION { u"頻道序號", u"Prog No." };
inline constexpr TvText FREQUENCY_CAPTION { u"頻率(MHz)", u"Freq(MHz)" };

// A press within this many milliseconds of the last remembered press is a double tap.
class CDoubleTap {
public:
    static constexpr DWORD WINDOW_MS = 401;

    // Answers whether the press at `tick` is a double tap; any other press is remembered.
    bool Press(DWORD tick);

private:
    bool m_bPressed = false;
    DWORD m_dwLastPress = 0;
};

// What every TV screen shares: the key click, full-screen placement, the home screen's close codes
// 32 and 34 ending it with MSG_EXIT, the climb (an opener whose screen ended with MSG_EXIT ends with
// it at once), titles centred on their bars and the strict hit test of its areas.
class CTvScreen : public CDialog {
public:
    // Where the video shows through, and the colour a painted bitmap leaves out.
    static constexpr COLORREF KEY_COLOUR = RGB(16, 0, 16);
    static constexpr COLORREF TRANSPARENT_COLOUR = RGB(255, 102, 255);
    static constexpr COLORREF WHITE = RGB(255, 255, 255);
    static constexpr COLORREF BLACK = RGB(0, 0, 0);

    // The labels' texts are bold, this high and this far in from the label's corner.
    static constexpr int LABEL_TEXT_HEIGHT = 24;
    static constexpr int LABEL_TEXT_INSET = 4;

    // The buttons of the screens that page through a list (channel list, guide, detail).
    static constexpr UINT IDC_EXIT = 1024;
    static constexpr UINT IDC_PAGE_UP = 1029;
    static constexpr UINT IDC_PAGE_DOWN = 1030;

    CTvScreen(UINT templateId, CWnd* pParent);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether the point lies strictly inside the rectangle (its edges belong to no area).
    static bool HitInside(const RECT& area, CPoint point);

protected:
    // The home screen's codes 32 and 34: the screen ends with MSG_EXIT unless it answers otherwise.
    virtual void OnCloseRequest(WPARAM code, LPARAM argument);
    // After a screen opened from this one returned: MSG_EXIT ends this one too, at once, so the
    // request climbs to the main dialog. Answers whether it ended.
    bool EndIfClosing(INT_PTR childResult);
    // Top-most over the whole screen, shown.
    void PlaceFullScreen();
    // Places a child control by its id in pixels.
    void PlaceControl(UINT id, int x, int y, int width, int height);
    // The close button of a full screen, at the bottom right.
    void SetUpCloseButton(CBitmapButton& button, UINT id);
    // Page up and down at the top right and the close button under them, with their pictures.
    void SetUpPageButtons(CBitmapButton& pageUp, CBitmapButton& pageDown, CBitmapButton& exit);
    // The title centred on a bar `barWidth` wide from `barLeft`, measured in Arial 16.
    void DrawCentredTitle(const WCHAR* text, int barLeft, int barWidth, int y, int height, COLORREF colour = WHITE);
    // The width of the text in Arial of the given height and weight.
    int TextWidth(const WCHAR* text, int height, int weight = FW_NORMAL);

    CSettingHolder m_Setting;
};
