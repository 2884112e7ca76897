/*
 * Brings the filter graph up and starts channels for the main dialog. Begin arms the init timer.
 * Each OnInitTimer tick tries CreateGraph, and on failure RetryOrGiveUp re-arms it every second
 * until START_TIMEOUT_MS after Begin, then posts the tuner warning. Once a graph exists,
 * InitChannel reads the service information and starts the remembered or the first service of the
 * mode. bDTVFilterInited is set last, which lets the command buttons act. StartChannel connects
 * and runs the graph for a given service; given none, it rereads the information and may go on to
 * the no-programme prompt and a scan, looping until a service is started or the user leaves.
 */
#include "tv/core/TelvixPlayback.h"

#include "shell/notify/KivoNotify.h"
#include "support/DAPI.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/WaitCursor.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace {

// The library plays 25 as its top level 24: the wave device alone then sets what is heard.
constexpr DWORD AUDIO_INFO_VOLUME = 0xA0000300;
constexpr DWORD LIBRARY_VOLUME_TOP = 25;

} // namespace

// Always returns 1. exchange checks and sets in one atomic step, so concurrent calls post the
// message at most once.
int CTelvixPlayback::PlayerAppCallback(DWORD, void*, void* context)
{
    auto* dialog = static_cast<CTelvixDlg*>(context);
    // Called on a filter thread at each time-and-date table: only the first one sets the clock.
    if (dialog->m_bTimeReceived.exchange(1) == 0)
        ::PostMessage(dialog->m_hWnd, WM_DTV_TIME_RECEIVED, 0, 0);
    return 1;
}

void CTelvixPlayback::Begin()
{
    // The first attempt comes after 500 ms.
    m_Dlg.SetTimer(CTelvixDlg::INIT_TIMER_ID, 500);
    m_dwStartTick = GetTickCount();
}

bool CTelvixPlayback::IsStartTimedOut()
{
    // DWORD subtraction keeps the test correct across a GetTickCount wrap. Each check also stores
    // its tick in m_dwLastStartCheckTick.
    m_dwLastStartCheckTick = GetTickCount();
    return m_dwLastStartCheckTick - m_dwStartTick > START_TIMEOUT_MS;
}

void CTelvixPlayback::RetryOrGiveUp()
{
    // The timer is re-armed before the test, so it is killed again once the time is up.
    m_Dlg.SetTimer(CTelvixDlg::INIT_TIMER_ID, 1000);
    if (IsStartTimedOut()) {
        m_Dlg.KillTimer(CTelvixDlg::INIT_TIMER_ID);
        OutputDebugString(u"[DTV] no filter graph 20000 ms after the start: no more attempts\r\n");
        if (m_Dlg.m_pTunerWarnDlg)
            m_Dlg.m_pTunerWarnDlg->PostMessage(WM_DTV_SHOW_TUNER_WARNING, 0, 0);
    }
}

void CTelvixPlayback::OnInitTimer()
{
    m_Dlg.KillTimer(CTelvixDlg::INIT_TIMER_ID);
    // While the exit prompt is open no graph is made, but the wait still counts toward the same
    // timeout.
    if (m_Dlg.m_bExitPromptOpen) {
        RetryOrGiveUp();
        return;
    }
    // The controls are shown during the attempt, hidden once the graph exists, and shown again
    // after the first channel starts.
    m_Dlg.m_Presentation.ShowControls(true);
    if (!CreateGraph()) {
        RetryOrGiveUp();
        return;
    }
    m_Dlg.m_Presentation.ShowControls(false);
    cService* first = InitChannel();
    DWORD top = LIBRARY_VOLUME_TOP;
    m_Dlg.m_Player.SetAudioInfo(AUDIO_INFO_VOLUME, &top);
    m_Dlg.ApplyMute(m_Dlg.m_DtvParm.mute);
    m_Dlg.UpdateChannelCaption(first, false);
    // State 4 with a service, 1 without one.
    g_DtvState().Set(first ? 4 : 1, 0, u"InitTimer");
    SendReady();
    m_Dlg.m_Presentation.ShowControls(true);
    m_Dlg.bDTVFilterInited = 1;
}

// One shot, armed by InitChannel when the information cannot be read. It starts whatever
// m_pCurService then holds; if that is null, StartChannel takes its reread path.
void CTelvixPlayback::OnPrecheckTimer()
{
    m_Dlg.KillTimer(CTelvixDlg::PRECHECK_TIMER_ID);
    SendReady();
    cService* current = nullptr;
    {
        cInformation::Lock lock(m_Dlg.m_Info);
        current = m_Dlg.m_Info.m_pCurService;
    }
    StartChannel(current);
}

// Returns 1 with the graph added and both callbacks set, 0 after the tuner reset.
int CTelvixPlayback::CreateGraph()
{
    WaitCursor wait;
    if (m_Dlg.m_Player.CreateFilter()) {
        if (m_Dlg.m_Player.AddFilter()) {
            m_Dlg.m_Info.SetCallback();
            m_Dlg.m_Player.SetAppCallback(PlayerAppCallback, &m_Dlg);
            return 1;
        }
        m_Dlg.m_Player.DestroyFilter();
        OutputDebugString(u"Could not create/add Filter Graph!!!!!!\n");
    } else {
        OutputDebugString(u"Could not create Filter Graph!!!\n");
    }
    // A tuner that failed to come up gets a fresh start: power-cycled, COM and the player anew.
    m_Dlg.m_Player.RemoveFilter();
    m_Dlg.m_Player.DestroyFilter();
    DAPI_SetTunerPower(FALSE);
    Sleep(500);
    DAPI_SetTunerPower(TRUE);
    Sleep(500);
    CoUninitialize();
    CoInitializeEx(nullptr, 0);
    m_Dlg.m_Player.BrolmInit();
    return 0;
}

void CTelvixPlayback::SendReady()
{
    if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
        ::PostMessage(home, MSG_TV_READY, 0, 0);
}

cService* CTelvixPlayback::InitChannel()
{
    WaitCursor wait;
    // A failed read defers the start to the precheck timer and returns no service.
    if (!m_Dlg.m_Info.Read()) {
        m_Dlg.SetTimer(CTelvixDlg::PRECHECK_TIMER_ID, 500);
        return nullptr;
    }
    m_Dlg.CountServices();
    cService* remembered = nullptr;
    bool empty = false;
    {
        cInformation::Lock lock(m_Dlg.m_Info);
        empty = m_Dlg.m_Info.m_AvailableServices.empty();
        if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_TV)
            remembered = m_Dlg.m_Info.m_pRememberedTvService;
        else if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO)
            remembered = m_Dlg.m_Info.m_pRememberedRadioService;
    }
    if (empty)
        return nullptr;
    // Modes other than TV and radio start nothing.
    if (m_Dlg.m_DtvParm.mode != CTelvixDlg::SERVICE_TV && m_Dlg.m_DtvParm.mode != CTelvixDlg::SERVICE_RADIO)
        return nullptr;
    if (remembered) {
        StartChannel(remembered);
        m_Dlg.SetSignalTimer(true, 3000);
        return remembered;
    }
    // In radio mode the signal timer is stopped, and with no radio services StartChannel(nullptr)
    // rereads instead of choosing one.
    if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO) {
        m_Dlg.SetSignalTimer(false);
        if (m_Dlg.m_nRadioCount == 0) {
            StartChannel(nullptr);
            return nullptr;
        }
    }
    // May be null when no service of this type exists, which sends StartChannel down its reread
    // path.
    cService* first = m_Dlg.GetNthServiceOfType(0, m_Dlg.m_DtvParm.mode);
    StartChannel(first);
    return first;
}

void CTelvixPlayback::ConnectForPlay()
{
    m_Dlg.m_Player.SetNotifyWindow(m_Dlg.m_hWnd);
    m_Dlg.m_Player.SetPreviewWindow(m_Dlg.m_hWnd);
    m_Dlg.m_Player.SetDestination(m_dwDestination);
    // The graph runs only if connecting succeeds.
    if (m_Dlg.m_Player.ConnectFilterForPlay())
        m_Dlg.m_Player.Run();
}

// Each pass first connects the graph and applies volume, mute and the full-screen renderer
// rectangle. With a service it selects that service, arms the 3 s signal check and returns.
void CTelvixPlayback::StartChannel(cService* service)
{
    for (;;) {
        ConnectForPlay();
        m_Dlg.ApplyVolume();
        m_Dlg.ApplyMute(m_Dlg.m_DtvParm.mute);
        m_Dlg.SetRendererRect(1, 0, 0, 480, 272);

        if (service) {
            m_Dlg.UpdateChannelCaption(service, true);
            m_Dlg.m_Info.ChannelSelect(service);
            g_DtvState().Set(4, 0, u"StartChannel");
            m_Dlg.SetSignalTimer(false);
            m_Dlg.SetSignalTimer(true, 3000);
            return;
        }

        int read = m_Dlg.m_Info.Read();
        m_Dlg.CountServices();
        cService* chosen = nullptr;
        bool hasCurrent = false;
        {
            cInformation::Lock lock(m_Dlg.m_Info);
            hasCurrent = m_Dlg.m_Info.m_pCurService != nullptr;
            if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_TV)
                chosen = m_Dlg.m_Info.m_pRememberedTvService;
            else if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO)
                chosen = m_Dlg.m_Info.m_pRememberedRadioService;
            else
                chosen = m_Dlg.m_Info.m_pCurService;
        }
        // After a good read with a current service, the mode's remembered service (or the current
        // one outside TV and radio) is selected. The signal check is armed only when ChannelSelect
        // returns 1.
        if (read && hasCurrent) {
            m_Dlg.UpdateChannelCaption(chosen, true);
            int selected = m_Dlg.m_Info.ChannelSelect(chosen);
            m_Dlg.SetSignalTimer(false);
            if (selected == 1) {
                g_DtvState().Set(4, 0, u"StartChannel");
                m_Dlg.SetSignalTimer(true, 3000);
            }
            return;
        }
        // A good read with no current service returns without prompting. A failed read in
        // background state 2 also returns quietly.
        if (read || m_Dlg.m_nBackgroundState == 2)
            return;

        wcscpy(m_Dlg.m_szCaption, CTelvixDlg::NO_PROGRAM[DtvLanguageIndex()]);
        // Raised top-most before and after the prompt.
        m_Dlg.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        INT_PTR prompt = m_Dlg.RunScreen({ TvScreen::NoProgram });
        m_Dlg.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        if (prompt == MSG_EXIT) {
            m_Dlg.m_Shutdown.CloseDtv();
            m_Dlg.EndDialog(MSG_EXIT);
            return;
        }
        // Declining the prompt marks the dialog as having no services and repaints it.
        if (prompt != IDOK) {
            m_Dlg.m_bHasServices = 0;
            m_Dlg.Invalidate();
            return;
        }
        INT_PTR area = m_Dlg.RunScreen({ TvScreen::SearchArea });
        if (area == MSG_EXIT) {
            m_Dlg.m_Shutdown.CloseDtv();
            m_Dlg.EndDialog(MSG_EXIT);
            return;
        }
        g_DtvState().Set(1, 0, u"Scan");
        m_Dlg.m_Player.Stop();
        m_Dlg.m_Player.DisconnectFilterForPlay();
        // Any area answer other than SCAN_FULL, including closing the area screen, gives a fast
        // scan.
        ScreenRequest scan { TvScreen::Scan, m_Dlg.m_DtvParm.area,
            static_cast<int>(area == CSearchAreaDlg::SCAN_FULL ? CSearchAreaDlg::SCAN_FULL : CSearchAreaDlg::SCAN_FAST) };
        m_Dlg.Invalidate();
        if (m_Dlg.RunScreen(scan) == MSG_EXIT) {
            m_Dlg.m_Shutdown.CloseDtv();
            m_Dlg.EndDialog(MSG_EXIT);
            return;
        }
        // The next pass starts whatever m_pPlayService holds after the scan. If that is null, the
        // loop rereads and may prompt again.
        service = m_Dlg.m_pPlayService;
        m_Dlg.CountServices();
    }
}
