// Background mode: the screen handed to the navigation program while Telvix waits as a single
// top-most pixel at the top right corner, and the return to full screen.

#include "CTelvixDlg.h"

#include "DAPI.h"
#include "DtvGlobals.h"
#include "KivoNotify.h"

namespace {

constexpr const WCHAR* NAVIGATION_IMAGE = u"\\SDMMC\\KivoNavi\\Corvane-RXM.exe";

} // namespace

// Mode 1 moves the window to a single pixel at (479, 0) and stops video and the information. Any
// other mode restores the brightness, the mute and the full 480 by 272 screen. It resumes the
// information only when a service of the current mode exists; otherwise it sets state 1. With mode
// 1 and no navigation image, only the OSD timer reset and m_nDragMode 1 take effect.
void CTelvixDlg::SetPipMode(int mode, bool notify)
{
    m_nDragMode = 1;
    CRect target(0, 0, 480, 272);
    if (mode == 1) {
        ResetOsdTimer();
        if (GetFileAttributes(NAVIGATION_IMAGE) == INVALID_FILE_ATTRIBUTES)
            return;
        m_nDragMode = 2;
        m_nBackgroundState = 2;
        ShowControls(false, 2);
        m_Info.EnableVideo(0);
        m_Info.Pause(1);
        g_DtvState().Set(1, 0, u"Background");
        target = CRect(479, 0, 480, 1);
    } else {
        DAPI_SetBrightLevel(m_DtvParm.brightness);
        m_nBackgroundState = 1;
        ApplyMute(m_DtvParm.mute);
        if (CurrentServiceOfMode()) {
            m_Info.Pause(0);
            g_DtvState().Set(4, 0, u"Foreground");
        } else {
            m_Info.Pause(1);
            g_DtvState().Set(1, 0, u"Foreground");
        }
    }
    // With notify, the dialog is raised top-most first. The home window, if found, is then dropped
    // below it and told to show the navigation program.
    if (notify) {
        HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE);
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        if (home) {
            ::SetWindowPos(home, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            ::SendMessage(home, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
        }
    }
    MoveWindow(&target, TRUE);
    SetWindowPos(&wndTopMost, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowControls(false, 2);
    ShowControls(true, 0);
}
