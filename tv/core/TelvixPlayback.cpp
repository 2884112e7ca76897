// Playback start and service selection: the filter graph is brought up from a timer, so the window
// shows before the slow parts run, retried each second until a watchdog gives up; then the channel
// list is read and the remembered service of the mode tuned, or the user is led through the
// no-program prompt, the search area and the scan.

#include "tv/core/CTelvixDlg.h"

#include "tv/screens/CSearchAreaDlg.h"
#include "support/DAPI.h"
#include "tv/core/DtvGlobals.h"
#include "shell/notify/KivoNotify.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/WaitCursor.h"

namespace {

// The library plays 25 as its top level 24: the wave device alone then sets what is heard.
constexpr DWORD AUDIO_INFO_VOLUME = 0xA0000300;
constexpr DWORD LIBRARY_VOLUME_TOP = 25;

} // namespace

int CTelvixDlg::PlayerAppCallback(DWORD, void*, void* context)
{
    auto* dialog = static_cast<CTelvixDlg*>(context);
    // Called on a filter thread at each time-and-date table: only the first one sets the clock.
    if (dialog->m_bTimeReceived.exchange(1) == 0)
        ::PostMessage(dialog->m_hWnd, WM_DTV_TIME_RECEIVED, 0, 0);
    return 1;
}

bool CTelvixDlg::IsStartTimedOut()
{
    m_dwLastStartCheckTick = GetTickCount();
    return m_dwLastStartCheckTick - m_dwStartTick > START_TIMEOUT_MS;
}

void CTelvixDlg::RetryOrGiveUp()
{
    SetTimer(INIT_TIMER_ID, 1000);
    if (IsStartTimedOut()) {
        KillTimer(INIT_TIMER_ID);
        OutputDebugString(u"[DTV] no filter graph 20000 ms after the start: no more attempts\r\n");
        if (m_pTunerWarnDlg)
            m_pTunerWarnDlg->PostMessage(WM_DTV_SHOW_TUNER_WARNING, 0, 0);
    }
}

void CTelvixDlg::OnInitTimer()
{
    KillTimer(INIT_TIMER_ID);
    if (m_bExitPromptOpen) {
        RetryOrGiveUp();
        return;
    }
    ShowControls(true);
    if (!CreateGraph()) {
        RetryOrGiveUp();
        return;
    }
    ShowControls(false);
    cService* first = InitChannel();
    DWORD top = LIBRARY_VOLUME_TOP;
    m_Player.SetAudioInfo(AUDIO_INFO_VOLUME, &top);
    ApplyMute(m_DtvParm.mute);
    UpdateChannelCaption(first, false);
    g_DtvState().Set(first ? 4 : 1, 0, u"InitTimer");
    SendReady();
    ShowControls(true);
    bDTVFilterInited = 1;
}

void CTelvixDlg::OnPrecheckTimer()
{
    KillTimer(PRECHECK_TIMER_ID);
    SendReady();
    cService* current = nullptr;
    {
        cInformation::Lock lock(m_Info);
        current = m_Info.m_pCurService;
    }
    StartChannel(current);
}

int CTelvixDlg::CreateGraph()
{
    WaitCursor wait;
    if (m_Player.CreateFilter()) {
        if (m_Player.AddFilter()) {
            m_Info.SetCallback();
            m_Player.SetAppCallback(PlayerAppCallback, this);
            return 1;
        }
        m_Player.DestroyFilter();
        OutputDebugString(u"Could not create/add Filter Graph!!!!!!\n");
    } else {
        OutputDebugString(u"Could not create Filter Graph!!!\n");
    }
    // A tuner that failed to come up gets a fresh start: power-cycled, COM and the player anew.
    m_Player.RemoveFilter();
    m_Player.DestroyFilter();
    DAPI_SetTunerPower(FALSE);
    Sleep(500);
    DAPI_SetTunerPower(TRUE);
    Sleep(500);
    CoUninitialize();
    CoInitializeEx(nullptr, 0);
    m_Player.BrolmInit();
    return 0;
}

void CTelvixDlg::CountServices()
{
    int tv = 0;
    int radio = 0;
    {
        cInformation::Lock lock(m_Info);
        for (cService* service : m_Info.m_AvailableServices) {
            if (service->m_byType == SERVICE_TV)
                ++tv;
            else if (service->m_byType == SERVICE_RADIO)
                ++radio;
        }
    }
    m_nTvCount = tv;
    m_nRadioCount = radio;
    m_bHasServices = tv > 0 || radio > 0 ? 1 : 0;
}

cService* CTelvixDlg::GetNthServiceOfType(int n, int type)
{
    cInformation::Lock lock(m_Info);
    int count = 0;
    for (cService* service : m_Info.m_AvailableServices) {
        if (service->m_byType != type)
            continue;
        if (count == n)
            return service;
        ++count;
    }
    return nullptr;
}

void CTelvixDlg::SendReady()
{
    if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
        ::PostMessage(home, MSG_TV_READY, 0, 0);
}

cService* CTelvixDlg::InitChannel()
{
    WaitCursor wait;
    if (!m_Info.Read()) {
        SetTimer(PRECHECK_TIMER_ID, 500);
        return nullptr;
    }
    CountServices();
    cService* remembered = nullptr;
    bool empty = false;
    {
        cInformation::Lock lock(m_Info);
        empty = m_Info.m_AvailableServices.empty();
        if (m_DtvParm.mode == SERVICE_TV)
            remembered = m_Info.m_pRememberedTvService;
        else if (m_DtvParm.mode == SERVICE_RADIO)
            remembered = m_Info.m_pRememberedRadioService;
    }
    if (empty)
        return nullptr;
    if (m_DtvParm.mode != SERVICE_TV && m_DtvParm.mode != SERVICE_RADIO)
        return nullptr;
    if (remembered) {
        StartChannel(remembered);
        SetSignalTimer(true, 3000);
        return remembered;
    }
    if (m_DtvParm.mode == SERVICE_RADIO) {
        SetSignalTimer(false);
        if (m_nRadioCount == 0) {
            StartChannel(nullptr);
            return nullptr;
        }
    }
    cService* first = GetNthServiceOfType(0, m_DtvParm.mode);
    StartChannel(first);
    return first;
}

void CTelvixDlg::ConnectForPlay()
{
    m_Player.SetNotifyWindow(m_hWnd);
    m_Player.SetPreviewWindow(m_hWnd);
    m_Player.SetDestination(m_dwDestination);
    if (m_Player.ConnectFilterForPlay())
        m_Player.Run();
}

void CTelvixDlg::StartChannel(cService* service)
{
    for (;;) {
        ConnectForPlay();
        ApplyVolume();
        ApplyMute(m_DtvParm.mute);
        SetRendererRect(1, 0, 0, 480, 272);

        if (service) {
            UpdateChannelCaption(service, true);
            m_Info.ChannelSelect(service);
            g_DtvState().Set(4, 0, u"StartChannel");
            SetSignalTimer(false);
            SetSignalTimer(true, 3000);
            return;
        }

        int read = m_Info.Read();
        CountServices();
        cService* chosen = nullptr;
        bool hasCurrent = false;
        {
            cInformation::Lock lock(m_Info);
            hasCurrent = m_Info.m_pCurService != nullptr;
            if (m_DtvParm.mode == SERVICE_TV)
                chosen = m_Info.m_pRememberedTvService;
            else if (m_DtvParm.mode == SERVICE_RADIO)
                chosen = m_Info.m_pRememberedRadioService;
            else
                chosen = m_Info.m_pCurService;
        }
        if (read && hasCurrent) {
            UpdateChannelCaption(chosen, true);
            int selected = m_Info.ChannelSelect(chosen);
            SetSignalTimer(false);
            if (selected == 1) {
                g_DtvState().Set(4, 0, u"StartChannel");
                SetSignalTimer(true, 3000);
            }
            return;
        }
        if (read || m_nBackgroundState == 2)
            return;

        wcscpy(m_szCaption, NO_PROGRAM[DtvLanguageIndex()]);
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        INT_PTR prompt = RunScreen({ TvScreen::NoProgram });
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        if (prompt == MSG_EXIT) {
            CloseDtv();
            EndDialog(MSG_EXIT);
            return;
        }
        if (prompt != IDOK) {
            m_bHasServices = 0;
            Invalidate();
            return;
        }
        INT_PTR area = RunScreen({ TvScreen::SearchArea });
        if (area == MSG_EXIT) {
            CloseDtv();
            EndDialog(MSG_EXIT);
            return;
        }
        g_DtvState().Set(1, 0, u"Scan");
        m_Player.Stop();
        m_Player.DisconnectFilterForPlay();
        ScreenRequest scan { TvScreen::Scan, m_DtvParm.area,
            static_cast<int>(area == CSearchAreaDlg::SCAN_FULL ? CSearchAreaDlg::SCAN_FULL : CSearchAreaDlg::SCAN_FAST) };
        Invalidate();
        if (RunScreen(scan) == MSG_EXIT) {
            CloseDtv();
            EndDialog(MSG_EXIT);
            return;
        }
        service = m_pPlayService;
        CountServices();
    }
}
