#include "media/photo/CSshowDlg.h"

#include "media/photo/CSlideEffect.h"
#include "media/photo/CThumbList.h"
#include "media/photo/GlimmoClose.h"
#include "media/photo/LastTap.h"
#include "media/photo/ViewResources.h"
#include "support/DAPI.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr DWORD frame_buffer_address = 0xA0000000;

} // namespace

CSshowDlg::CSshowDlg(Cplayerc* player, CThumbList* list, int start, int first, int last, CWnd* parent)
    : CDialog(IDD_SLIDE_SHOW, parent)
    , m_nCurIndex(start)
    , m_nFirst(first)
    , m_nLast(last)
    , m_pPlayer(player)
    , m_pList(list)
{
}

BOOL CSshowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_rcBox = m_rcScreen = CRect(0, 0, 480, 272);
    m_pImage = std::make_unique<CPhotoImage>();
    // Started on a folder, the show begins at the first picture.
    m_nCurIndex = std::max(m_nCurIndex, m_nFirst);
    m_bClearFirst = TRUE;
    m_bRestart = FALSE;
    m_nEffect = first_effect;
    ReadInfo(m_nCurIndex);
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    LoadPicture();
    SetCursor(previous);
    StartThread();
    return TRUE;
}

bool CSshowDlg::ReadInfo(int index)
{
    _tag_PHOTO_INFO info {};
    int result = m_pPlayer->GetPhotoInfo(&info, m_pList->GetName(index));
    // A bitmap stored top down has a negative height; the picture is no taller for it.
    m_nLoadWidth = info.width;
    m_nLoadHeight = std::abs(info.height);
    return result != -1;
}

void CSshowDlg::LoadPicture()
{
    m_pImage->Close();
    if (m_nLoadWidth != 0 && m_nLoadHeight != 0 && m_pImage->Open(m_pList->GetName(m_nCurIndex), m_nLoadWidth, m_nLoadHeight) != 0) {
        m_pImage->Decode(0);
        Sleep(50);
    }
}

void CSshowDlg::ChooseNext()
{
    // Once round the folder and one more: a folder where nothing reads keeps trying.
    for (int tries = 0; tries < m_nLast - m_nFirst + 2; ++tries) {
        m_nCurIndex = m_nCurIndex >= m_nLast ? m_nFirst : m_nCurIndex + 1;
        if (ReadInfo(m_nCurIndex))
            break;
    }
}

void CSshowDlg::StartThread()
{
    m_bQuit = FALSE;
    *g_bStopEffect = FALSE;
    m_EvNext = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_EvEffect = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_EvRepaint = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, SlideShowThreadProc, this, 0, nullptr);
}

void CSshowDlg::StopThread()
{
    if (!m_hThread)
        return;
    *g_bStopEffect = TRUE;
    m_bQuit = TRUE;
    SetEvent(m_EvRepaint);
    while (WaitForSingleObject(m_hThread, 200) == WAIT_TIMEOUT) {
        OutputDebugString(u" WAIT_TIMEOUT...\r\n");
        SetEvent(m_EvRepaint);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    // The thread is gone: nothing signals these any more.
    for (HANDLE* event : { &m_EvNext, &m_EvEffect, &m_EvRepaint }) {
        CloseHandle(*event);
        *event = nullptr;
    }
}

DWORD WINAPI CSshowDlg::SlideShowThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CSshowDlg*>(parameter);
    const HANDLE events[] = { self->m_EvNext, self->m_EvEffect, self->m_EvRepaint };
    while (!self->m_bQuit) {
        OutputDebugString(u"WaitForMultipleObjects\r\n ");
        DWORD woken = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        NKDbgPrintfW(u" dwResult = %d", int(woken));
        // Woken to end (a pause or the end of the show): a repaint now would start the show
        // again at once.
        if (self->m_bQuit || woken == WAIT_FAILED)
            break;
        if (woken == WAIT_OBJECT_0) {
            self->ChooseNext();
            self->LoadPicture();
            ResetEvent(self->m_EvNext);
        } else if (woken == WAIT_OBJECT_0 + 1) {
            CSlideEffect(self->m_nEffect, self->Screen()).Run();
            self->m_nEffect = (self->m_nEffect + 1) % CSlideEffect::effect_count;
            // An effect stopped for a pause or the end leaves the screen as it is.
            if (!g_bStopEffect->load())
                ::InvalidateRect(self->m_hWnd, nullptr, TRUE);
            ResetEvent(self->m_EvEffect);
        } else {
            ::InvalidateRect(self->m_hWnd, nullptr, TRUE);
        }
    }
    return 0;
}

BYTE* CSshowDlg::Screen()
{
    return static_cast<BYTE*>(FixedVirtualAddress(frame_buffer_address));
}

void CSshowDlg::ClearScreen()
{
    // The screen's page only.
    RECT rows { 0, 0, 480, 271 };
    DAPI_FillRect(&rows, 0, 0, 0);
}

CRect CSshowDlg::FittedRect()
{
    int w = m_pImage->GetWidth();
    int h = m_pImage->GetHeight();
    if (w <= 0 || h <= 0)
        return CRect(0, 0, 0, 0);
    const int box_width = m_rcBox.Width();
    const int box_height = m_rcBox.Height();
    float scale = box_width * 100 / w < box_height * 100 / h ? float(box_width * 100) / float(w) : float(box_height * 100) / float(h);
    int width = int(float(w) * scale) / 100;
    int height = int(float(h) * scale) / 100;
    int left = m_rcScreen.left + (m_rcScreen.Width() - width) / 2;
    int top = m_rcScreen.top + (m_rcScreen.Height() - height) / 2;
    return CRect(left, top, left + width, top + height);
}

void CSshowDlg::OnPaint()
{
    CPaintDC paint(this);
    if (m_bClearFirst) {
        ClearScreen();
        m_bClearFirst = FALSE;
    }
    if (m_bRestart) {
        ClearScreen();
        m_bRestart = FALSE;
        StartThread();
    }
    if (m_pImage->IsReady()) {
        CRect rect = FittedRect();
        ClearScreen();
        m_pImage->Draw(paint.GetSafeHdc(), rect, 100);
        // The next picture loads into the same picture while this one stays on the screen.
        SetEvent(m_EvNext);
        SetTimer(next_timer, show_ms);
    } else {
        // Nothing to show: on to the next picture at once.
        SetEvent(m_EvNext);
        SetEvent(m_EvRepaint);
    }
}

void CSshowDlg::OnTimer(UINT_PTR id)
{
    if (id == next_timer) {
        KillTimer(next_timer);
        SetEvent(m_EvEffect);
    }
    CDialog::OnTimer(id);
}

void CSshowDlg::OnLButtonDown(UINT flags, CPoint point)
{
    DWORD now = tap_time();
    bool double_tap = is_double_tap(now);
    // Every tap is remembered.
    *g_dwLastTapTick = now;
    if (double_tap) {
        Sleep(33);
        SendMessage(WM_COMMAND, IDCANCEL);
        return;
    }
    CDialog::OnLButtonDown(flags, point);
}

void CSshowDlg::Pause()
{
    *g_bStopEffect = TRUE;
    KillTimer(next_timer);
    Sleep(33);
    m_bRestart = TRUE;
    StopThread();
}

void CSshowDlg::OnDestroy()
{
    KillTimer(next_timer);
    StopThread();
    m_pImage.reset();
    OutputDebugString(u"CSshowDlg Exit...\r\n");
    CDialog::OnDestroy();
}

LRESULT CSshowDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (is_glimmo_close_code(message, wparam)) {
        OutputDebugString(u" DRV_SD_RMV2 b\r\n");
        EndDialog(static_cast<int>(APP_CLOSE));
    } else if ((message == WM_KIVO_NOTIFY && wparam == APP_MEDIA_PAUSE) || message == MSG_BATT_CRITICAL) {
        Pause();
    } else if (message == WM_KIVO_NOTIFY && wparam == APP_MEDIA_RUN && m_bRestart) {
        // Nothing else paints a paused show again after a prompt.
        Invalidate(TRUE);
    }
    return CDialog::WindowProc(message, wparam, lparam);
}
