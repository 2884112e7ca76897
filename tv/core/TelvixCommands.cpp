/*
 * Carries out the main dialog's button commands on the CTelvixDlg it holds by reference, working
 * on its shared state: the playback-ready flag bDTVFilterInited, the stored volume and mute, the
 * channel stepper, the service information and the modal screens run through RunScreen. The
 * volume, mute, channel, recall and menu commands check bDTVFilterInited first; before it is set
 * they only keep the on-screen controls up or do nothing. Exit runs regardless. The menu command
 * runs the menu screen, keeps its choice in m_nMenuChoice and dispatches to a scan, preview or
 * programme-list follow-up. Each of these ends by restarting playback through
 * m_Playback.StartChannel or, on MSG_EXIT, by closing the DTV and ending the dialog.
 */
#include "tv/core/TelvixCommands.h"

#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixResources.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace {

// The store whose state is checked before handing over to the navigation program.
constexpr const WCHAR* CARD_STORE = u"SD Memory Card";
// The card warning overlay's reason and text for a write-protected card.
constexpr WPARAM CARD_WARNING_REASON = 20;
constexpr LPARAM CARD_WARNING_TEXT = 302;
// What the programme list answers when the home screen's close code reached it.
constexpr INT_PTR PROGRAM_LIST_CLOSED = 34;

// The values m_nMenuChoice can hold after the menu screen that lead to a follow-up. Any other
// value only refreshes the channel caption.
constexpr int MENU_PROGRAM_LIST = 1;
constexpr int MENU_PREVIEW = 2;
constexpr int MENU_SCAN = 11;

} // namespace

// The information lock is held only for the emptiness check, not for the state change or the step.
// The OSD timer is reset in every case, even when playback is not ready or there is nothing to
// step to.
void CTelvixCommands::OnChannelStep(int direction)
{
    if (m_Dlg.bDTVFilterInited) {
        m_Dlg.m_Setting.Click();
        bool empty = false;
        {
            cInformation::Lock lock(m_Dlg.m_Info);
            empty = m_Dlg.m_Info.m_AvailableServices.empty();
        }
        if (empty)
            return;
        // Pending until the graph's next event or the thread's end of the step.
        g_DtvState().Set(2, 0, direction == 0 ? u"ChannelUp" : u"ChannelDown");
        // The signal-state timer is stopped while the stepper tunes. StartChannel arms it again
        // once a service is selected.
        m_Dlg.SetSignalTimer(false);
        m_Dlg.m_Stepper.Step(direction);
    }
    m_Dlg.m_Presentation.ResetOsdTimer();
}

void CTelvixCommands::ToggleMute()
{
    CBitmapButton& button = m_Dlg.m_Buttons[CTelvixDlg::btn_mute];
    if (m_Dlg.m_DtvParm.mute) {
        m_Dlg.m_DtvParm.mute = 0;
        button.LoadBitmaps(IDB_UNMUTED, IDB_UNMUTED_PRESSED);
    } else {
        m_Dlg.m_DtvParm.mute = 1;
        button.LoadBitmaps(IDB_MUTED, IDB_MUTED_PRESSED);
    }
    // Invalidate repaints the button with its new picture pair. The wave volume is applied before
    // the mute flag is passed on, and the bar is updated last.
    button.Invalidate();
    m_Dlg.ApplyVolume();
    m_Dlg.ApplyMute(m_Dlg.m_DtvParm.mute);
    m_Dlg.m_VolumeBar.SetMute(m_Dlg.m_DtvParm.mute);
    m_Dlg.m_VolumeBar.Invalidate();
}

void CTelvixCommands::OnVolumeDown()
{
    m_Dlg.m_Presentation.ResetOsdTimer();
    if (!m_Dlg.bDTVFilterInited)
        return;
    m_Dlg.m_Setting.Click();
    // Clamped at 0, so a tap at level 0 leaves the level at 0.
    m_Dlg.m_DtvParm.volume = std::max(m_Dlg.m_DtvParm.volume - 1, 0);
    m_Dlg.ApplyVolume();
    m_Dlg.m_VolumeBar.SetPos(m_Dlg.m_DtvParm.volume);
    m_Dlg.m_VolumeBar.Invalidate();
    // Reaching 0 mutes and stepping down from a muted state unmutes, within the same tap (one click).
    bool silent = m_Dlg.m_DtvParm.volume == 0;
    // For example, from 1 and unmuted the level becomes 0, silent is true and mute false, so the
    // toggle mutes. From 4 and muted the level becomes 3, so the toggle unmutes. At 0 and muted
    // both agree and nothing is toggled.
    if (silent != (m_Dlg.m_DtvParm.mute != 0))
        ToggleMute();
}

void CTelvixCommands::OnVolumeUp()
{
    m_Dlg.m_Presentation.ResetOsdTimer();
    if (!m_Dlg.bDTVFilterInited)
        return;
    m_Dlg.m_Setting.Click();
    // Clamped to MAX_VOLUME. A tap while muted unmutes even when the level was already at the top.
    m_Dlg.m_DtvParm.volume = std::min(m_Dlg.m_DtvParm.volume + 1, CTelvixDlg::MAX_VOLUME);
    m_Dlg.ApplyVolume();
    m_Dlg.m_VolumeBar.SetPos(m_Dlg.m_DtvParm.volume);
    m_Dlg.m_VolumeBar.Invalidate();
    if (m_Dlg.m_DtvParm.mute)
        ToggleMute();
}

// Before playback is ready this only keeps the controls up. After that it is the same mute flip
// the volume commands use, with a click first.
void CTelvixCommands::OnMute()
{
    if (!m_Dlg.bDTVFilterInited) {
        m_Dlg.m_Presentation.ResetOsdTimer();
        return;
    }
    m_Dlg.m_Setting.Click();
    ToggleMute();
}

// m_bExitPromptOpen stays 1 while the exit screen runs and after an accepted exit, and OnInitTimer
// reads it to hold back graph creation. IDOK closes the DTV but leaves the dialog open. MSG_EXIT
// also ends the dialog with that code. Any other answer clears the flag.
void CTelvixCommands::OnBtnExit()
{
    m_Dlg.m_Setting.Click();
    m_Dlg.m_bExitPromptOpen = 1;
    INT_PTR result = m_Dlg.RunScreen({ TvScreen::Exit });
    if (result == IDOK) {
        m_Dlg.m_Shutdown.CloseDtv();
    } else if (result == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
    } else {
        m_Dlg.m_bExitPromptOpen = 0;
    }
}

// When IsStoreReadOnly returns 0 for the card store, the card warning is posted to the warning
// overlay and nothing more happens. Otherwise, if the navigation image exists, the presentation
// enters mode 1 with notification and the service information is paused.
void CTelvixCommands::OnBtnRecall()
{
    m_Dlg.m_Presentation.ResetOsdTimer();
    if (!m_Dlg.bDTVFilterInited)
        return;
    m_Dlg.m_Setting.Click();
    if (CAppUtil().IsStoreReadOnly(CARD_STORE) == 0) {
        OutputDebugString(u"[DTV] OnBtnRecall --- show sd wp\n");
        // The overlay may not exist. The warning is posted rather than sent, so the command
        // returns without waiting for the overlay.
        if (m_Dlg.m_pCardWarnDlg)
            m_Dlg.m_pCardWarnDlg->PostMessage(WM_DTV_SHOW_CARD_WARNING, CARD_WARNING_REASON, CARD_WARNING_TEXT);
        return;
    }
    // Without a card (or without the navigation on it) there is nothing to hand over to.
    if (GetFileAttributes(CTelvixDlg::NAVIGATION_IMAGE) == INVALID_FILE_ATTRIBUTES)
        return;
    m_Dlg.m_Presentation.SetPipMode(1, true);
    m_Dlg.m_Info.Pause(1);
}

// Records state 1 in the global DTV state under this command's name.
void CTelvixCommands::OnBtnStop()
{
    m_Dlg.m_Player.Stop();
    g_DtvState().Set(1, 0, u"OnBtnStop");
}

void CTelvixCommands::OnMenu()
{
    // While the stored choice is preview, the menu refuses to open. RunMenuPreview clears
    // m_nMenuChoice at its end, which lets it open again.
    if (!m_Dlg.bDTVFilterInited || m_nMenuChoice == MENU_PREVIEW)
        return;
    m_Dlg.m_Setting.Click();
    m_Dlg.m_Presentation.ResetOsdTimer();
    // Cleared so that a menu closed without a choice falls to the default case and only refreshes
    // the caption.
    m_nMenuChoice = 0;
    INT_PTR result = m_Dlg.RunScreen({ TvScreen::Menu }, &m_nMenuChoice);
    // The menu may have switched between TV and radio.
    m_Dlg.m_Stepper.SetMode(m_Dlg.m_DtvParm.mode);
    // MSG_EXIT closes the DTV and ends the dialog with the same code, as each follow-up screen's
    // MSG_EXIT does.
    if (result == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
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
        m_Dlg.UpdateChannelCaption(CurrentServiceOfMode(), true);
        break;
    }
}

cService* CTelvixCommands::CurrentServiceOfMode()
{
    // The pointer is read and compared under the information lock, but the caller receives it
    // after the lock is released.
    cInformation::Lock lock(m_Dlg.m_Info);
    cService* current = m_Dlg.m_Info.m_pCurService;
    return current && current->m_byType == m_Dlg.m_DtvParm.mode ? current : nullptr;
}

cService* CTelvixCommands::CurrentService()
{
    cInformation::Lock lock(m_Dlg.m_Info);
    return m_Dlg.m_Info.m_pCurService;
}

// Runs the scan chosen from the menu. The player is stopped and disconnected and the service
// information written before the area screen runs. The scan screen then gets the stored area and
// the chosen scan kind.
void CTelvixCommands::RunMenuScan()
{
    // First argument 0 over the whole 480 by 272 screen. StartChannel sets the rectangle again
    // with 1.
    m_Dlg.SetRendererRect(0, 0, 0, 480, 272);
    OnBtnStop();
    g_DtvState().Set(1, 0, u"MenuScan");
    m_Dlg.m_Player.DisconnectFilterForPlay();
    m_Dlg.m_Info.Write();
    INT_PTR area = m_Dlg.RunScreen({ TvScreen::SearchArea });
    if (area == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
        return;
    }
    if (area != CSearchAreaDlg::SCAN_FULL && area != CSearchAreaDlg::SCAN_FAST) {
        // Closed without a choice: the graph, disconnected for the scan, plays again.
        cService* current = CurrentServiceOfMode();
        m_Dlg.m_Playback.StartChannel(current);
        m_Dlg.UpdateChannelCaption(current, true);
        m_Dlg.SetSignalTimer(true, 3000);
        return;
    }
    // area is SCAN_FULL or SCAN_FAST here and is passed on as the scan kind.
    INT_PTR scan = m_Dlg.RunScreen({ TvScreen::Scan, m_Dlg.m_DtvParm.area, static_cast<int>(area) });
    if (scan == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
        return;
    }
    // A completed scan recounts the services and starts whatever m_pPlayService now holds.
    if (scan == IDOK) {
        m_Dlg.CountServices();
        m_Dlg.m_Playback.StartChannel(m_Dlg.m_pPlayService);
        return;
    }
    // Stopped: what was found so far is the list.
    m_Dlg.SetSignalTimer(false);
    m_Dlg.CountServices();
    // With no services at all, StartChannel(nullptr) rereads the information and may lead to the
    // no-programme prompt.
    if (!m_Dlg.m_bHasServices) {
        m_Dlg.m_Playback.StartChannel(nullptr);
        return;
    }
    // If the first service of the current mode exists it starts. Otherwise, for example radio mode
    // after a stopped scan that found only TV, the remembered service of this mode is cleared
    // under the lock, so InitChannel and StartChannel no longer pick it.
    if (cService* first = m_Dlg.GetNthServiceOfType(0, m_Dlg.m_DtvParm.mode)) {
        m_Dlg.m_Playback.StartChannel(first);
        return;
    }
    {
        cInformation::Lock lock(m_Dlg.m_Info);
        if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_TV)
            m_Dlg.m_Info.m_pRememberedTvService = nullptr;
        else
            m_Dlg.m_Info.m_pRememberedRadioService = nullptr;
    }
    m_Dlg.UpdateChannelCaption(nullptr, true);
    // In either mode the graph must be connected again, or nothing plays until the next start.
    m_Dlg.m_Playback.StartChannel(nullptr);
}

void CTelvixCommands::RunMenuPreview()
{
    // The player is stopped and disconnected while the preview screen runs. The whole dialog,
    // background included, is repainted before the result is acted on.
    m_Dlg.SetSignalTimer(false);
    m_Dlg.m_Player.Stop();
    m_Dlg.m_Player.DisconnectFilterForPlay();
    INT_PTR result = m_Dlg.RunScreen({ TvScreen::Preview });
    m_Dlg.RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
    if (result == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
        return;
    }
    // What m_pPlayService holds after the screen decides the outcome. A service there starts with
    // a 3 s signal check; none restarts playback with no service and no timer.
    if (m_Dlg.m_pPlayService) {
        m_Dlg.m_Playback.StartChannel(m_Dlg.m_pPlayService);
        m_Dlg.SetSignalTimer(true, 3000);
        m_Dlg.UpdateChannelCaption(CurrentService(), true);
    } else {
        m_Dlg.m_Playback.StartChannel(nullptr);
        m_Dlg.SetSignalTimer(false);
        m_Dlg.UpdateChannelCaption(nullptr, true);
    }
    // Clearing the choice here is what lets OnMenu open the menu again.
    m_nMenuChoice = 0;
}

void CTelvixCommands::RunMenuProgramList()
{
    // Unlike the other follow-ups, the player is not stopped before the list runs; only the signal
    // timer is.
    m_Dlg.SetSignalTimer(false);
    INT_PTR result = m_Dlg.RunScreen({ TvScreen::ProgramList });
    // PROGRAM_LIST_CLOSED closes the DTV but, unlike MSG_EXIT, leaves the dialog open.
    if (result == PROGRAM_LIST_CLOSED) {
        m_Dlg.m_Shutdown.CloseDtv();
        return;
    }
    if (result == MSG_EXIT) {
        m_Dlg.m_Shutdown.CloseDtv();
        m_Dlg.EndDialog(MSG_EXIT);
        return;
    }
    m_Dlg.SetRendererRect(1, 0, 0, 480, 272);
    if (m_Dlg.m_pPlayService) {
        m_Dlg.m_Playback.StartChannel(m_Dlg.m_pPlayService);
        // The signal check here waits 7 s, against 3 s after the other screens.
        m_Dlg.SetSignalTimer(true, 7000);
        m_Dlg.UpdateChannelCaption(CurrentService(), true);
    } else {
        m_Dlg.UpdateChannelCaption(nullptr, true);
    }
}
