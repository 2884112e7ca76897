#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CServicePageScreen.h"

// The programme list: the services of the current mode five to a page over the playing picture,
// which shows in a small window beside the list with the present and the following event of the
// selected service under it. Choosing a row tunes its service at once; a double tap on a row opens
// the service's guide; a double tap on the picture, or the exit button, hands the selected service
// to the main dialog, which plays it full screen.
//
// DoModal answers IDOK when the user leaves, 34 when notify code 34 comes with lParam 1, and
// MSG_EXIT when the program is to close (the guide's close climbs through the list). Closing, the
// list puts the selected row's service (or none) into the main dialog's m_pPlayService.
class CProgramListDlg : public CServicePageScreen {
public:
    static constexpr UINT IDD = 227;

    static constexpr UINT IDC_TITLE = 1031;
    static constexpr UINT IDC_UNUSED = 1036;

    // Retries a service without guide data until it has some; refreshes now and next as time
    // moves on.
    static constexpr UINT_PTR NOWNEXT_RETRY_TIMER_ID = 3073;
    static constexpr UINT_PTR NOWNEXT_REFRESH_TIMER_ID = 3074;
    static constexpr UINT NOWNEXT_RETRY_MS = 5000;
    static constexpr UINT NOWNEXT_REFRESH_MS = 60000;

    // The list's answer when the home screen closes it with lParam 1: the main dialog then closes.
    static constexpr INT_PTR PROGRAM_LIST_CLOSED = 34;

    static constexpr int ROWS_PER_PAGE = 5;
    static constexpr RECT ROW_RECTS[ROWS_PER_PAGE] = {
        { 11, 81, 215, 117 },
        { 11, 117, 215, 153 },
        { 11, 153, 215, 189 },
        { 11, 189, 215, 225 },
        { 11, 225, 215, 261 },
    };
    // Where the playing picture shows while the list is open.
    static constexpr RECT VIDEO_WINDOW = { 221, 54, 382, 146 };

    CProgramListDlg(cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The page's places are its rows (0 to 4).

protected:
    void OnCloseRequest(WPARAM code, LPARAM argument) override;

private:
    void OnPageUp();
    void OnPageDown();
    void OnExit();
    // Stops both timers and leaves with IDOK, handing back the selected service.
    void Leave();
    void ChangePage(int page);
    // Draws the page, tunes the selected row's service and shows its now and next, or retries
    // until its guide data come.
    void SelectAndTune();
    void DrawPage();
    // Clears the now and next boxes and writes the selected service's present and following
    // events into them.
    void DrawNowAndNext();
    void ClearNowAndNext();
    void OpenGuide(int row);
    void StopTimers();

    cService* SelectedService() const;
    bool RowHoldsService(int row) const;
    // The row under the point, strictly inside, or -1.
    static int RowAt(CPoint point);
    bool HasCurrentService();
    // The current service's position in m_Services, or -1.
    int CurrentPosition();
    int EventCount(cService* service);

    CBitmap m_ColumnHead;
    CBitmap m_WordBox;
    CBitmap m_TimeBox;
    CBitmap m_NameBox;
    CDoubleTap m_DoubleTap;
};
