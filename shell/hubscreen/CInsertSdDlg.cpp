/*
 * Shows the card request over the whole screen on the driver's card notification, choosing by
 * which programs the shared state marks as running, and holds it back while the start warning
 * window exists until the page broadcasts the show-warnings message. The reason received is kept
 * and painted as the picture, and the OK button is hidden while USB is connected and the card is
 * missing.
 */
#include "shell/hubscreen/CInsertSdDlg.h"

#include "shell/hubscreen/HubscreenPaint.h"
#include "shell/hubscreen/HubscreenResources.h"
#include "shell/hubscreen/HubscreenState.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"

CInsertSdDlg::CInsertSdDlg()
    : CWarningDlg(IDD_INSERT_SD, u"hubscreen.sd", true)
{
}

// True for the two missing-card reasons while USB is connected: then the OK button is hidden, and
// the card-ready notification hides the window.
bool CInsertSdDlg::ok_hidden() const
{
    return (m_nReason == SD_REASON_MEDIA_LOST || m_nReason == SD_REASON_MISSING) && hubscreen_state().usb_connected;
}

// A warning held back may be shown long after its reason arose: by then the card may be back in,
// or out, or unlocked, and a window about a cause that has gone would only wait to be closed.
bool CInsertSdDlg::reason_holds() const
{
    constexpr LPCWSTR card_store = u"SD Memory Card";
    bool card_present = hubscreen_state().card_present;
    switch (m_nReason) {
    case SD_REASON_MEDIA_LOST:
    case SD_REASON_MISSING:
        return !card_present;
    case SD_REASON_NOT_FAT:
        return card_present && CAppUtil().CheckStoreFormat(card_store) != 0;
    case SD_REASON_WRITE_PROTECTED:
        return card_present && CAppUtil().IsStoreReadOnly(card_store) == 0;
    default:
        return card_present;
    }
}

LRESULT CInsertSdDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY) {
        if (wparam == APP_SD_READY && ok_hidden()) {
            HideWarning();
        } else if (wparam == DRV_SD_RMV2) {
            m_nReason = lparam;
            WORD mask = hubscreen_state().running_mask;
            // Any of bits 1 to 4 shows the warning at once; bit 0 alone only writes a debug line;
            // with none of these set, the start warning window decides.
            if (mask & 0x1E) {
                ShowWarning();
            } else if (mask & 0x01) {
                OutputDebugString(u"-recv DRV_SD_RMV2 and dtv only, no action\n");
            } else if (FindWindow(nullptr, u"start warning of hubscreen")) {
                m_bHeldBack = TRUE;
                HideWarning();
            } else {
                ShowWarning();
            }
            show_ok(!ok_hidden());
            Invalidate(FALSE);
        } else if (wparam == APP_USB_REMOVED && m_bVisible) {
            HideWarning();
        }
    } else if (message == MSG_SHOW_WARNINGS && m_bHeldBack) {
        m_bHeldBack = FALSE;
        if (reason_holds()) {
            show_ok(!ok_hidden());
            ShowWarning();
            Invalidate(FALSE);
        }
    }
    return CWarningDlg::WindowProc(message, wparam, lparam);
}

void CInsertSdDlg::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    draw_resource_bitmap(dc, IDB_WARNING_BACKGROUND, 0, 0);
    // The reason doubles as the bitmap's resource id, so the initial 152 draws picture 152 at (80,
    // 60).
    draw_resource_bitmap(dc, static_cast<UINT>(m_nReason), 80, 60);
    EndPaint(m_hWnd, &paint);
}
