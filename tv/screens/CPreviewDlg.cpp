/*
 * Shows the mode's services as pages of cells and fills the cells, one after another, with a live
 * picture of each service. OnInitDialog collects the services, finds the current one's page and
 * cell, starts a lowest-priority thread, arms the player's capture and tunes the page's first
 * cell. OnCapture converts each frame to RGB565 and signals the thread, which copies it straight
 * into the frame buffer and posts ID_PREVIEW_NEXT so the window's thread tunes the next cell; a
 * timer moves on when no frame comes. The page mutex keeps copies, visits and page changes apart,
 * and Shutdown stops the thread and the capture before it frees what they share.
 */
#include "tv/screens/CPreviewDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cTransportStream.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/PreviewResources.h"
#include "tv/screens/ScreenPictures.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const TvText PREVIEW_TITLE { u"電視頻道預覽", u"TV Program Preview" };

// Named events: CreateEvent opens an existing event of the same name instead of making a new one.
// The names go in the order of m_hEvents.
constexpr const WCHAR* EVENT_NAMES[] = { u"pview_exit", u"pview_draw", u"pview_more", u"pview_up", u"pview_down" };
constexpr const WCHAR* PAGE_MUTEX_NAME = u"pview_page";

constexpr int CELL_CAPTION_X = 5;
constexpr int CELL_CAPTION_Y = 80;
constexpr int CELL_CAPTION_WIDTH = 113;
constexpr int CELL_CAPTION_HEIGHT = 25;
constexpr int CELL_CAPTION_TEXT_WIDTH = 70;
constexpr int CELL_CAPTION_FONT_HEIGHT = 20;

// Keeps a converted channel within 0 to 255 before it is cut to 5 or 6 bits.
int clamp_byte(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

CPreviewDlg::CPreviewDlg(cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent)
    : CServicePageScreen(IDD, pInfo, pMainDlg, pParent)
{
}

CPreviewDlg::~CPreviewDlg()
{
    // A screen whose window never came up still has nothing running; one that did was shut down
    // when its window went.
    Shutdown();
}

// Converts a planar I420 frame (the luma plane, then the quarter-size Cb and Cr planes) to RGB565
// with the BT.601 integer formulas scaled by 256.
void CPreviewDlg::ConvertPicture(const BYTE* i420, uint16_t* rgb565)
{
    const BYTE* luma = i420;
    const BYTE* cb = luma + PICTURE_WIDTH * PICTURE_HEIGHT;
    const BYTE* cr = cb + (PICTURE_WIDTH / 2) * (PICTURE_HEIGHT / 2);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            // Each 2 by 2 block of pixels shares one chroma sample: pixel (5, 3) reads index 1 *
            // (PICTURE_WIDTH / 2) + 2.
            const int chroma = (y / 2) * (PICTURE_WIDTH / 2) + x / 2;
            const int d = 298 * (luma[y * PICTURE_WIDTH + x] - 16);
            const int u = cb[chroma] - 128;
            const int v = cr[chroma] - 128;
            // Example: Y 235 with U and V at 128 gives d = 298 * 219 = 65262, so every channel is
            // (65262 + 128) >> 8 = 255, and the pixel is 0xFFFF.
            const int red = clamp_byte((d + 409 * v + 128) >> 8);
            const int green = clamp_byte((d - 100 * u - 208 * v + 128) >> 8);
            const int blue = clamp_byte((d + 516 * u + 128) >> 8);
            // The top 5 bits of red go in bits 11 to 15, 6 bits of green in bits 5 to 10, and 5
            // bits of blue in bits 0 to 4.
            rgb565[y * PICTURE_WIDTH + x] = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
        }
    }
}

void CPreviewDlg::DoDataExchange(CDataExchange* exchange)
{
    CServicePageScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PREVIEW_UP, m_PageUp);
    DDX_Control(exchange, IDC_PREVIEW_DOWN, m_PageDown);
    DDX_Control(exchange, IDC_PREVIEW_EXIT, m_Exit);
    DDX_Control(exchange, IDC_PREVIEW_TITLE, m_Title);
}

BOOL CPreviewDlg::OnInitDialog()
{
    CServicePageScreen::OnInitDialog();
    PlaceFullScreen();
    m_Title.SetBackground(IDB_TITLE_STRIP);
    m_Title.SetTextLayout(24, 4, 4, 0, 0);
    m_Title.SetText(PREVIEW_TITLE.Get());
    PlaceControl(IDC_PREVIEW_TITLE, 8, 8, 384, 35);
    m_PageUp.LoadBitmaps(IDB_SCROLL_UP_UP, IDB_SCROLL_UP_DOWN);
    PlaceControl(IDC_PREVIEW_UP, 420, 8, 52, 52);
    m_PageDown.LoadBitmaps(IDB_SCROLL_DOWN_UP, IDB_SCROLL_DOWN_DOWN);
    PlaceControl(IDC_PREVIEW_DOWN, 420, 76, 52, 52);
    SetUpCloseButton(m_Exit, IDC_PREVIEW_EXIT);

    m_Background.LoadBitmap(IDB_SCREEN_BACKGROUND);
    m_Panel.LoadBitmap(IDB_LARGE_PANEL);
    m_Frame.LoadBitmap(IDB_PREVIEW_FRAME);
    m_FrameSelected.LoadBitmap(IDB_PREVIEW_FRAME_SELECTED);
    m_Overlay.LoadBitmap(IDB_PREVIEW_OVERLAY);
    m_OverlaySelected.LoadBitmap(IDB_PREVIEW_OVERLAY_SELECTED);

    // The services of the mode, and where the library's current one stands among them: the same
    // tuner channel and service id (the first page and cell without one).
    m_nMode = g_pDtvParm() ? g_pDtvParm()->mode : CTelvixDlg::SERVICE_TV;
    // Index of the current service among the mode's services; only the first match counts, since
    // found stops later ones.
    int position = 0;
    {
        cInformation::Lock lock(*m_pInfo);
        const cService* current = m_pInfo->m_pCurService;
        bool found = false;
        for (cService* service : m_pInfo->m_AvailableServices) {
            if (service->m_byType != m_nMode)
                continue;
            if (current && !found && service->m_wServiceId == current->m_wServiceId && service->m_pTransportStream
                && current->m_pTransportStream && service->m_pTransportStream->m_dwChannel == current->m_pTransportStream->m_dwChannel) {
                position = static_cast<int>(m_Services.size());
                found = true;
            }
            m_Services.push_back(service);
        }
    }
    if (!m_Services.empty()) {
        const int total = static_cast<int>(m_Services.size());
        // Rounds up, so a partly filled last page is a page of its own; position CELLS + 2 lands
        // on page 1, cell 2.
        m_nPageCount = total / CELLS + (total % CELLS ? 1 : 0);
        m_nPage = position / CELLS;
        m_nSel = position % CELLS;
        m_nPrevSel = m_nSel;
        // Visits start at the page's first cell, whichever cell is selected.
        m_pVisit = m_pFirst = ServiceAt(m_nPage, 0);
        m_nCell = 0;
    }

    // Shared with the player's callback and the thread, so Shutdown frees them only once the
    // thread has ended.
    m_pCapture = new BYTE[PICTURE_BYTES]();
    m_pPicture = new uint16_t[PICTURE_BYTES / 2]();
    for (int i = 0; i < EV_COUNT; ++i)
        m_hEvents[i] = CreateEvent(nullptr, TRUE, FALSE, EVENT_NAMES[i]);
    m_hPageMutex = CreateMutex(nullptr, FALSE, PAGE_MUTEX_NAME);
    m_hTarget = m_hWnd;
    m_hThread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
    if (m_hThread)
        SetThreadPriority(m_hThread, THREAD_PRIORITY_LOWEST);

    CTsPlayer& player = m_pInfo->m_Player;
    player.ConnectFilterForPreview();
    player.Run();
    // The capture is armed and a service tuned only when the mode has a service.
    if (m_pFirst) {
        // The visit counts as running before the capture is armed, so a frame that comes at once
        // is taken. The first visit waits for its frame without a time limit.
        m_bCycleTimer = 1;
        player.SetPreview(m_pCapture, PICTURE_WIDTH, PICTURE_HEIGHT, OnCapture, this);
        m_pInfo->ChannelSelect(m_pFirst);
    }
    return TRUE;
}

// The thread and the renderer's callback.

DWORD CPreviewDlg::ThreadMain(LPVOID self)
{
    static_cast<CPreviewDlg*>(self)->RunThread();
    return 0;
}

void CPreviewDlg::RunThread()
{
    for (;;) {
        // Each round sleeps first, so the thread takes at most about ten rounds a second, and
        // signals that arrive meanwhile wait for the next wait.
        Sleep(100);
        // The lowest index signalled wins: the end before a copy before a new capture.
        DWORD signalled = WaitForMultipleObjects(EV_COUNT, m_hEvents, FALSE, INFINITE);
        // A failed wait, or any result past the last event, ends the thread.
        if (signalled >= WAIT_OBJECT_0 + EV_COUNT)
            return;
        const auto index = static_cast<EventIndex>(signalled - WAIT_OBJECT_0);
        // Reset before acting, so a signal that comes meanwhile is kept for the next round.
        ResetEvent(m_hEvents[index]);
        switch (index) {
        case EV_EXIT:
            return;
        case EV_DRAW:
            if (CopyPicture())
                ::PostMessage(m_hTarget, WM_COMMAND, ID_PREVIEW_NEXT, 0);
            break;
        default:
            // Every other event re-arms the player's capture into the same buffer.
            m_pInfo->m_Player.SetPreview(m_pCapture, PICTURE_WIDTH, PICTURE_HEIGHT, OnCapture, this);
            break;
        }
    }
}

// Called by the player with a frame captured into m_pCapture; it uses only the context and always
// returns 1. Clearing m_bCycleTimer first marks the running visit as served, so OnVisitTimer no
// longer moves on and the copy counts the frame as current.
int CPreviewDlg::OnCapture(DWORD, unsigned char*, void* context)
{
    auto* self = static_cast<CPreviewDlg*>(context);
    // A converted picture not copied yet is kept: the copy may be reading it.
    if (self->m_bFrameReady.load())
        return 1;
    self->m_bCycleTimer = 0;
    ConvertPicture(self->m_pCapture, self->m_pPicture);
    self->m_bFrameReady = 1;
    SetEvent(self->m_hEvents[EV_DRAW]);
    return 1;
}

// Runs on the thread under the page mutex, so a page change or a visit cannot move the cell while
// its picture is written. It returns whether the frame belongs to the running visit, copied or
// not. When nothing is copied, m_bFrameReady stays 1, and OnCapture drops later frames until
// StartVisit clears it.
bool CPreviewDlg::CopyPicture()
{
    Lock();
    // A visit started after this frame came (a page changed meanwhile) moves on by its own frame
    // or its timer: moving on for this one too would skip the cell it visits.
    const bool current = m_bCycleTimer == 0;
    // Paused by the home screen, the visits go on but nothing is copied.
    if (!m_bPaused && current && m_bFrameReady == 1 && m_nCell >= 0 && ServiceAt(m_nPage, m_nCell) == m_pVisit && m_pVisit) {
        // Straight into the display memory, unclipped: the window system knows nothing of it.
        auto* screen = static_cast<uint16_t*>(FixedVirtualAddress(FRAME_BUFFER_ADDRESS));
        const RECT& cell = CELL_RECTS[m_nCell];
        if (screen) {
            for (int row = 0; row < PICTURE_HEIGHT; ++row) {
                // Row address in the frame buffer: the cell's corner plus the picture's offset
                // inside it, with PICTURE_WIDTH pixels copied per row.
                uint16_t* target = screen + size_t(cell.top + PICTURE_Y + row) * FRAME_BUFFER_WIDTH + cell.left + PICTURE_X;
                std::memcpy(target, m_pPicture + row * PICTURE_WIDTH, PICTURE_WIDTH * sizeof(uint16_t));
            }
        }
        m_bFrameReady = 0;
    }
    Unlock();
    return current;
}

void CPreviewDlg::Lock()
{
    // Without a mutex, both Lock and Unlock do nothing.
    if (m_hPageMutex)
        WaitForSingleObject(m_hPageMutex, INFINITE);
}

void CPreviewDlg::Unlock()
{
    if (m_hPageMutex)
        ReleaseMutex(m_hPageMutex);
}

// Visits.

void CPreviewDlg::StopVisit()
{
    KillTimer(PREVIEW_TIMER_ID);
    // Clearing m_bCycleTimer lets the next StartVisit go ahead.
    m_bCycleTimer = 0;
}

void CPreviewDlg::StartVisit(EventIndex event)
{
    // A visit still waiting for its frame is left alone, so only one runs at a time.
    if (m_bCycleTimer == 1)
        return;
    KillTimer(PREVIEW_TIMER_ID);
    // A frame kept for the previous cell is dropped, so the next capture is converted.
    m_bFrameReady = 0;
    m_bCycleTimer = 1;
    // The timer moves the visits on if no frame comes within PREVIEW_TIMER_MS.
    SetTimer(PREVIEW_TIMER_ID, PREVIEW_TIMER_MS);
    // The thread arms the capture again.
    SetEvent(m_hEvents[event]);
}

// Returns 1 when the visits wrap to cell 0, either past the last cell or at the first cell without
// a service: on a last page of two services, cell 1 goes to 0 and returns 1.
int CPreviewDlg::NextCell()
{
    ++m_nCell;
    if (m_nCell < CELLS && ServiceAt(m_nPage, m_nCell))
        return 0;
    m_nCell = 0;
    return 1;
}

void CPreviewDlg::TuneVisit()
{
    m_pVisit = ServiceAt(m_nPage, m_nCell);
    // Tunes only a cell that holds a service.
    if (m_pVisit)
        m_pInfo->ChannelSelect(m_pVisit);
}

void CPreviewDlg::OnPreviewNext()
{
    // A command posted by the thread may arrive after Shutdown; it is then ignored.
    if (m_Services.empty() || m_bShutDown)
        return;
    Lock();
    // m_bWrapped records whether this step came round to cell 0, which OnLButtonUp needs before a
    // double tap leaves.
    m_bWrapped = NextCell();
    TuneVisit();
    StartVisit(EV_MORE);
    Unlock();
}

void CPreviewDlg::OnVisitTimer()
{
    if (m_bCycleTimer == 0) {
        // The frame came meanwhile: its copy moves the visits on.
        KillTimer(PREVIEW_TIMER_ID);
        return;
    }
    Lock();
    // StopVisit clears m_bCycleTimer, so the StartVisit below does not return early.
    StopVisit();
    m_bWrapped = NextCell();
    TuneVisit();
    StartVisit(EV_MORE);
    Unlock();
}

void CPreviewDlg::OnTimer(UINT_PTR id)
{
    if (id == PREVIEW_TIMER_ID) {
        OnVisitTimer();
        return;
    }
    CServicePageScreen::OnTimer(id);
}

// Pages.

void CPreviewDlg::OnPageUp()
{
    // The click comes even when there is no page to move to.
    m_Setting.Click();
    if (m_nPageCount <= 1 || m_nPage == 0)
        return;
    ChangePage(m_nPage - 1, EV_UP);
}

void CPreviewDlg::OnPageDown()
{
    m_Setting.Click();
    if (m_nPageCount < 2 || m_nPage >= m_nPageCount - 1)
        return;
    ChangePage(m_nPage + 1, EV_DOWN);
}

// Under the page mutex, the selection and the visits move together to the new page's first cell.
// In the thread, EV_UP and EV_DOWN only re-arm the capture.
void CPreviewDlg::ChangePage(int page, EventIndex event)
{
    Lock();
    StopVisit();
    m_nPage = page;
    m_nPrevSel = m_nSel;
    m_nSel = 0;
    DrawPage();
    m_nCell = 0;
    m_pVisit = m_pFirst = ServiceAt(m_nPage, 0);
    m_pInfo->ChannelSelect(m_pVisit);
    StartVisit(event);
    Unlock();
}

int CPreviewDlg::CellsOnPage(int page) const
{
    const int total = static_cast<int>(m_Services.size());
    // Only the last page may hold fewer: with 2 * CELLS + 3 services over three pages, page 2
    // holds 3.
    return page == m_nPageCount - 1 ? total - CELLS * page : CELLS;
}

cService* CPreviewDlg::ServiceAt(int page, int cell) const
{
    if (page < 0 || cell < 0 || cell >= CELLS)
        return nullptr;
    const size_t index = static_cast<size_t>(page * CELLS + cell);
    return index < m_Services.size() ? m_Services[index] : nullptr;
}

bool CPreviewDlg::CellHoldsService(int cell) const
{
    if (m_nPageCount == 0 || cell < 0 || cell >= CELLS)
        return false;
    const int remainder = static_cast<int>(m_Services.size()) % CELLS;
    // Every cell of an earlier page, or of a full last page, holds a service; on a partial last
    // page only the first remainder cells do.
    return m_nPage < m_nPageCount - 1 || remainder == 0 || cell < remainder;
}

BYTE CPreviewDlg::CellAt(CPoint point) const
{
    // With no pages, no cell can be hit.
    if (m_nPageCount == 0)
        return NO_CELL;
    for (int cell = 0; cell < CELLS; ++cell) {
        if (HitInside(CELL_RECTS[cell], point))
            return static_cast<BYTE>(cell);
    }
    return NO_CELL;
}

// Drawing.

void CPreviewDlg::OnPaint()
{
    CPaintDC paint(this);
    CAppUtil util;
    m_Title.SetText(PREVIEW_TITLE.Get());
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    util.DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_Panel);
    if (m_nPageCount > 0)
        DrawPage();
}

void CPreviewDlg::DrawPage()
{
    const int page = m_nPage;
    const int cells = CellsOnPage(page);
    // Zero-filled, and the count below leaves the last character untouched, so a truncated caption
    // still ends with 0.
    WCHAR captions[CELLS][300] {};
    {
        // Names are read under the information lock and drawn after it is released.
        cInformation::Lock lock(*m_pInfo);
        for (int cell = 0; cell < cells; ++cell) {
            const cService& service = *m_Services[static_cast<size_t>(page * CELLS + cell)];
            const DWORD channel = service.m_pTransportStream ? service.m_pTransportStream->m_dwChannel : 0;
            // Channel and index in two digits each, then the name: channel 5, index 3 and name
            // News give 0503News.
            _snwprintf(captions[cell], std::size(captions[cell]) - 1, u"%02d%02d%s", static_cast<int>(channel),
                static_cast<int>(service.m_wIndex), service.m_szName);
        }
    }
    CAppUtil util;
    auto caption = [&](int cell) {
        const RECT& place = CELL_RECTS[cell];
        CString text = captions[cell];
        util.EllipsizeText(this, CELL_CAPTION_TEXT_WIDTH, text);
        util.DrawText(this, place.left + CELL_CAPTION_X, place.top + CELL_CAPTION_Y, CELL_CAPTION_WIDTH, CELL_CAPTION_HEIGHT, text,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, WHITE, 0, CELL_CAPTION_FONT_HEIGHT);
    };
    if (page == m_nDrawnPage) {
        // The pictures inside the cells stay: only the overlays and captions are drawn again.
        for (int cell = 0; cell < cells; ++cell) {
            util.DrawBitmapTransparent(this, CELL_RECTS[cell].left, CELL_RECTS[cell].top, &m_Overlay, TRANSPARENT_COLOUR);
            caption(cell);
        }
        // The selected cell's overlay goes on last, with its caption drawn again over it.
        if (m_nSel >= 0 && m_nSel < cells) {
            util.DrawBitmapTransparent(this, CELL_RECTS[m_nSel].left, CELL_RECTS[m_nSel].top, &m_OverlaySelected, TRANSPARENT_COLOUR);
            caption(m_nSel);
        }
    } else {
        // On the last page the whole panel is drawn again first, because that page may hold fewer
        // cells than the page before.
        if (page == m_nPageCount - 1)
            util.DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_Panel);
        for (int cell = 0; cell < cells; ++cell) {
            util.DrawBitmap(this, CELL_RECTS[cell].left, CELL_RECTS[cell].top, 0, 0, 0, 0, cell == m_nSel ? &m_FrameSelected : &m_Frame);
            caption(cell);
        }
    }
    // A later call for the same page only touches overlays and captions, so the pictures copied
    // into the cells are kept.
    m_nDrawnPage = page;
}

// Commands and taps.

BOOL CPreviewDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so the thread's posted ID_PREVIEW_NEXT, whose high word is 0, passes this
    // test too.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PREVIEW_UP:
            OnPageUp();
            return TRUE;
        case IDC_PREVIEW_DOWN:
            OnPageDown();
            return TRUE;
        case IDC_PREVIEW_EXIT:
            m_Setting.Click();
            Leave(IDCANCEL);
            return TRUE;
        case ID_PREVIEW_NEXT:
            OnPreviewNext();
            return TRUE;
        default:
            break;
        }
    }
    return CServicePageScreen::OnCommand(wParam, lParam);
}

void CPreviewDlg::OnLButtonDown(UINT, CPoint point)
{
    const BYTE cell = CellAt(point);
    // The click comes only on a cell that holds a service.
    if (cell != NO_CELL && CellHoldsService(cell))
        m_Setting.Click();
}

void CPreviewDlg::OnLButtonUp(UINT, CPoint point)
{
    // Message times are DWORD ticks; the unsigned difference below stays right across their wrap.
    const DWORD now = static_cast<DWORD>(GetMessageTime());
    const BYTE cell = CellAt(point);
    const bool holds = cell != NO_CELL && CellHoldsService(cell);
    // A second release within DOUBLE_TAP_MS on a service cell selects that cell; Shutdown later
    // hands its service to the main dialog as the one to play.
    if (m_bReleased && now - m_dwLastRelease < DOUBLE_TAP_MS && holds) {
        m_nSel = cell;
        // Only right after the visits came round to the first cell again.
        if (m_bWrapped == 1) {
            m_Setting.Click();
            Leave(IDCANCEL);
            return;
        }
    }
    m_bReleased = true;
    m_dwLastRelease = now;
    // Taps beside every service cell leave the selection as it is.
    if (holds) {
        m_nPrevSel = m_nSel;
        m_nSel = cell;
        DrawPage();
    }
}

LRESULT CPreviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The visits resume when the home screen lets media run again; with no service, nothing is
    // started.
    if (message == WM_KIVO_NOTIFY && wParam == APP_MEDIA_RUN) {
        m_bPaused = 0;
        if (!m_Services.empty()) {
            Lock();
            StartVisit(EV_MORE);
            Unlock();
        }
        return 0;
    }
    if (message == WM_KIVO_NOTIFY && wParam == APP_MEDIA_PAUSE) {
        // The visits stop while paused, and a frame already converted is not copied, because
        // m_bPaused is set.
        m_bPaused = 1;
        StopVisit();
        return 0;
    }
    if (message == WM_CLOSE) {
        // Closing the window leaves the preview the same way the exit button does.
        Leave(IDCANCEL);
        return 0;
    }
    return CServicePageScreen::WindowProc(message, wParam, lParam);
}

void CPreviewDlg::OnCloseRequest(WPARAM, LPARAM)
{
    // The home screen's close request ends the preview with MSG_EXIT.
    Leave(MSG_EXIT);
}

void CPreviewDlg::Leave(INT_PTR result)
{
    KillTimer(PREVIEW_TIMER_ID);
    // The exit event is signalled before EndDialog, so the thread starts to end while the window
    // goes.
    if (m_hEvents[EV_EXIT])
        SetEvent(m_hEvents[EV_EXIT]);
    EndDialog(static_cast<int>(result));
}

// Closing.

void CPreviewDlg::OnDestroy()
{
    // Shutdown runs first, while m_hWnd is still set, so the timer is killed with the window.
    Shutdown();
    CServicePageScreen::OnDestroy();
    m_Background.DeleteObject();
    m_Panel.DeleteObject();
    m_Frame.DeleteObject();
    m_FrameSelected.DeleteObject();
    m_Overlay.DeleteObject();
    m_OverlaySelected.DeleteObject();
}

void CPreviewDlg::Shutdown()
{
    // Runs once, although both OnDestroy and the destructor call it.
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    // KillTimer needs the window, which a shutdown from the destructor alone may not have.
    if (m_hWnd)
        KillTimer(PREVIEW_TIMER_ID);
    m_bCycleTimer = 0;
    // The thread ends before anything it uses goes; it sleeps at most 100 ms between its waits.
    if (m_hThread) {
        SetEvent(m_hEvents[EV_EXIT]);
        m_bThreadEnded = WaitForSingleObject(m_hThread, THREAD_END_WAIT_MS) == WAIT_OBJECT_0;
        if (!m_bThreadEnded)
            NKDbgPrintfW(u"[DTV] preview thread did not end within %d ms\r\n", static_cast<int>(THREAD_END_WAIT_MS));
    }
    if (m_pMainDlg)
        m_pMainDlg->m_pPlayService = m_nSel >= 0 ? ServiceAt(m_nPage, m_nSel) : nullptr;
    // m_pCapture is set only once OnInitDialog has run, so the player is disarmed only then.
    if (m_pCapture) {
        // Disarmed: a callback running now is waited for, and none runs after this.
        CTsPlayer& player = m_pInfo->m_Player;
        player.SetPreview(nullptr, 0, 0, nullptr, nullptr);
        player.Stop();
        player.DisconnectFilterForPreview();
    }
    // A thread that did not end keeps what it uses: its events and buffers are left rather than
    // closed or freed under it.
    const bool threadGone = !m_hThread || m_bThreadEnded;
    if (threadGone) {
        for (HANDLE& event : m_hEvents) {
            if (event)
                CloseHandle(event);
        }
        if (m_hPageMutex)
            CloseHandle(m_hPageMutex);
        delete[] m_pCapture;
        delete[] m_pPicture;
    }
    if (m_hThread)
        CloseHandle(m_hThread);
    // Every handle and buffer member is cleared here.
    std::fill(std::begin(m_hEvents), std::end(m_hEvents), nullptr);
    m_hPageMutex = nullptr;
    m_hThread = nullptr;
    m_pCapture = nullptr;
    m_pPicture = nullptr;
}
