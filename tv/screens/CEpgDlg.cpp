/*
 * An electronic programme guide for one service, shown as day tabs over a page of event rows.
 * SelectDay rebuilds the chosen day's events through BuildDay, from the service found by type and
 * position under the information lock, and resets paging. DrawPage then redraws either every row
 * or, when the page is unchanged, only the rows whose selection changed; setting m_nDrawnPage to
 * -1 forces a full redraw. A release picks a tab or a row, a double tap on a row opens its details
 * modally, and the page buttons move one page at a time. An MSG_EXIT request closes the guide only
 * while it is the active window.
 */
#include "tv/screens/CEpgDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cService.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/CEventDetailDlg.h"
#include "tv/screens/EpgResources.h"
#include "tv/screens/ScreenPictures.h"

#include <algorithm>
#include <iterator>

namespace {

const TvText TODAY { u"本日", u"Today" };
// Sunday first, as SYSTEMTIME counts the days of the week.
const TvText DAY_NAMES[7] = { { u"日", u"Sun" }, { u"一", u"Mon" }, { u"二", u"Tue" }, { u"三", u"Wed" },
    { u"四", u"Thur" }, { u"五", u"Fri" }, { u"六", u"Sat" } };
const TvText NO_EPG { u"尚未收到資訊", u"No EPG yet" };

constexpr int TAB_TEXT_HEIGHT = 20;
// The selected tab's face reaches this far past the end of its day name.
constexpr int TAB_TEXT_END_MARGIN = 3;
constexpr int ROW_TEXT_HEIGHT = 22;
constexpr int ROW_TEXT_WIDTH = 211;
constexpr int SERVICE_CAPTION_WIDTH = 150;

} // namespace

// pInfo must not be null, because BuildDay, LocalOffset and UpdateCaption lock it without
// checking.
CEpgDlg::CEpgDlg(cInformation* pInfo, CWnd* pParent)
    : CTvScreen(IDD, pParent)
    , m_pInfo(pInfo)
{
}

void CEpgDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PAGE_UP, m_PageUp);
    DDX_Control(exchange, IDC_PAGE_DOWN, m_PageDown);
    DDX_Control(exchange, IDC_EXIT, m_Exit);
    DDX_Control(exchange, IDC_CAPTION, m_Caption);
}

BOOL CEpgDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    PlaceFullScreen();
    SetUpPageButtons(m_PageUp, m_PageDown, m_Exit);
    m_Caption.SetBackground(IDB_TITLE_STRIP);
    m_Caption.SetTextLayout(24, 4, 4, 376, 27);
    PlaceControl(IDC_CAPTION, 8, 42, 384, 35);
    UpdateCaption();

    m_Background.LoadBitmap(IDB_SCREEN_BACKGROUND);
    m_TabStrip.LoadBitmap(IDB_TITLE_STRIP);
    m_SelectedTab.LoadBitmap(IDB_EPG_TAB_SELECTED);
    m_Row.LoadBitmap(IDB_EPG_ROW);
    m_SelectedRow.LoadBitmap(IDB_EPG_ROW_SELECTED);
    m_Panel.LoadBitmap(IDB_OPTION_PANEL);

    // The day tabs and their dates are counted from this moment for as long as the guide stays
    // open.
    GetSystemTime(&m_Opened);
    SelectDay(0);
    return TRUE;
}

void CEpgDlg::SelectDay(int day)
{
    m_nPrevDay = m_nDay;
    m_nDay = day;
    BuildDay();
    m_nPageCount = EpgPageCount(m_nDayCount, EPG_ROWS_PER_PAGE);
    // -1 matches no page, so the next DrawPage redraws every row.
    m_nDrawnPage = -1;
    m_nPage = 0;
    m_nSel = 0;
    m_nPrevSel = -1;
}

void CEpgDlg::BuildDay()
{
    m_DayEvents.clear();
    {
        cInformation::Lock lock(*m_pInfo);
        m_pService = nullptr;
        int position = 0;
        for (cService* service : m_pInfo->m_AvailableServices) {
            if (service->m_byType != m_nMode)
                continue;
            // Positions among services of the current mode count from 1, so an m_nServicePos of 0
            // matches none and the day stays empty.
            if (++position == m_nServicePos) {
                m_pService = service;
                break;
            }
        }
        if (m_pService) {
            int offset = static_cast<int>(m_pInfo->m_nLocalOffset);
            // The day's events are built with the same local offset the date was derived from.
            m_DayEvents = BuildEpgDay(m_pService->m_Events, EpgDayDate(m_Opened, m_nDay, offset), offset);
        }
    }
    m_nDayCount = static_cast<int>(m_DayEvents.size());
}

int CEpgDlg::LocalOffset()
{
    cInformation::Lock lock(*m_pInfo);
    return static_cast<int>(m_pInfo->m_nLocalOffset);
}

// The caption is cut to 150 pixels with an ellipsis and kept in m_strCaption, because the label
// reads its text through that pointer at each paint. With no current service the caption is empty.
void CEpgDlg::UpdateCaption()
{
    WCHAR caption[300] {};
    {
        cInformation::Lock lock(*m_pInfo);
        if (m_pInfo->m_pCurService)
            CTelvixDlg::FormatServiceCaption(*m_pInfo->m_pCurService, caption, std::size(caption));
    }
    CString text(caption);
    CAppUtil().EllipsizeText(this, SERVICE_CAPTION_WIDTH, text);
    m_strCaption = static_cast<LPCWSTR>(text);
    m_Caption.SetText(m_strCaption.c_str());
    m_Caption.Invalidate(FALSE);
}

BOOL CEpgDlg::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole screen.
    return TRUE;
}

void CEpgDlg::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    util.DrawBitmapStretched(this, 9, 78, 382, 187, 0, 0, &m_Panel);
    DrawTabs();
    UpdateCaption();
    // The panel has just been painted over every row, so the page must be redrawn whole.
    m_nDrawnPage = -1;
    DrawPage();
}

void CEpgDlg::DrawTabs()
{
    CAppUtil util;
    util.DrawBitmap(this, 8, 8, 0, 0, 0, 0, &m_TabStrip);
    const int offset = LocalOffset();
    const bool english = g_nDtvLanguage() == 1;
    for (int i = 0; i < EPG_DAYS; ++i) {
        const RECT& tab = TABS[i];
        const WCHAR* text = TODAY.Get();
        if (i > 0)
            text = DAY_NAMES[EpgDayDate(m_Opened, i, offset).wDayOfWeek % 7].Get();
        const bool selected = i == m_nDay;
        // "Today" is wider than the day names and starts further left.
        int x = tab.left + 4 - (i == 0 && english ? 4 : 0);
        if (selected)
            DrawSelectedTab(tab, x + TextWidth(text, TAB_TEXT_HEIGHT));
        util.DrawText(this, x, tab.top + 4, 50, 25, text, 0, selected ? BLACK : WHITE, 0, TAB_TEXT_HEIGHT);
    }
}

// For example, take a tab from 0 to 60, a corner of 8 and a text needing its right edge at 80. A
// second copy goes at 20 so that its rounded end finishes at 80. Then middle columns from source
// column 8 are copied at 8 (44 wide) and at 52 (20 wide), covering up to 72.
void CEpgDlg::DrawSelectedTab(const RECT& tab, int textRight)
{
    CAppUtil util;
    util.DrawBitmapTransparent(this, tab.left, tab.top, &m_SelectedTab, TRANSPARENT_COLOUR);
    // A name longer than the picture (the English "Today") would end in black on the dark strip:
    // the picture is drawn longer then, its two rounded ends apart and its middle columns between.
    const int right = textRight + TAB_TEXT_END_MARGIN;
    if (right <= tab.right)
        return;
    util.DrawBitmapTransparent(this, tab.left + (right - tab.right), tab.top, &m_SelectedTab, TRANSPARENT_COLOUR);
    const int middle = static_cast<int>(tab.right - tab.left) - 2 * EPG_TAB_CORNER;
    const int height = static_cast<int>(tab.bottom - tab.top);
    for (int x = static_cast<int>(tab.left) + EPG_TAB_CORNER; x < right - EPG_TAB_CORNER; x += middle)
        util.DrawBitmap(this, x, tab.top, std::min(middle, right - EPG_TAB_CORNER - x), height, EPG_TAB_CORNER, 0, &m_SelectedTab);
}

void CEpgDlg::DrawPage()
{
    CAppUtil util;
    // An empty day shows the panel and the no-EPG line in the first row's place.
    if (m_nDayCount == 0) {
        util.DrawBitmapStretched(this, 9, 78, 382, 187, 0, 0, &m_Panel);
        const RECT& row = ROWS[0];
        util.DrawText(this, row.left + 4, row.top + 4, 378, 36, NO_EPG.Get(), 0, WHITE, 0, ROW_TEXT_HEIGHT);
        m_nDrawnPage = m_nPage;
        return;
    }
    // On the same page as last drawn, only the old and the new selected rows need repainting.
    const bool onlyChanged = m_nPage == m_nDrawnPage;
    for (int row = 0; row < EPG_ROWS_PER_PAGE; ++row) {
        if (onlyChanged && row != m_nPrevSel && row != m_nSel)
            continue;
        DrawRow(row);
    }
    m_nDrawnPage = m_nPage;
}

void CEpgDlg::DrawRow(int row)
{
    CAppUtil util;
    const RECT& place = ROWS[row];
    // On page 1, row 0 shows the event at index EPG_ROWS_PER_PAGE in the day's list.
    const int index = EPG_ROWS_PER_PAGE * m_nPage + row;
    // Rows past the day's end show the plain row picture with no text.
    if (index >= m_nDayCount) {
        util.DrawBitmap(this, place.left, place.top, 0, 0, 0, 0, &m_Row);
        return;
    }
    const bool selected = row == m_nSel;
    util.DrawBitmap(this, place.left, place.top, 0, 0, 0, 0, selected ? &m_SelectedRow : &m_Row);
    CString text(EpgRowText(m_DayEvents[static_cast<size_t>(index)]).c_str());
    util.EllipsizeText(this, ROW_TEXT_WIDTH, text);
    util.DrawText(this, place.left + 4, place.top + 4, 378, 36, text, 0, selected ? BLACK : WHITE, 0, ROW_TEXT_HEIGHT);
}

int CEpgDlg::EventRowAt(CPoint point) const
{
    // Only the first rows that EpgItemsOnPage counts for this page are hit-tested; a press
    // anywhere else gives -1.
    const int rows = EpgItemsOnPage(m_nDayCount, EPG_ROWS_PER_PAGE, m_nPage);
    for (int row = 0; row < rows; ++row) {
        if (HitInside(ROWS[row], point))
            return row;
    }
    return -1;
}

void CEpgDlg::OnLButtonUp(UINT, CPoint point)
{
    // The tab check comes first, so a release on another tab switches the day and never selects a
    // row.
    for (int i = 0; i < EPG_DAYS; ++i) {
        if (i != m_nDay && HitInside(TABS[i], point)) {
            m_Setting.Click();
            SelectDay(i);
            DrawTabs();
            DrawPage();
            return;
        }
    }
    int row = EventRowAt(point);
    // A release on the selected row or outside the rows does nothing, not even the click.
    if (row < 0 || row == m_nSel)
        return;
    m_Setting.Click();
    m_nPrevSel = m_nSel;
    m_nSel = row;
    DrawPage();
}

void CEpgDlg::OnLButtonDown(UINT, CPoint point)
{
    // The time the press was made, not when it is handled: the first tap's redraw may have held
    // the guide up meanwhile.
    if (!m_DoubleTap.Press(static_cast<DWORD>(GetMessageTime())))
        return;
    // A double tap counts only on a row that holds an event, and it opens the event at m_nSel.
    if (EventRowAt(point) < 0)
        return;
    m_Setting.Click();
    OpenDetail();
}

void CEpgDlg::OpenDetail()
{
    // The detail gets the event's 1-based place in the whole day: page 0, row 2 gives 3.
    CEventDetailDlg detail(EPG_ROWS_PER_PAGE * m_nPage + m_nSel + 1, m_DayEvents, m_pInfo, this);
    if (EndIfClosing(detail.DoModal()))
        return;
    // The modal detail covered the guide, so the whole page is redrawn.
    m_nDrawnPage = -1;
    DrawPage();
}

BOOL CEpgDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CTvScreen::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_PAGE_UP:
        m_Setting.Click();
        // Page up lands on the last row of the previous page and page down on the first row of the
        // next. The changed page number alone makes DrawPage redraw every row, and the click
        // sounds even when there is no page to move to.
        if (m_nPageCount > 1 && m_nPage > 0) {
            --m_nPage;
            m_nSel = EPG_ROWS_PER_PAGE - 1;
            DrawPage();
        }
        return TRUE;
    case IDC_PAGE_DOWN:
        m_Setting.Click();
        if (m_nPageCount > 1 && m_nPage < m_nPageCount - 1) {
            ++m_nPage;
            m_nSel = 0;
            DrawPage();
        }
        return TRUE;
    case IDC_EXIT:
        m_Setting.Click();
        OnOK();
        return TRUE;
    default:
        return CTvScreen::OnCommand(wParam, lParam);
    }
}

void CEpgDlg::OnActivate(UINT state, CWnd* other, BOOL minimised)
{
    // Another window may have covered the rows, so the next DrawPage redraws them all.
    if (state == WA_INACTIVE)
        m_nDrawnPage = -1;
    CTvScreen::OnActivate(state, other, minimised);
}

void CEpgDlg::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_DayEvents.clear();
    m_nDayCount = 0;
    for (CBitmap* bitmap : { &m_Background, &m_TabStrip, &m_SelectedTab, &m_Row, &m_SelectedRow, &m_Panel })
        bitmap->DeleteObject();
}

LRESULT CEpgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_EXIT && wParam == DTV_REQUEST_WPARAM) {
        // Only the active guide closes; the posted WM_CLOSE carries MSG_EXIT, which the next
        // branch turns into the modal result.
        if (::GetActiveWindow() == m_hWnd)
            PostMessage(WM_CLOSE, MSG_EXIT, 0);
        return 0;
    }
    if (message == WM_CLOSE) {
        // WM_CLOSE ends the modal loop with its wParam as DoModal's result.
        EndDialog(static_cast<int>(wParam));
        return 0;
    }
    return CTvScreen::WindowProc(message, wParam, lParam);
}

void CEpgDlg::OnCloseRequest(WPARAM code, LPARAM argument)
{
    // Only APP_CLOSE with argument 1 ends with APP_CLOSE; any other request ends with MSG_EXIT.
    EndDialog(code == APP_CLOSE && argument == 1 ? APP_CLOSE : MSG_EXIT);
}
