#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CTvScreen.h"

// What brightness and time zone share: a small prompt over the playing picture (the panel, its
// title bar and the screen's title) with one value between a decrease and an increase arrow, and
// the OK button at the bottom right. Each arrow clicks, steps the value and draws the value box
// again at once. DoModal answers IDOK, or MSG_EXIT when the program is to close; the opener reads
// m_nValue whatever the answer.
class CValueSetupScreen : public CTvScreen {
public:
    static constexpr UINT IDC_DECREASE = 1050;
    static constexpr UINT IDC_INCREASE = 1036;
    // The value box, with the arrows over its two ends.
    static constexpr RECT VALUE_BOX { 138, 132, 342, 162 };
    static constexpr RECT DECREASE_RECT { 138, 132, 178, 162 };
    static constexpr RECT INCREASE_RECT { 302, 132, 342, 162 };

    CValueSetupScreen(UINT templateId, TvText title, int value, CWnd* pParent);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    int m_nValue;

protected:
    // Moves the value one step down (-1) or up (+1) and applies what the screen applies at once.
    virtual void Step(int direction) = 0;
    // What shows in the value box over its picture.
    virtual void DrawValue() = 0;

private:
    void DrawValueBox();

    TvText m_Title;
    CBitmapButton m_btnOk;
    CBitmapButton m_btnDecrease;
    CBitmapButton m_btnIncrease;
    CBitmap m_bmpPanel;
    CBitmap m_bmpTitleBar;
    CBitmap m_bmpValueBox;
};
