// The command buttons of the main dialog: exit, menu, channel up and down, volume, mute and the
// hand-over to the navigation program. Until playback is set up a tap only keeps the controls up
// (exit works always); the menu then carries out what was chosen on its screen.

#include "tv/core/CTelvixDlg.h"

#include "support/CAppUtil.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixResources.h"

namespace {

constexpr const WCHAR* CARD_STORE = u"SD Memory Card";
// The card warning overlay's reason and text for a write-protected card.
constexpr WPARAM CARD_WARNING_REASON = 20;
constexpr LPARAM CARD_WARNING_TEXT = 302;
// What the programme list answers when the home screen's close code reached it.
constexpr INT_PTR PROGRAM_LIST_CLOSED = 34;

constexpr int MENU_PROGRAM_LIST = 1;
constexpr int MENU_PREVIEW = 2;
constexpr int MENU_SCAN = 11;

} // namespace

bool CTelvixDlg::OnButtonCommand(UINT id)
{
    switch (id) {
    case IDC_EXIT:
        OnBtnExit();
        return true;
    case IDC_MENU:
        OnMenu();
        return true;
    case IDC_CHANNEL_UP:
        OnChannelStep(0);
        return true;
    case IDC_CHANNEL_DOWN:
        OnChannelStep(1);
        return true;
    case IDC_VOLUME_DOWN:
        OnVolumeDown();
        return true;
    case IDC_VOLUME_UP:
        OnVolumeUp();
        return true;
    case IDC_MUTE:
        OnMute();
        return true;
    case IDC_RECALL:
        OnBtnRecall();
        return true;
    case IDC_HIDDEN_BUTTON:
        return true;
    default:
        return false;
    }
}

void CTelvixDlg::OnChannelStep(int direction)
{
    if (bDTVFilterInited) {
        m_Setting.Click();
        bool empty = false;
        {
            cInformation::Lock lock(m_Info);
            empty = m_Info.m_AvailableServices.empty();
        }
        if (empty)
            return;
        m_nStepDirection = direction;
        // Pending until the graph's next event or the thread's end of the step.
        g_DtvState().Set(2, 0, direction == 0 ? u"ChannelUp" : u"ChannelDown");
        SetSignalTimer(false);
        SetEvent(m_hChannelStepEvent);
    }
    ResetOsdTimer();
}

void CTelvixDlg::ToggleMute()
{
    CBitmapButton& button = m_Buttons[btn_mute];
    if (m_DtvParm.mute) {
        m_DtvParm.mute = 0;
        button.LoadBitmaps(IDB_UNMUTED, IDB_UNMUTED_PRESSED);
    } else {
        m_DtvParm.mute = 1;
        button.LoadBitmaps(IDB_MUTED, IDB_MUTED_PRESSED);
    }
    button.Invalidate();
    ApplyVolume();
    ApplyMute(m_DtvParm.mute);
    m_VolumeBar.SetMute(m_DtvParm.mute);
    m_VolumeBar.Invalidate();
}

void CTelvixDlg::OnVolumeDown()
{
    ResetOsdTimer();
    if (!bDTVFilterInited)
        return;
    m_Setting.Click();
    m_DtvParm.volume = std::max(m_DtvParm.volume - 1, 0);
    ApplyVolume();
    m_VolumeBar.SetPos(m_DtvParm.volume);
    m_VolumeBar.Invalidate();
    // Reaching 0 mutes and stepping down from a muted state unmutes, within the same tap (one click).
    bool silent = m_DtvParm.volume == 0;
    if (silent != (m_DtvParm.mute != 0))
        ToggleMute();
}

void CTelvixDlg::OnVolumeUp()
{
    ResetOsdTimer();
    if (!bDTVFilterInited)
        return;
    m_Setting.Click();
    m_DtvParm.volume = std::min(m_DtvParm.volume + 1, MAX_VOLUME);
    ApplyVolume();
    m_VolumeBar.SetPos(m_DtvParm.volume);
    m_VolumeBar.Invalidate();
    if (m_DtvParm.mute)
        ToggleMute();
}

void CTelvixDlg::OnMute()
{
    if (!bDTVFilterInited) {
        ResetOsdTimer();
        return;
    }
    m_Setting.Click();
    ToggleMute();
}

void CTelvixDlg::OnBtnExit()
{
    m_Setting.Click();
    m_bExitPromptOpen = 1;
    INT_PTR result = RunScreen({ TvScreen::Exit });
    if (result == IDOK) {
        CloseDtv();
    } else if (result == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
    } else {
        m_bExitPromptOpen = 0;
    }
}

void CTelvixDlg::OnBtnRecall()
{
    ResetOsdTimer();
    if (!bDTVFilterInited)
        return;
    m_Setting.Click();
    if (CAppUtil().IsStoreReadOnly(CARD_STORE) == 0) {
        OutputDebugString(u"[DTV] OnBtnRecall --- show sd wp\n");
        if (m_pCardWarnDlg)
            m_pCardWarnDlg->PostMessage(WM_DTV_SHOW_CARD_WARNING, CARD_WARNING_REASON, CARD_WARNING_TEXT);
        return;
    }
    // Without a card (or without the navigation on it) there is nothing to hand over to.
    if (GetFileAttributes(NAVIGATION_IMAGE) == INVALID_FILE_ATTRIBUTES)
        return;
    SetPipMode(1, true);
    m_Info.Pause(1);
}

void CTelvixDlg::OnBtnStop()
{
    m_Player.Stop();
    g_DtvState().Set(1, 0, u"OnBtnStop");
}

void CTelvixDlg::OnMenu()
{
    if (!bDTVFilterInited || m_nMenuChoice == MENU_PREVIEW)
        return;
    m_Setting.Click();
    ResetOsdTimer();
    m_nMenuChoice = 0;
    INT_PTR result = RunScreen({ TvScreen::Menu }, &m_nMenuChoice);
    // The menu may have switched between TV and radio.
    m_nStepMode = m_DtvParm.mode;
    if (result == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
        return;
    }
    switch (m_nMenuChoice) {
    case MENU_SCAN:
        RunMenuScan();
        break;
    case MENU_PREVIEW:
        RunMenuPreview();
        break;
    case MENU_PROGRAM_LIST:
        RunMenuProgramList();
        break;
    default:
        UpdateChannelCaption(CurrentServiceOfMode(), true);
        break;
    }
}

cService* CTelvixDlg::CurrentServiceOfMode()
{
    cInformation::Lock lock(m_Info);
    cService* current = m_Info.m_pCurService;
    return current && current->m_byType == m_DtvParm.mode ? current : nullptr;
}

cService* CTelvixDlg::CurrentService()
{
    cInformation::Lock lock(m_Info);
    return m_Info.m_pCurService;
}

void CTelvixDlg::RunMenuScan()
{
    SetRendererRect(0, 0, 0, 480, 272);
    OnBtnStop();
    g_DtvState().Set(1, 0, u"MenuScan");
    m_Player.DisconnectFilterForPlay();
    m_Info.Write();
    INT_PTR area = RunScreen({ TvScreen::SearchArea });
    if (area == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
        return;
    }
    if (area != CSearchAreaDlg::SCAN_FULL && area != CSearchAreaDlg::SCAN_FAST) {
        // Closed without a choice: the graph, disconnected for the scan, plays again.
        cService* current = CurrentServiceOfMode();
        StartChannel(current);
        UpdateChannelCaption(current, true);
        SetSignalTimer(true, 3000);
        return;
    }
    INT_PTR scan = RunScreen({ TvScreen::Scan, m_DtvParm.area, static_cast<int>(area) });
    if (scan == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
        return;
    }
    if (scan == IDOK) {
        CountServices();
        StartChannel(m_pPlayService);
        return;
    }
    // Stopped: what was found so far is the list.
    SetSignalTimer(false);
    CountServices();
    if (!m_bHasServices) {
        StartChannel(nullptr);
        return;
    }
    if (cService* first = GetNthServiceOfType(0, m_DtvParm.mode)) {
        StartChannel(first);
        return;
    }
    {
        cInformation::Lock lock(m_Info);
        if (m_DtvParm.mode == SERVICE_TV)
            m_Info.m_pRememberedTvService = nullptr;
        else
            m_Info.m_pRememberedRadioService = nullptr;
    }
    UpdateChannelCaption(nullptr, true);
    // In either mode the graph must be connected again, or nothing plays until the next start.
    StartChannel(nullptr);
}

void CTelvixDlg::RunMenuPreview()
{
    SetSignalTimer(false);
    m_Player.Stop();
    m_Player.DisconnectFilterForPlay();
    INT_PTR result = RunScreen({ TvScreen::Preview });
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
    if (result == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
        return;
    }
    if (m_pPlayService) {
        StartChannel(m_pPlayService);
        SetSignalTimer(true, 3000);
        UpdateChannelCaption(CurrentService(), true);
    } else {
        StartChannel(nullptr);
        SetSignalTimer(false);
        UpdateChannelCaption(nullptr, true);
    }
    m_nMenuChoice = 0;
}

void CTelvixDlg::RunMenuProgramList()
{
    SetSignalTimer(false);
    INT_PTR result = RunScreen({ TvScreen::ProgramList });
    if (result == PROGRAM_LIST_CLOSED) {
        CloseDtv();
        return;
    }
    if (result == MSG_EXIT) {
        CloseDtv();
        EndDialog(MSG_EXIT);
        return;
    }
    SetRendererRect(1, 0, 0, 480, 272);
    if (m_pPlayService) {
        StartChannel(m_pPlayService);
        SetSignalTimer(true, 7000);
        UpdateChannelCaption(CurrentService(), true);
    } else {
        UpdateChannelCaption(nullptr, true);
    }
}
