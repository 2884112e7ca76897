#include "tv/core/TelvixPresentation.h"

#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixResources.h"

#include <algorithm>

namespace {

constexpr const WCHAR* NO_CHANNEL_INFO[2] = { u"目前無頻道資訊", u"No Channel Info" };
constexpr const WCHAR* DOUBLE_CLICK_TO_SCAN[2] = { u"請進入設定", u"Double Click to Scan" };
constexpr const WCHAR* SIGNAL_WEAKNESS[2] = { u"信號微弱", u"Signal Weakness" };
constexpr const WCHAR* PANEL_NO_PROGRAM[2] = { u"無頻道", u"No program!" };
constexpr const WCHAR* WARNING_TITLE[2] = { u"警告", u"Warning" };

constexpr RECT FULL_SCREEN = { 0, 0, 480, 272 };
constexpr RECT BATTERY_BOX = { 420, 15, 458, 38 };
// Background mode leaves the window one pixel at the top right corner, so it stays top-most and
// keeps receiving the home screen's messages without covering the map.
constexpr RECT BACKGROUND_PIXEL = { 479, 0, 480, 1 };

int BitmapWidth(const CBitmap& bitmap)
{
    BITMAP info {};
    bitmap.GetBitmap(&info);
    return info.bmWidth;
}

int TextWidth(CWnd& window, CFont& font, const CString& text)
{
    CDC* dc = window.GetDC();
    CFont* previous = dc->SelectObject(&font);
    int width = dc->GetTextExtent(text).cx;
    dc->SelectObject(previous);
    window.ReleaseDC(dc);
    return width;
}

// The warning frame shared by the weak-signal and the no-program panels: the body text centred
// under the title in the panel's middle. The body is measured in the 20-point font it is drawn in:
// measured in a 16-point one, its box came out narrower than the text, which lost its first and
// last letters.
void DrawMessagePanel(CTelvixDlg& dialog, const CString& body)
{
    CAppUtil util;
    util.DrawBitmap(&dialog, 132, 71, 0, 0, 0, 0, &dialog.m_PanelBitmap);
    util.DrawBitmap(&dialog, 134, 73, 0, 0, 0, 0, &dialog.m_PanelTitleBitmap);

    CString title = WARNING_TITLE[DtvLanguageIndex()];
    int titleWidth = TextWidth(dialog, dialog.m_Fonts[2], title);
    int titleX = 134 + (BitmapWidth(dialog.m_PanelTitleBitmap) - titleWidth) / 2;
    util.DrawText(&dialog, titleX, 75, titleWidth, 30, title, DT_CENTER, CTelvixDlg::TEXT_COLOUR, 0, 16);

    int bodyWidth = TextWidth(dialog, dialog.m_Fonts[3], body);
    int bodyX = 132 + (BitmapWidth(dialog.m_PanelBitmap) - bodyWidth - 20) / 2;
    util.DrawText(&dialog, bodyX, 140, bodyWidth + 20, 30, body, DT_CENTER, CTelvixDlg::TEXT_COLOUR, 0, 20);
}

} // namespace

void CTelvixPresentation::Paint()
{
    CPaintDC dc(&m_Dlg);
    CAppUtil util;
    const int language = DtvLanguageIndex();

    if (m_Dlg.m_nBackgroundState == 2) {
        // Only the corner pixel is on screen; the texts are clipped to it and serve as the marks
        // the navigation program's side can read back.
        if (m_bFirstPaint) {
            m_bFirstPaint = 0;
            bool current = false;
            if (m_Dlg.m_Info.Read()) {
                cInformation::Lock lock(m_Dlg.m_Info);
                current = m_Dlg.m_Info.m_pCurService != nullptr;
            }
            if (!current) {
                util.DrawText(&m_Dlg, 0, 110, 130, 25, NO_CHANNEL_INFO[language], 0, CTelvixDlg::TEXT_COLOUR, 0, 18);
                util.DrawText(&m_Dlg, 0, 135, 113, 25, DOUBLE_CLICK_TO_SCAN[language], 0, CTelvixDlg::TEXT_COLOUR, 0, 18);
            }
        }
        if (g_DtvState().Get() == 4) {
            if (m_Dlg.m_bWeakShown) {
                util.DrawText(&m_Dlg, 0, 110, 130, 25, SIGNAL_WEAKNESS[language], 0, CTelvixDlg::TEXT_COLOUR, 0, 18);
            } else {
                util.DrawText(&m_Dlg, 0, 110, 130, 25, SIGNAL_WEAKNESS[language], 0, CTelvixDlg::KEY_COLOUR, 0, 18);
                // The window's own pixel, which sits at the screen's (479, 0) until it is dragged.
                dc.FillSolidRect(0, 0, 1, 1, CTelvixDlg::KEY_COLOUR);
            }
        }
        return;
    }

    if (dc.m_ps.fErase)
        dc.FillSolidRect(&dc.m_ps.rcPaint, CTelvixDlg::KEY_COLOUR);
    else
        dc.FillSolidRect(&FULL_SCREEN, CTelvixDlg::KEY_COLOUR);

    const bool radio = m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO;
    if (m_Dlg.m_bHasServices) {
        if (radio) {
            DrawRadioPanel();
            if (m_Dlg.m_bWeak)
                DrawWeakSignalPanel();
        } else if (m_Dlg.m_bWeak) {
            DrawWeakSignalPanel();
        } else {
            dc.FillSolidRect(&FULL_SCREEN, CTelvixDlg::KEY_COLOUR);
        }
    } else {
        if (radio)
            DrawRadioPanel();
        DrawNoProgramPanel();
    }
    m_bFirstPaint = 0;
}

void CTelvixPresentation::DrawRadioPanel()
{
    CAppUtil util;
    util.DrawBitmap(&m_Dlg, 0, 0, 0, 0, 0, 0, &m_Dlg.m_RadioBackground);

    CString text = CTelvixDlg::RADIO_NO_PROGRAM[DtvLanguageIndex()];
    if (m_Dlg.m_nRadioCount > 0) {
        WCHAR caption[512] {};
        bool current = false;
        {
            cInformation::Lock lock(m_Dlg.m_Info);
            if (m_Dlg.m_Info.m_pCurService) {
                CTelvixDlg::FormatServiceCaption(*m_Dlg.m_Info.m_pCurService, caption, std::size(caption));
                current = true;
            }
        }
        if (current) {
            text = caption;
            util.EllipsizeText(&m_Dlg, 105, text);
        }
    }
    const RECT& box = RADIO_NAME_BOX;
    util.DrawText(&m_Dlg, box.left, box.top, box.right - box.left, box.bottom - box.top, text, 0, CTelvixDlg::TEXT_COLOUR, 0, 16);
}

void CTelvixPresentation::InvalidateRadioName()
{
    if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO)
        m_Dlg.InvalidateRect(&RADIO_NAME_BOX, FALSE);
}

void CTelvixPresentation::DrawWeakSignalPanel()
{
    DrawMessagePanel(m_Dlg, SIGNAL_WEAKNESS[DtvLanguageIndex()]);
}

void CTelvixPresentation::DrawNoProgramPanel()
{
    DrawMessagePanel(m_Dlg, PANEL_NO_PROGRAM[DtvLanguageIndex()]);
}

void CTelvixPresentation::SetPipMode(int background, bool notify)
{
    m_nDragMode = 1;
    RECT target = FULL_SCREEN;
    if (background == 1) {
        ResetOsdTimer();
        if (GetFileAttributes(CTelvixDlg::NAVIGATION_IMAGE) == INVALID_FILE_ATTRIBUTES)
            return;
        m_nDragMode = 2;
        m_Dlg.m_nBackgroundState = 2;
        ShowControls(false, 2);
        m_Dlg.m_Info.EnableVideo(0);
        m_Dlg.m_Info.Pause(1);
        g_DtvState().Set(1, 0, u"SetPipMode");
        target = BACKGROUND_PIXEL;
    } else {
        DAPI_SetBrightLevel(m_Dlg.m_DtvParm.brightness);
        m_Dlg.m_nBackgroundState = 1;
        m_Dlg.ApplyMute(m_Dlg.m_DtvParm.mute);
        // Only a service of the mode resumes: a radio service left current must not play on in
        // TV mode, nor the other way round.
        bool ofMode = false;
        {
            cInformation::Lock lock(m_Dlg.m_Info);
            ofMode = m_Dlg.m_Info.m_pCurService && m_Dlg.m_Info.m_pCurService->m_byType == m_Dlg.m_DtvParm.mode;
        }
        m_Dlg.m_Info.Pause(ofMode ? 0 : 1);
        g_DtvState().Set(ofMode ? 4 : 1, 0, u"SetPipMode");
    }

    if (notify) {
        HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE);
        m_Dlg.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        if (home) {
            ::SetWindowPos(home, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            ::SendMessage(home, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
        }
    }

    m_Dlg.MoveWindow(&target, TRUE);
    m_Dlg.SetWindowPos(&CWnd::wndTopMost, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowControls(false, 2);
    ShowControls(true, 0);
}

void CTelvixPresentation::OnLButtonDown(CPoint point)
{
    if (m_Dlg.bDTVFilterInited) {
        DWORD now = GetTickCount();
        if (now - m_dwLastTapTick < DOUBLE_TAP_MS) {
            ShowControls(!m_Dlg.m_bControlsShown, m_Dlg.m_bControlsShown ? 1 : 0);
            // A double tap uses up its second tap, so a third quick tap starts a new pair.
            now = 0;
        }
        m_dwLastTapTick = now;
        // The controls timer runs from the start (the controls show then), so shown controls only
        // need it restarted.
        if (m_Dlg.m_bControlsShown)
            ResetOsdTimer();
        if (m_nDragMode == 2) {
            CPoint onScreen = point;
            m_Dlg.ClientToScreen(&onScreen);
            CRect window;
            m_Dlg.GetWindowRect(&window);
            if (window.PtInRect(onScreen))
                m_bDragging = 1;
        }
    }
}

void CTelvixPresentation::OnLButtonUp()
{
    if (m_Dlg.bDTVFilterInited) {
        m_bDragging = 0;
        if (m_Dlg.m_bControlsShown)
            ResetOsdTimer();
    }
}

void CTelvixPresentation::OnMouseMove(CPoint point)
{
    // The diagnostics gesture: quick moves along the left edge; of each quick pair only the second
    // counts, so a slow drag along the edge never toggles the overlay.
    DWORD now = GetTickCount();
    if (now - m_dwLastEdgeMoveTick < EDGE_MOVE_MS) {
        if (point.x < 2 && ++m_nEdgeMoveCount > 3) {
            m_Dlg.m_bDiagnosticsShown = !m_Dlg.m_bDiagnosticsShown;
            m_nEdgeMoveCount = 0;
            if (!m_Dlg.m_bDiagnosticsShown) {
                CClientDC dc(&m_Dlg);
                dc.FillSolidRect(&CTelvixDlg::DIAGNOSTICS_BOX, CTelvixDlg::KEY_COLOUR);
            }
        }
        m_dwLastEdgeMoveTick = 0;
    } else {
        m_dwLastEdgeMoveTick = now;
    }

    if (m_nDragMode == 2 && m_bDragging) {
        CPoint onScreen = point;
        m_Dlg.ClientToScreen(&onScreen);
        CRect window;
        m_Dlg.GetWindowRect(&window);
        const int width = window.Width();
        const int height = window.Height();
        // The pixel stays wholly on the screen wherever the stylus goes (a window wider than the
        // screen keeps its left edge at 0).
        int left = std::max(0, std::min(static_cast<int>(onScreen.x) - width / 2, static_cast<int>(FULL_SCREEN.right) - width));
        int top = std::max(0, std::min(static_cast<int>(onScreen.y) - height / 2, static_cast<int>(FULL_SCREEN.bottom) - height));
        m_Dlg.MoveWindow(left, top, width, height, TRUE);
        m_Dlg.SetRendererRect(1, left, top, width, height);
    }
}

void CTelvixPresentation::OnActivate(UINT state, BOOL minimised)
{
    if (minimised || state == WA_INACTIVE)
        ShowControls(false, 2);
    else if (state == WA_ACTIVE)
        ShowControls(true, 2);
}

void CTelvixPresentation::ShowControls(bool show, int redrawMode)
{
    if (m_nShowControlsDepth > 0)
        return;
    ++m_nShowControlsDepth;
    int command = show ? SW_SHOWNORMAL : SW_HIDE;
    for (auto& button : m_Dlg.m_Buttons)
        button.ShowWindow(command);
    m_Dlg.m_VolumeBar.ShowWindow(command);
    m_Dlg.m_CaptionLabel.ShowWindow(command);
    if (show) {
        int level = DAPI_GetBatteryLevel();
        m_Dlg.m_pBatteryIcon->SetState(level, 0);
        SetBatteryPicture(level);
        if (redrawMode == 0 || redrawMode == 1)
            m_Dlg.m_ModeLabel.Invalidate();
    }
    m_Dlg.m_ModeLabel.ShowWindow(command);
    m_Dlg.m_bControlsShown = show ? 1 : 0;
    if (show)
        ResetOsdTimer();
    --m_nShowControlsDepth;
}

void CTelvixPresentation::ResetOsdTimer()
{
    m_Dlg.SetTimer(CTelvixDlg::OSD_TIMER_ID, 6000);
}

void CTelvixPresentation::SetBatteryPicture(int level)
{
    UINT picture = IDB_BATTERY_CROSSED;
    if (level >= 0 && level <= 2)
        picture = IDB_BATTERY_EMPTY;
    else if (level == 3)
        picture = IDB_BATTERY_LOW;
    else if (level == 4)
        picture = IDB_BATTERY_HALF;
    else if (level == 5)
        picture = IDB_BATTERY_FULL;
    else if (level == 7)
        picture = IDB_BATTERY_MAINS;
    m_Dlg.m_ModeLabel.SetBitmap(picture);
    m_Dlg.m_bOnBattery = level != 7 ? 1 : 0;
}

void CTelvixPresentation::RefreshBattery(int level, bool redrawControls)
{
    {
        const bool radio = m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO;
        CClientDC dc(&m_Dlg);
        dc.FillSolidRect(&BATTERY_BOX, radio ? CModeLabel::radio_colour : CTelvixDlg::KEY_COLOUR);
    }
    m_Dlg.m_pBatteryIcon->SetState(level, 0);
    SetBatteryPicture(level);
    // The fill above covers the label's place; without a repaint the new level would not show
    // until the controls next come back.
    m_Dlg.m_ModeLabel.Invalidate();
    if (redrawControls) {
        ShowControls(false);
        ShowControls(true);
    }
}
