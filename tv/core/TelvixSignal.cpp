// The signal monitor and the main dialog's window messages: the weak-signal check on each tick of
// the signal timer, the graph's events, the notify protocol of the home screen and the drivers, and
// the requests by which other programs pause, resume or close the television.

#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"

#include "support/DAPI.h"
#include "tv/core/DtvGlobals.h"
#include "shell/notify/KivoNotify.h"
#include "platform/include/SectionLock.h"
#include "tv/core/TelvixMessages.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// The graph reports the new channel with either of these once it runs again.
constexpr LONG GRAPH_EVENT_CHANNEL_READY_A = 11;
constexpr LONG GRAPH_EVENT_CHANNEL_READY_B = 13;
// The video decoder's picture size: param1 is width | height << 16.
constexpr LONG GRAPH_EVENT_PICTURE_SIZE = 0x81F4;
// The largest picture the device can show.
constexpr int MAX_PICTURE_WIDTH = 720;
constexpr int MAX_PICTURE_HEIGHT = 576;

constexpr DWORD SAMPLE_TIMEOUT_MS = 1000;

constexpr RECT BATTERY_BOX = { 420, 15, 458, 38 };

} // namespace

bool CTelvixDlg::IsSampleLate(DWORD now, DWORD lastTick)
{
    // The difference as a signed value stays right when the tick count wraps between the two.
    return static_cast<int32_t>(now - lastTick) > static_cast<int32_t>(SAMPLE_TIMEOUT_MS);
}

void CTelvixDlg::OnSignalTimer()
{
    if (g_DtvState().Get() != 4)
        return;
    if (!bDTVFilterInited) {
        SetSignalTimer(true, 3000);
        return;
    }
    m_Player.GetSignalStrength(m_dwSignal);
    DWORD videoTick = 0;
    DWORD audioTick = 0;
    int videoResult = m_Player.GetLastReceiveTickCount(&videoTick);
    int audioResult = m_Player.GetLastAudioReceiveTickCount(&audioTick);

    bool hasService = false;
    bool isTv = false;
    {
        cInformation::Lock lock(m_Info);
        if (cService* service = m_Info.m_pCurService) {
            hasService = true;
            isTv = service->m_byType == SERVICE_TV && service != m_pVideoOffService;
        }
    }
    // A television service is judged by its pictures, a radio service (or one whose pictures were
    // switched off) by its sound; without a service nothing arrives at all.
    DWORD now = GetTickCount();
    bool weak = true;
    if (hasService && isTv)
        weak = !videoResult || IsSampleLate(now, videoTick);
    else if (hasService)
        weak = !audioResult || IsSampleLate(now, audioTick);
    m_bWeak = weak ? 1 : 0;

    // A channel change pending has no pictures yet; that is not a weak signal.
    if (g_DtvState().Get() != 2 && !m_bWeakShown && weak) {
        PostMessage(WM_DTV_SIGNAL_STATE, 0, 0);
        SetSignalTimer(true, 2000);
    } else if (m_bWeakShown && !weak) {
        PostMessage(WM_DTV_SIGNAL_STATE, 1, 0);
        SetSignalTimer(true, 3000);
    }

    if (m_bDiagnosticsShown)
        DrawDiagnostics(videoResult, videoTick, audioResult, audioTick);

    if (m_bFirstSignalCheck) {
        m_bFirstSignalCheck = 0;
        SetSignalTimer(true, 3000);
    }
}

void CTelvixDlg::DrawDiagnostics(int videoResult, DWORD videoTick, int audioResult, DWORD audioTick)
{
    {
        CClientDC dc(this);
        dc.FillSolidRect(&DIAGNOSTICS_BOX, KEY_COLOUR);
    }
    WCHAR text[128] {};
    _snwprintf(text, std::size(text) - 1, u"[PW0X%X CN%02d]\r\n[PW0X%X CN%02d]\r\n[V(%d), %-04d]\r\n[A(%d), %-04d]",
        m_dwSignal[0], static_cast<int>(m_dwSignal[1]), m_dwSignal[2], static_cast<int>(m_dwSignal[3]), videoResult,
        static_cast<int>(videoTick % 10000), audioResult, static_cast<int>(audioTick % 10000));
    CAppUtil().DrawText(this, DIAGNOSTICS_BOX.left, DIAGNOSTICS_BOX.top, DIAGNOSTICS_BOX.right - DIAGNOSTICS_BOX.left,
        DIAGNOSTICS_BOX.bottom - DIAGNOSTICS_BOX.top, text, DT_LEFT, RGB(0, 0, 0), RGB(255, 255, 255), 12);
}

void CTelvixDlg::ShowWeakNotice(bool weak)
{
    if (weak == static_cast<bool>(m_bWeakShown))
        return;
    m_bWeakShown = weak ? 1 : 0;
    // In background mode the one-pixel window keeps what it shows.
    Invalidate(m_nBackgroundState != 2);
}

void CTelvixDlg::OnGraphNotify()
{
    TsGraphEvent event {};
    if (!m_Player.GetEventCode(&event))
        return;
    if (g_DtvState().Get() == 2
        && (event.code == GRAPH_EVENT_CHANNEL_READY_A || event.code == GRAPH_EVENT_CHANNEL_READY_B)) {
        g_DtvState().Set(4, 0, u"GraphEvent");
        SetSignalTimer(false);
        SetSignalTimer(true, 1000);
        ShowControls(true);
    } else if (event.code == GRAPH_EVENT_PICTURE_SIZE) {
        auto size = static_cast<DWORD>(event.param1);
        int width = LOWORD(size);
        int height = HIWORD(size);
        // The decoder cannot scale a larger picture down: the video is unmapped, the sound goes on,
        // and the missing pictures are no sign of a weak signal.
        if (width > MAX_PICTURE_WIDTH || height > MAX_PICTURE_HEIGHT) {
            {
                cInformation::Lock lock(m_Info);
                m_pVideoOffService = m_Info.m_pCurService;
            }
            m_Info.EnableVideo(0);
        }
    }
}

void CTelvixDlg::OnDtvRequest(UINT message)
{
    if (message == MSG_EXIT) {
        // An open TV screen answers the request itself.
        if (GetActiveWindow() == m_hWnd)
            PostMessage(WM_CLOSE, MSG_EXIT, 0);
    } else if (message == MSG_PAUSE) {
        m_Player.Pause();
        g_DtvState().Set(1, 0, u"MSG_PAUSE");
    } else if (message == MSG_RESUME) {
        m_Player.Run();
        g_DtvState().Set(4, 0, u"MSG_RESUME");
    }
}

void CTelvixDlg::RefreshBattery(int level, bool redrawControls)
{
    {
        CClientDC dc(this);
        dc.FillSolidRect(&BATTERY_BOX, m_DtvParm.mode == SERVICE_RADIO ? CModeLabel::radio_colour : KEY_COLOUR);
    }
    m_pBatteryIcon->SetState(level, 0);
    SetBatteryPicture(level);
    // The fill above covers the label's place; without a repaint the new level would not show
    // until the controls next come back.
    m_ModeLabel.Invalidate();
    if (redrawControls) {
        ShowControls(false);
        ShowControls(true);
    }
}

void CTelvixDlg::OnKivoNotify(WPARAM code, LPARAM argument)
{
    switch (code) {
    case DRV_BATT_AC_CHANGE: {
        bool mains = argument == 1;
        RefreshBattery(mains ? 7 : DAPI_GetBatteryLevel(), m_bOnBattery && mains);
        break;
    }
    case DRV_BATT_LEVEL:
        RefreshBattery(DAPI_GetBatteryLevel(), !m_bOnBattery);
        break;
    case APP_MEDIA_RUN:
        OutputDebugString(u"[DTV] APP_MEDIA_RUN\r\n");
        break;
    case APP_MEDIA_MUTE:
        OutputDebugString(u"[DTV] APP_MEDIA_MUTE\r\n");
        break;
    case APP_SWITCH_TV:
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        SetPipMode(0, false);
        break;
    case APP_USB_CONNECTED:
        CloseDtv();
        EndDialog(MSG_EXIT);
        break;
    case APP_CLOSE:
        ShowControls(false);
        CloseDtv();
        EndDialog(static_cast<int>(APP_CLOSE));
        break;
    default:
        break;
    }
}

void CTelvixDlg::PassCloseToScreens(WPARAM code, LPARAM argument)
{
    // A broadcast reaches the screens by itself, but the home screen's close of this program alone
    // comes to this window only and would leave them open, the program never ending. Each window
    // owned by this one, directly or through its openers, gets the code as a broadcast gives it; a
    // screen that has its own copy as well ends all the same.
    std::vector<HWND> screens;
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDFIRST); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        for (HWND owner = ::GetWindow(window, GW_OWNER); owner; owner = ::GetWindow(owner, GW_OWNER)) {
            if (owner == m_hWnd) {
                screens.push_back(window);
                break;
            }
        }
    }
    for (HWND screen : screens)
        ::PostMessage(screen, WM_KIVO_NOTIFY, code, argument);
}

LRESULT CTelvixDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Nothing is started before the first state is set: a close then takes the default way.
    if (g_DtvState().Get() == 0)
        return CDialog::WindowProc(message, wparam, lparam);

    if (message >= MSG_EXIT - 3 && message <= MSG_EXIT + 3) {
        if (wparam == DTV_REQUEST_WPARAM)
            OnDtvRequest(message);
    } else if (message == WM_CLOSE) {
        CloseDtv();
        EndDialog(static_cast<int>(wparam));
    } else if (message == WM_KIVO_NOTIFY) {
        // An open TV screen ends on the close codes and climbs back with MSG_EXIT, whose opener
        // closes the program; the graph is not torn down under the screen.
        bool closing = wparam == APP_USB_CONNECTED || wparam == APP_CLOSE;
        if (closing && m_nOpenScreens > 0)
            PassCloseToScreens(wparam, lparam);
        else
            OnKivoNotify(wparam, lparam);
    } else if (message == WM_DSHOW_GRAPH_NOTIFY) {
        OnGraphNotify();
    } else if (message == WM_CHANNEL_STEPPED) {
        if (g_DtvState().Get() == 2)
            SetSignalTimer(true, 3000);
    } else if (message == WM_CHANNEL_CAPTION) {
        {
            SectionLock lock(m_StepCaptionLock);
            wcscpy(m_szCaption, m_szStepCaption);
        }
        m_CaptionLabel.Invalidate(FALSE);
    } else if (message == WM_DTV_TIME_RECEIVED) {
        SYSTEMTIME broadcast {};
        {
            cInformation::Lock lock(m_Info);
            broadcast = m_Info.m_stBroadcastTime;
        }
        SetSystemTime(&broadcast);
    } else if (message == WM_DTV_SIGNAL_STATE) {
        ShowWeakNotice(wparam == 0);
    }
    return CDialog::WindowProc(message, wparam, lparam);
}
