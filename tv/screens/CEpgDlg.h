#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"
#include "tv/screens/EpgDays.h"

#include <vector>

class cInformation;
class cService;

// The weekly programme guide of one service: seven day tabs from the day it opened, the events of
// the selected day five to a page, and on a double tap the event's detail. It works on copies of
// the day's events taken under the library's lock, since the parser thread replaces the library's
// own while the guide is open. Ends with IDOK (exit), 34 (the home screen's close with lParam 1)
// or MSG_EXIT.
class CEpgDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 267;
    static constexpr UINT IDC_CAPTION = 1031;

    static constexpr RECT TABS[EPG_DAYS] = { { 26, 12, 71, 38 }, { 77, 12, 122, 38 }, { 128, 12, 173, 38 },
        { 179, 12, 224, 38 }, { 230, 12, 275, 38 }, { 281, 12, 326, 38 }, { 332, 12, 377, 38 } };
    static constexpr RECT ROWS[EPG_ROWS_PER_PAGE] = { { 11, 81, 388, 117 }, { 11, 117, 388, 153 },
        { 11, 153, 388, 189 }, { 11, 189, 388, 225 }, { 11, 225, 388, 261 } };

    // The opener sets m_nServicePos and m_nMode before DoModal.
    CEpgDlg(cInformation* pInfo, CWnd* pParent);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimised) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;

    cInformation* m_pInfo = nullptr;
    int m_nMode = 1;
    // 1-based position of the service among the available services of m_nMode.
    int m_nServicePos = 0;
    // The service at that position when the day was last built (none when the position no longer
    // exists); only read under the library's lock.
    cService* m_pService = nullptr;
    // UTC when the guide opened: today and the tabs are fixed by it.
    SYSTEMTIME m_Opened {};
    int m_nDay = -1;
    int m_nPrevDay = -1;
    std::vector<EpgEvent> m_DayEvents;
    int m_nDayCount = 0;
    int m_nPage = 0;
    int m_nPageCount = 0;
    int m_nDrawnPage = -1;
    int m_nSel = -1;
    int m_nPrevSel = -1;

protected:
    void OnCloseRequest(WPARAM code, LPARAM argument) override;

private:
    // Selects day d: builds it and starts on its first page with row 0 selected.
    void SelectDay(int day);
    // Copies the events of the day m_nDay under the library's lock.
    void BuildDay();
    void DrawTabs();
    // The selected tab's picture behind a day name that ends at textRight.
    void DrawSelectedTab(const RECT& tab, int textRight);
    // Draws the page m_nPage: only the rows m_nPrevSel and m_nSel when that page is the one drawn
    // last, else all five.
    void DrawPage();
    void DrawRow(int row);
    // The playing service's caption, cut to fit the label.
    void UpdateCaption();
    // The row holding an event under the point, or -1.
    int EventRowAt(CPoint point) const;
    void OpenDetail();
    int LocalOffset();

    CBitmapButton m_PageUp;
    CBitmapButton m_PageDown;
    CBitmapButton m_Exit;
    CBitmapLabel m_Caption;
    // The label's text, which the label shows without copying.
    std::u16string m_strCaption;
    CBitmap m_Background;
    CBitmap m_TabStrip;
    CBitmap m_SelectedTab;
    CBitmap m_Row;
    CBitmap m_SelectedRow;
    CBitmap m_Panel;
    CDoubleTap m_DoubleTap;
};
