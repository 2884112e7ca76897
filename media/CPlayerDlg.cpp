/*
 * Holds the base that the audio and video player screens share: it builds the dialog's parts
 * through helpers that derived screens call, paints, tracks stylus presses and routes window
 * messages. A stylus press records the held button under m_lock. The release completes the press
 * and takes the action that the button's release callback stored in m_pfnClicked, then runs that
 * action after the lock is dropped. stop_worker undoes start_worker and closes the events only
 * after the thread has returned. WindowProc and DefWindowProc pass seek-bar, player and
 * home-screen messages to the derived screen's pure virtual handlers.
 */
#include "media/CPlayerDlg.h"

#include "media/BatteryNotice.h"
#include "platform/include/SectionLock.h"
#include "shell/notify/KivoNotify.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>
#include <utility>

// m_nHeld starts at button_count, the value that means no button is held.
CPlayerDlg::CPlayerDlg(UINT dialog, int button_count, int volume)
    : CDialog(dialog)
    , m_nVolume(volume)
    , m_Buttons(std::make_unique<CImgBtn[]>(static_cast<size_t>(button_count)))
    , m_nButtons(button_count)
    , m_nHeld(button_count)
{
    // The critical section lives exactly as long as the object: the destructor deletes it.
    InitializeCriticalSection(&m_lock);
}

CPlayerDlg::~CPlayerDlg()
{
    DeleteCriticalSection(&m_lock);
}

void CPlayerDlg::set_identity(UINT icon_id, const char16_t* title)
{
    HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(icon_id));
    // The same icon is used as both the large and the small icon.
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    SetWindowText(title);
    // Player events then arrive at WindowProc, which calls on_player_notify.
    m_Player.SetNotify(m_hWnd, WM_PLAYER_NOTIFY);
}

void CPlayerDlg::set_up_seek_bar(const SeekBarLook& look)
{
    m_Slider.SubclassDlgItem(look.control, this);
    // Positions given to the bar run from 0 to seek_range (999).
    m_Slider.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, seek_range));
    m_Slider.SetBitmaps(look.track, look.filled, look.thumb, look.thumb_pressed);
    m_Slider.MoveWindow(look.x, look.y, look.width, look.height);
    m_Slider.SetPos(0);
}

void CPlayerDlg::create_button(int index, int x, int y, int width, int height, UINT picture, std::function<void()> action)
{
    // The index is not checked, so it must be below m_nButtons.
    CImgBtn& button = m_Buttons[static_cast<size_t>(index)];
    button.Create(x, y, width, height, picture, picture + 1);
    // The release callback does not run the action; it only stores a copy in m_pfnClicked, which
    // OnLButtonUp takes once StylusUp has returned.
    button.m_pfnOnRelease = [this, action = std::move(action)](CWnd*) { m_pfnClicked = action; };
}

void CPlayerDlg::create_battery(UINT_PTR timer, UINT first_picture, UINT background, int x, int y)
{
    // The six battery pictures are consecutive resource ids starting at first_picture.
    m_pBattery = std::make_unique<CBatteryIcon>(this, timer, first_picture, first_picture + 1, first_picture + 2,
        first_picture + 3, first_picture + 4, first_picture + 5, background, x, y, x, y);
    m_pBattery->SetState(DAPI_GetBatteryLevel(), FALSE);
}

void CPlayerDlg::start_worker(HANDLE& own_event, LPTHREAD_START_ROUTINE worker)
{
    // The quit flag is cleared before the thread starts, so a worker started after an earlier stop
    // does not see the old 1.
    m_bQuit = 0;
    own_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The own and play events are auto-reset, so each SetEvent wakes one wait. The stop event is
    // manual-reset and stays signalled.
    m_hEvPlay = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hEvStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The dialog itself is the thread's parameter.
    m_hThread = CreateThread(nullptr, 0, worker, this, 0, nullptr);
}

void CPlayerDlg::stop_worker(HANDLE& own_event)
{
    // With no thread running, only the events are closed.
    if (m_hThread) {
        // The quit flag is set before the stop event, so the worker sees it when it wakes.
        m_bQuit = 1;
        // The worker never waits on this thread, so the wait ends even while it loads a file.
        do
            SetEvent(m_hEvStop);
        while (WaitForSingleObject(m_hThread, 200) == WAIT_TIMEOUT);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // Only now that the worker has ended are its events closed: they were signalled above.
    for (HANDLE* event : { &own_event, &m_hEvPlay, &m_hEvStop }) {
        // Null handles are skipped, and each handle is set to null, so a second call does nothing.
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}

// ---- Painting ----

BOOL CPlayerDlg::OnEraseBkgnd(CDC* dc)
{
    support_painting::draw_picture(*dc, m_Background, 0, 0);
    // The slider is invalidated without erasing, so it redraws over the background just drawn.
    m_Slider.Invalidate(FALSE);
    return FALSE;
}

void CPlayerDlg::restore_background(int x, int y, int width, int height)
{
    // The same rectangle of m_Background is copied to the same place on the window.
    CAppUtil().DrawBitmap(this, x, y, width, height, x, y, &m_Background);
}

void CPlayerDlg::show_button(int index, bool on)
{
    CImgBtn& button = m_Buttons[static_cast<size_t>(index)];
    // The old state is read before Enable, so a call that changes nothing draws nothing.
    bool was_on = button.m_bEnabled != 0;
    button.Enable(on ? TRUE : FALSE);
    // Before m_bPainted is set, only the enabled flag changes.
    if (!m_bPainted || was_on == on)
        return;
    if (on) {
        button.Paint(this);
        return;
    }
    // For example, left 10 and right 60 give a width of 50.
    int width = button.m_nRight - button.m_nLeft;
    int height = button.m_nBottom - button.m_nTop;
    restore_background(button.m_nLeft, button.m_nTop, width, height);
}

void CPlayerDlg::tell_home(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The home window is looked up by title on every call. If it is not found, the message is
    // dropped. SendMessage waits until home has handled it.
    if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
        ::SendMessage(home, message, wparam, lparam);
}

// ---- Taps and buttons ----

void CPlayerDlg::OnLButtonDown(UINT, CPoint point)
{
    // Capture makes the release arrive here even when it happens outside the window.
    SetCapture();
    SectionLock lock(m_lock);
    // StylusDown returns the held button's index, or m_nButtons for none.
    m_nHeld = CImgBtn::StylusDown(this, m_Buttons.get(), m_nButtons, point);
}

void CPlayerDlg::OnLButtonUp(UINT, CPoint point)
{
    ReleaseCapture();
    std::function<void()> clicked;
    {
        SectionLock lock(m_lock);
        // m_nHeld goes back to none as it is read, so a second release finds nothing held.
        int held = std::exchange(m_nHeld, m_nButtons);
        CImgBtn::StylusUp(this, m_Buttons.get(), m_nButtons, held, point);
        // The action is taken and cleared under the lock, so each click runs at most once.
        clicked = std::exchange(m_pfnClicked, nullptr);
    }
    // The action runs without the lock: a screen it opens must leave the worker free to go on.
    if (clicked)
        clicked();
}

void CPlayerDlg::TapClick()
{
    m_Setting.ClickWithBacklight();
    SectionLock lock(m_lock);
    // The backlight may switch off unless play is intended. m_nIntendedState is read under the
    // lock because the worker shares it.
    DAPI_EnableBacklightOff(m_nIntendedState == intended_playing ? 0 : 1);
}

void CPlayerDlg::OnVolumeDown()
{
    TapClick();
    SectionLock lock(m_lock);
    // At 0 the volume stays 0.
    m_nVolume = std::max(m_nVolume - 1, 0);
    DrawVolume(m_nVolume);
}

void CPlayerDlg::OnVolumeUp()
{
    TapClick();
    SectionLock lock(m_lock);
    // At max_volume (25) the volume stays 25.
    m_nVolume = std::min(m_nVolume + 1, max_volume);
    DrawVolume(m_nVolume);
}

// ---- Messages ----

LRESULT CPlayerDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_HSCROLL:
        // Only the seek bar's scrolls are handled. LOWORD is the scroll code and HIWORD the
        // position.
        if (reinterpret_cast<HWND>(lparam) == m_Slider.GetSafeHwnd())
            on_seek(LOWORD(wparam), HIWORD(wparam));
        break;
    case WM_PLAYER_NOTIFY:
        on_player_notify();
        // These app messages are handled fully and skip default processing.
        return 0;
    case WM_SEEK_BAR:
        on_seek_bar_request(wparam, static_cast<int>(lparam));
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

LRESULT CPlayerDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // A battery notice is consumed by the battery icon; other notices go to on_kivo_notify.
    // m_pBattery must have been created by create_battery. Both kinds still reach
    // CDialog::DefWindowProc.
    if (message == WM_KIVO_NOTIFY && !show_battery_notice(*m_pBattery, wparam, lparam))
        on_kivo_notify(wparam, lparam);
    return CDialog::DefWindowProc(message, wparam, lparam);
}
