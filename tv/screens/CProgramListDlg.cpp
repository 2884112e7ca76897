/*
 * Lists the services of the current mode ROWS_PER_PAGE to a page, beside a video window and the
 * present and following guide events of the selected service. m_nSel is a row of the current page,
 * -1 when nothing is selected. A tap on another row, or a page change, goes through SelectAndTune,
 * which redraws the changed rows, tunes the service and keeps the event boxes current through a
 * retry timer and a refresh timer. A double tap on a row opens the guide for it; a double tap in
 * the video window leaves. OnDestroy hands the selected service, or none, to the main dialog's
 * m_pPlayService.
 */
#include "tv/screens/CProgramListDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cTransportStream.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/ScreenRunner.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/NowNext.h"
#include "tv/screens/ProgramListResources.h"
#include "tv/screens/ScreenPictures.h"

#include <iterator>

namespace {

const TvText PROGRAM_LIST_TITLE { u"電視頻道列表", u"TV Program List" };
const TvText NOW { u"現在", u"Now" };
const TvText NEXT { u"後續", u"Next" };
const TvText COLUMN_HEAD { u"頻道名稱", u"Program Name" };

constexpr UINT TEXT_FORMAT = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;

// Where an event's time line and name go: the present event above, the following one below.
struct EventPlace {
    int timeY;
    int nameY;
};
constexpr EventPlace NOW_PLACE { 165, 191 };
constexpr EventPlace NEXT_PLACE { 216, 242 };
constexpr int EVENT_X = 281;
constexpr int TIME_WIDTH = 107;
constexpr int NAME_BOX_WIDTH = 101;
constexpr int NAME_TEXT_WIDTH = 76;
constexpr int EVENT_TEXT_HEIGHT = 15;

} // namespace

CProgramListDlg::CProgramListDlg(cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent)
    : CServicePageScreen(IDD, pInfo, pMainDlg, pParent)
{
}

void CProgramListDlg::DoDataExchange(CDataExchange* exchange)
{
    CServicePageScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PAGE_UP, m_PageUp);
    DDX_Control(exchange, IDC_PAGE_DOWN, m_PageDown);
    DDX_Control(exchange, IDC_EXIT, m_Exit);
    DDX_Control(exchange, IDC_TITLE, m_Title);
}

BOOL CProgramListDlg::OnInitDialog()
{
    CServicePageScreen::OnInitDialog();
    PlaceFullScreen();
    m_Title.SetBackground(IDB_TITLE_STRIP);
    m_Title.SetTextLayout(24, 4, 4, 0, 0);
    m_Title.SetText(PROGRAM_LIST_TITLE.Get());
    PlaceControl(IDC_TITLE, 8, 8, 384, 35);
    SetUpPageButtons(m_PageUp, m_PageDown, m_Exit);

    m_Background.LoadBitmap(IDB_SCREEN_BACKGROUND);
    m_Panel.LoadBitmap(IDB_LARGE_PANEL);
    m_ColumnHead.LoadBitmap(IDB_LIST_COLUMN_HEAD);
    m_WordBox.LoadBitmap(IDB_LIST_WORD_BOX);
    m_TimeBox.LoadBitmap(IDB_LIST_TIME_BOX);
    m_NameBox.LoadBitmap(IDB_LIST_NAME_BOX);

    // Without the global parameters the list shows TV services.
    m_nMode = g_pDtvParm() ? g_pDtvParm()->mode : CTelvixDlg::SERVICE_TV;
    int position = -1;
    {
        // Services are gathered only while a service is playing. Without one, m_Services stays
        // empty, the page count is 0 and every row reads as empty.
        cInformation::Lock lock(*m_pInfo);
        if (cService* current = m_pInfo->m_pCurService) {
            for (cService* service : m_pInfo->m_AvailableServices) {
                if (service->m_byType != m_nMode)
                    continue;
                if (service == current)
                    position = static_cast<int>(m_Services.size());
                m_Services.push_back(service);
            }
        }
    }
    int count = static_cast<int>(m_Services.size());
    // The count rounded up to whole pages: ROWS_PER_PAGE + 1 services make two pages, and none
    // make none.
    m_nPageCount = count / ROWS_PER_PAGE + (count % ROWS_PER_PAGE ? 1 : 0);
    // Without the current service among them: the first page, nothing selected.
    m_nPage = position / ROWS_PER_PAGE;
    // Integer division truncates toward zero, so position -1 gives page 0 and row -1, which
    // SelectedService reads as nothing selected.
    m_nSel = position % ROWS_PER_PAGE;
    m_nPrevSel = m_nSel;
    // -1 never equals a page, so the first DrawPage draws every row.
    m_nDrawnPage = -1;
    return TRUE;
}

// The fixed pictures and words are drawn on every paint, and the title's text is set again for the
// language in use. The renderer is told to show the picture in VIDEO_WINDOW, which is then filled
// with KEY_COLOUR.
void CProgramListDlg::OnPaint()
{
    CPaintDC paint(this);
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    util.DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_Panel);
    util.DrawBitmap(this, 11, 47, 0, 0, 0, 0, &m_ColumnHead);
    util.DrawBitmap(this, 221, 161, 0, 0, 0, 0, &m_WordBox);
    util.DrawBitmap(this, 221, 212, 0, 0, 0, 0, &m_WordBox);

    m_Title.SetText(PROGRAM_LIST_TITLE.Get());
    util.DrawTextWeight(this, 13, 47, 202, 33, COLUMN_HEAD.Get(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, WHITE, 0, 22, FW_BOLD);
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    util.DrawTextWeight(this, 221, 161, 50, 22, NOW.Get(), centred, WHITE, 0, 15, FW_BOLD);
    util.DrawTextWeight(this, 221, 212, 50, 22, NEXT.Get(), centred, WHITE, 0, 15, FW_BOLD);

    const RECT& video = VIDEO_WINDOW;
    m_pMainDlg->SetRendererRect(1, video.left, video.top, video.right - video.left, video.bottom - video.top);
    CClientDC dc(this);
    dc.FillSolidRect(&video, KEY_COLOUR);

    // Forgetting the drawn page makes DrawPage repaint every row over the fresh background, not
    // just the two changed ones.
    m_nDrawnPage = -1;
    DrawPage();
    if (m_nSel >= 0)
        DrawNowAndNext();
}

// On a new page every row is drawn. On the same page only the selected row and the one selected
// before are drawn, which moves the highlight without repainting the rest. Rows past the end of
// m_Services get the plain picture and no text. Both row pictures are loaded on each call and
// released with the local CBitmaps.
void CProgramListDlg::DrawPage()
{
    CBitmap plain;
    CBitmap selected;
    plain.LoadBitmap(IDB_LIST_ROW);
    selected.LoadBitmap(IDB_LIST_ROW_SELECTED);
    const bool whole = m_nDrawnPage != m_nPage;
    CAppUtil util;
    for (int row = 0; row < ROWS_PER_PAGE; ++row) {
        if (!whole && row != m_nSel && row != m_nPrevSel)
            continue;
        const RECT& place = ROW_RECTS[row];
        const bool isSelected = row == m_nSel;
        util.DrawBitmap(this, place.left, place.top, 0, 0, 0, 0, isSelected ? &selected : &plain);
        if (!RowHoldsService(row))
            continue;
        WCHAR caption[300] {};
        {
            cInformation::Lock lock(*m_pInfo);
            CTelvixDlg::FormatServiceCaption(*m_Services[static_cast<size_t>(m_nPage * ROWS_PER_PAGE + row)], caption, std::size(caption));
        }
        util.DrawText(this, place.left + 4, place.top + 8, 200, 32, caption, TEXT_FORMAT, isSelected ? BLACK : WHITE, 0, 20);
    }
    m_nDrawnPage = m_nPage;
}

// Paints the empty time and name boxes over both places, wiping any event text.
void CProgramListDlg::ClearNowAndNext()
{
    CAppUtil util;
    for (const EventPlace& place : { NOW_PLACE, NEXT_PLACE }) {
        util.DrawBitmap(this, EVENT_X, place.timeY, 0, 0, 0, 0, &m_TimeBox);
        util.DrawBitmap(this, EVENT_X, place.nameY, NAME_BOX_WIDTH, 20, 0, 0, &m_NameBox);
    }
}

// Events are chosen against the current UTC time under the lock and kept as copies, so the drawing
// below reads no shared data. Each start is turned into local time only for display, and a missing
// event leaves its box cleared.
void CProgramListDlg::DrawNowAndNext()
{
    cService* service = SelectedService();
    if (!service)
        return;
    SYSTEMTIME utcNow {};
    GetSystemTime(&utcNow);
    NowAndNext events;
    {
        cInformation::Lock lock(*m_pInfo);
        events = ChooseNowAndNext(service->m_Events, utcNow);
    }
    ClearNowAndNext();
    CAppUtil util;
    const std::pair<const std::optional<GuideEventCopy>*, EventPlace> shown[] = { { &events.now, NOW_PLACE }, { &events.next, NEXT_PLACE } };
    for (auto [event, place] : shown) {
        if (!*event)
            continue;
        SYSTEMTIME localStart {};
        m_pInfo->ConvertTimeUTCToLocal((*event)->start, localStart);
        CString times = FormatGuideTimes(localStart, (*event)->duration);
        util.EllipsizeText(this, TIME_WIDTH, times);
        util.DrawText(this, EVENT_X, place.timeY, TIME_WIDTH, 20, times, TEXT_FORMAT, WHITE, 0, EVENT_TEXT_HEIGHT);
        CString name = (*event)->name;
        util.EllipsizeText(this, NAME_TEXT_WIDTH, name);
        util.DrawText(this, EVENT_X, place.nameY, NAME_BOX_WIDTH, 20, name, TEXT_FORMAT, WHITE, 0, EVENT_TEXT_HEIGHT);
    }
}

// The refresh timer is stopped first and restarted only once a service is tuned, so nothing
// refreshes while no row is selected. A service with fewer than two guide events gets cleared
// boxes and the retry timer.
void CProgramListDlg::SelectAndTune()
{
    KillTimer(NOWNEXT_REFRESH_TIMER_ID);
    DrawPage();
    cService* service = SelectedService();
    if (!service)
        return;
    m_pInfo->ChannelSelect(service);
    if (EventCount(service) < 2) {
        // Its guide data have not come yet: the boxes show nothing of the service selected before.
        ClearNowAndNext();
        SetTimer(NOWNEXT_RETRY_TIMER_ID, NOWNEXT_RETRY_MS);
    } else {
        DrawNowAndNext();
    }
    SetTimer(NOWNEXT_REFRESH_TIMER_ID, NOWNEXT_REFRESH_MS);
}

// The retry timer runs until the selected service has at least two events, then kills itself and
// draws them. The refresh timer only redraws.
void CProgramListDlg::OnTimer(UINT_PTR id)
{
    if (id == NOWNEXT_RETRY_TIMER_ID) {
        cService* service = SelectedService();
        if (service && EventCount(service) > 1) {
            KillTimer(NOWNEXT_RETRY_TIMER_ID);
            DrawNowAndNext();
        }
        return;
    }
    if (id == NOWNEXT_REFRESH_TIMER_ID) {
        DrawNowAndNext();
        return;
    }
    CServicePageScreen::OnTimer(id);
}

BOOL CProgramListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PAGE_UP:
            OnPageUp();
            return TRUE;
        case IDC_PAGE_DOWN:
            OnPageDown();
            return TRUE;
        case IDC_EXIT:
            OnExit();
            return TRUE;
        default:
            break;
        }
    }
    return CServicePageScreen::OnCommand(wParam, lParam);
}

// m_Setting.Click() is called even when the page cannot move: on a single page, or on the first
// one.
void CProgramListDlg::OnPageUp()
{
    m_Setting.Click();
    if (m_nPageCount <= 1 || m_nPage == 0)
        return;
    ChangePage(m_nPage - 1);
}

void CProgramListDlg::OnPageDown()
{
    m_Setting.Click();
    if (m_nPageCount <= 1 || m_nPage >= m_nPageCount - 1)
        return;
    ChangePage(m_nPage + 1);
}

void CProgramListDlg::ChangePage(int page)
{
    m_nPage = page;
    m_nPrevSel = m_nSel;
    // The playing service keeps its row when it is on the new page; else the first row is chosen
    // (and tuned).
    int position = CurrentPosition();
    // With position ROWS_PER_PAGE + 2 and new page 1, the selection is row 2; on any other page,
    // or with position -1, it is row 0.
    m_nSel = position >= 0 && position / ROWS_PER_PAGE == m_nPage ? position % ROWS_PER_PAGE : 0;
    SelectAndTune();
}

void CProgramListDlg::OnExit()
{
    m_Setting.Click();
    Leave();
}

// The timers are stopped before OnOK ends the screen, so none fires into the closing dialog.
void CProgramListDlg::Leave()
{
    StopTimers();
    CServicePageScreen::OnOK();
}

void CProgramListDlg::StopTimers()
{
    KillTimer(NOWNEXT_RETRY_TIMER_ID);
    KillTimer(NOWNEXT_REFRESH_TIMER_ID);
}

void CProgramListDlg::OnLButtonUp(UINT, CPoint point)
{
    // Nothing reacts while no service is playing. m_Setting.Click() follows any hit on a row, but
    // only another row holding a service is selected and tuned.
    if (!HasCurrentService())
        return;
    int row = RowAt(point);
    if (row < 0)
        return;
    m_Setting.Click();
    // On the last page only the rows that hold a service count.
    if (!RowHoldsService(row) || row == m_nSel)
        return;
    m_nPrevSel = m_nSel;
    m_nSel = row;
    SelectAndTune();
}

void CProgramListDlg::OnLButtonDown(UINT, CPoint point)
{
    // The time the press was made, not when it is handled: a tune of the first tap's release may
    // have held the list up meanwhile.
    if (!m_DoubleTap.Press(static_cast<DWORD>(GetMessageTime())))
        return;
    // Only a press that m_DoubleTap.Press accepts gets here. On a row holding a service, the row
    // is selected and tuned if it was not already, then its guide opens. In the video window the
    // list is left, but only while a row is selected.
    if (!HasCurrentService())
        return;
    int row = RowAt(point);
    if (row >= 0) {
        if (!RowHoldsService(row))
            return;
        if (row != m_nSel) {
            m_nPrevSel = m_nSel;
            m_nSel = row;
            SelectAndTune();
        }
        OpenGuide(row);
        return;
    }
    if (HitInside(VIDEO_WINDOW, point)) {
        m_Setting.Click();
        if (m_nSel >= 0)
            Leave();
    }
}

// The guide gets the service's place in m_Services counting from 1: row 2 of page 1 is
// ROWS_PER_PAGE + 3. A PROGRAM_LIST_CLOSED answer is passed on as an APP_CLOSE posted to this
// screen; otherwise the whole page is redrawn.
void CProgramListDlg::OpenGuide(int row)
{
    ScreenRequest request;
    request.screen = TvScreen::Epg;
    request.parent = this;
    request.position = m_nPage * ROWS_PER_PAGE + row + 1;
    request.mode = m_nMode;
    INT_PTR result = m_pMainDlg->RunScreen(request);
    if (result == PROGRAM_LIST_CLOSED) {
        PostMessage(WM_KIVO_NOTIFY, APP_CLOSE, 0);
        return;
    }
    // The guide's own close (its detail's, or a close code it got) climbs on through the list.
    if (EndIfClosing(result))
        return;
    m_nDrawnPage = -1;
    Invalidate();
}

LRESULT CProgramListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_EXIT) {
        // Another program's request to close: the list answers it only while it is in front.
        if (wParam == DTV_REQUEST_WPARAM && ::GetActiveWindow() == m_hWnd)
            PostMessage(WM_CLOSE, MSG_EXIT, 0);
        return 0;
    }
    // A close ends the dialog with its wParam as the answer, so the close posted above ends it
    // with MSG_EXIT. The timers are stopped first.
    if (message == WM_CLOSE) {
        StopTimers();
        EndDialog(static_cast<int>(wParam));
        return 0;
    }
    return CServicePageScreen::WindowProc(message, wParam, lParam);
}

void CProgramListDlg::OnCloseRequest(WPARAM code, LPARAM argument)
{
    StopTimers();
    // Only APP_CLOSE with argument 1 ends the list with PROGRAM_LIST_CLOSED; any other request
    // ends it with MSG_EXIT.
    EndDialog(code == APP_CLOSE && argument == 1 ? static_cast<int>(PROGRAM_LIST_CLOSED) : static_cast<int>(MSG_EXIT));
}

void CProgramListDlg::OnDestroy()
{
    StopTimers();
    // Read before the base screen's OnDestroy runs; the service is null when no row holds a
    // selection.
    m_pMainDlg->m_pPlayService = SelectedService();
    CServicePageScreen::OnDestroy();
    m_Background.DeleteObject();
    m_Panel.DeleteObject();
    m_ColumnHead.DeleteObject();
    m_WordBox.DeleteObject();
    m_TimeBox.DeleteObject();
    m_NameBox.DeleteObject();
}

cService* CProgramListDlg::SelectedService() const
{
    if (m_nSel < 0)
        return nullptr;
    // The service sits at page × ROWS_PER_PAGE + row in m_Services; an index past the end answers
    // null.
    size_t index = static_cast<size_t>(m_nPage * ROWS_PER_PAGE + m_nSel);
    return index < m_Services.size() ? m_Services[index] : nullptr;
}

bool CProgramListDlg::RowHoldsService(int row) const
{
    // False for negative rows and, on the last page, for rows past the end of m_Services.
    return row >= 0 && static_cast<size_t>(m_nPage * ROWS_PER_PAGE + row) < m_Services.size();
}

int CProgramListDlg::RowAt(CPoint point)
{
    for (int row = 0; row < ROWS_PER_PAGE; ++row) {
        if (HitInside(ROW_RECTS[row], point))
            return row;
    }
    return -1;
}

bool CProgramListDlg::HasCurrentService()
{
    cInformation::Lock lock(*m_pInfo);
    return m_pInfo->m_pCurService != nullptr;
}

// The playing service's index in m_Services, or -1 when it is not among them; the current service
// is read under the lock.
int CProgramListDlg::CurrentPosition()
{
    cInformation::Lock lock(*m_pInfo);
    for (size_t i = 0; i < m_Services.size(); ++i) {
        if (m_Services[i] == m_pInfo->m_pCurService)
            return static_cast<int>(i);
    }
    return -1;
}

int CProgramListDlg::EventCount(cService* service)
{
    cInformation::Lock lock(*m_pInfo);
    return static_cast<int>(service->m_Events.size());
}
