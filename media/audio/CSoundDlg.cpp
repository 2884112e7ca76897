/*
 * Implements the sound dialog by keeping working copies of the caller's preset and surround flag,
 * which OnInitDialog fills from the caller's pointers. Each tile tap or surround button sends its
 * change to the driver at once, through ApplyPreset or send_surround. OK writes the working copies
 * back to the caller, while X resends only the caller's values that differ from them. m_nChosen is
 * the preset last tapped and m_nShown the one drawn highlighted; every player call is made under
 * the caller's critical section.
 */
#include "media/audio/CSoundDlg.h"

#include "media/audio/MelodoResources.h"
#include "media/audio/WaveDriver.h"
#include "platform/include/SectionLock.h"
#include "support/BitmapSource.h"
#include "support/DAPI.h"

namespace {

constexpr POINT on_place { 138, 205 };
constexpr POINT off_place { 285, 205 };
constexpr int surround_button_size = 56;

UINT tile_picture(int preset, bool selected)
{
    // Each preset has two adjacent pictures, plain then selected: preset 2 selected gives
    // IDB_TILE_FIRST + 5.
    return IDB_TILE_FIRST + 2 * static_cast<UINT>(preset) + (selected ? 1 : 0);
}

} // namespace

CSoundDlg::CSoundDlg(int* eq_preset, BYTE* surround, Cplayerc* player, HWND* navigation_window,
    CRITICAL_SECTION* player_lock, CWnd* parent)
    : CDialog(IDD_SOUND, parent)
    , m_pEqPreset(eq_preset)
    , m_pSurround(surround)
    , m_pPlayer(player)
    , m_phNaviWnd(navigation_window)
    , m_pPlayerLock(player_lock)
{
}

void CSoundDlg::DoDataExchange(CDataExchange* exchange)
{
    DDX_Control(exchange, IDC_SURROUND_ON, m_On);
    DDX_Control(exchange, IDC_SURROUND_OFF, m_Off);
    DDX_Control(exchange, IDC_OK, m_Ok);
    DDX_Control(exchange, IDC_CLOSE_X, m_Close);
}

BOOL CSoundDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Background.LoadBitmap(IDB_SOUND_BACKGROUND);
    // Both start at the caller's preset, so the first paint highlights it and a tap on that same
    // tile redraws nothing.
    m_nChosen = *m_pEqPreset;
    m_nShown = m_nChosen;
    m_bSurroundOn = *m_pSurround;
    m_On.MoveWindow(on_place.x, on_place.y, surround_button_size, surround_button_size);
    m_Off.MoveWindow(off_place.x, off_place.y, surround_button_size, surround_button_size);
    m_Ok.MoveWindow(397, 20, 63, 39);
    m_Close.MoveWindow(418, 205, 53, 51);
    m_Ok.LoadBitmaps(IDB_SOUND_OK, IDB_SOUND_OK + 1);
    m_Close.LoadBitmaps(IDB_SOUND_X, IDB_SOUND_X + 1);
    set_surround_pictures(false);
    SectionLock lock(*m_pPlayerLock);
    // Read once here; key_click decides the backlight on this snapshot, not on later changes of
    // play.
    m_nPlayerState = m_pPlayer->Getsts();
    return TRUE;
}

void CSoundDlg::set_surround_pictures(bool redraw)
{
    // The button of the state in force is orange, the other teal.
    UINT on = m_bSurroundOn ? IDB_ON_ORANGE : IDB_ON_TEAL;
    UINT off = m_bSurroundOn ? IDB_OFF_TEAL : IDB_OFF_ORANGE;
    m_On.LoadBitmaps(on, on + 1);
    m_Off.LoadBitmaps(off, off + 1);
    if (redraw) {
        m_On.Invalidate(FALSE);
        m_Off.Invalidate(FALSE);
    }
}

BOOL CSoundDlg::OnEraseBkgnd(CDC* dc)
{
    support_painting::draw_picture(*dc, m_Background, 0, 0);
    return TRUE;
}

void CSoundDlg::draw_tile(CDC& dc, int preset, bool selected)
{
    // A preset outside the range, such as -1, draws nothing, so an out-of-range caller preset
    // leaves no tile highlighted.
    if (preset < 0 || preset >= eq_preset_count)
        return;
    CBitmap tile;
    // The picture is loaded on each draw and released when tile goes out of scope.
    if (!tile.LoadBitmap(tile_picture(preset, selected)))
        return;
    support_painting::draw_picture(dc, tile, tile_left[preset], tile_top);
}

void CSoundDlg::OnPaint()
{
    CPaintDC dc(this);
    for (int preset = 0; preset < eq_preset_count; ++preset)
        draw_tile(dc, preset, false);
    // Drawn last so the selected picture covers the plain one just drawn in the same place.
    draw_tile(dc, m_nChosen, true);
}

void CSoundDlg::key_click()
{
    // In navigation mode only the click sounds and the backlight setting is left alone.
    if (*m_phNaviWnd) {
        m_Setting.Click();
        return;
    }
    m_Setting.ClickWithBacklight();
    // The backlight stays on while music plays.
    DAPI_EnableBacklightOff(m_nPlayerState == State_Running ? 0 : 1);
}

int CSoundDlg::TileAt(CPoint point)
{
    for (int preset = 0; preset < eq_preset_count; ++preset) {
        // Edges count, so tile 0 spans x 16 to 102 and tile 1 starts at 107; a tap at x 104 finds
        // no tile.
        if (point.x >= tile_left[preset] && point.x <= tile_left[preset] + tile_width && point.y >= tile_top
            && point.y <= tile_top + tile_height)
            return preset;
    }
    return -1;
}

void CSoundDlg::OnLButtonDown(UINT, CPoint point)
{
    int preset = TileAt(point);
    if (preset < 0)
        return;
    key_click();
    m_nChosen = preset;
    // The click has already sounded; the preset already in force is not sent again.
    if (m_nChosen == m_nShown)
        return;
    ApplyPreset(m_nChosen);
    CClientDC dc(this);
    // Only the two changed tiles are redrawn, straight onto the client area rather than through a
    // repaint.
    draw_tile(dc, m_nChosen, true);
    draw_tile(dc, m_nShown, false);
    m_nShown = m_nChosen;
}

void CSoundDlg::ApplyPreset(int preset)
{
    // The lock is held through the pause, the wait and the resume, so the caller's worker cannot
    // touch the player in between.
    SectionLock lock(*m_pPlayerLock);
    if (m_pPlayer->Getsts() != State_Running) {
        send_eq_preset(preset);
        return;
    }
    // Music that plays is held while the driver changes its filter, so the change is not heard as a
    // click in the middle of a buffer.
    m_pPlayer->Pause();
    Sleep(50);
    send_eq_preset(preset);
    m_pPlayer->Play();
}

void CSoundDlg::OnSurroundOn()
{
    key_click();
    if (m_bSurroundOn)
        return;
    m_bSurroundOn = 1;
    set_surround_pictures(true);
    send_surround(true);
}

void CSoundDlg::OnSurroundOff()
{
    key_click();
    if (!m_bSurroundOn)
        return;
    m_bSurroundOn = 0;
    set_surround_pictures(true);
    send_surround(false);
}

void CSoundDlg::OnKeep()
{
    key_click();
    *m_pSurround = m_bSurroundOn;
    *m_pEqPreset = m_nChosen;
    OnOK();
}

void CSoundDlg::OnCancelChanges()
{
    key_click();
    // Compared with the caller's originals, so only what was changed during the dialog is sent
    // back.
    if (m_nChosen != *m_pEqPreset)
        ApplyPreset(*m_pEqPreset);
    if (m_bSurroundOn != *m_pSurround)
        send_surround(*m_pSurround != 0);
    OnOK();
}

BOOL CSoundDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_SURROUND_ON:
            OnSurroundOn();
            return TRUE;
        case IDC_SURROUND_OFF:
            OnSurroundOff();
            return TRUE;
        case IDC_OK:
            OnKeep();
            return TRUE;
        case IDC_CLOSE_X:
            OnCancelChanges();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

LRESULT CSoundDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY && (wparam == DRV_SD_RMV2 || wparam == APP_USB_CONNECTED || wparam == APP_CLOSE))
        EndDialog(closing_result);
    return CDialog::DefWindowProc(message, wparam, lparam);
}

void CSoundDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_Background.DeleteObject();
}
