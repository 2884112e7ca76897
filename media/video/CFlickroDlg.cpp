/*
 * Runs the video player's main screen: ten skinned buttons, a seek bar, the time and volume
 * readouts, and the video rectangle. The rectangle is painted in the video key so the film shows
 * through it. Taps and notify codes run on the interface thread under m_lock. They steer the
 * worker thread through events: m_hEvPlay to start, m_hEvStop to stop, and m_hEvReset after
 * m_nCurIndex changes. OnInitDialog records the interface thread and loads the bookmark before
 * start_worker, and CloseWithSave saves the bookmark before it stops the player and the worker.
 * The worker's seek-bar changes come back as WM_SEEK_BAR, and a film's end is posted as
 * WM_PLAY_NEXT.
 */
#include "media/video/CFlickroDlg.h"

#include "media/video/CFullScreenDlg.h"
#include "media/video/CVideoMsgDlg.h"
#include "platform/include/SectionLock.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// One button's top-left corner and its bitmap id. Entries of button_places are indexed by the
// Button enum, so their order must match it and the actions array in OnInitDialog.
struct ButtonPlace {
    POINT at;
    UINT picture;
};
constexpr ButtonPlace button_places[CFlickroDlg::button_count] = {
    { { 6, 48 }, IDB_PLAY },
    { { 6, 88 }, IDB_PAUSE },
    { { 6, 128 }, IDB_STOP },
    { { 6, 168 }, IDB_PREVIOUS },
    { { 6, 208 }, IDB_NEXT },
    { { 419, 48 }, IDB_FOLDER },
    { { 419, 88 }, IDB_MODE_FIRST },
    { { 419, 128 }, IDB_LOUDER },
    { { 419, 168 }, IDB_SOFTER },
    { { 419, 208 }, IDB_CLOSE },
};

constexpr POINT speaker_at { 3, 13 };
constexpr RECT volume_area { 28, 12, 25, 20 }; // x, y, width, height
constexpr RECT time_area { 330, 255, 130, 20 };
constexpr POINT mode_label_at { 30, 250 };
constexpr RECT name_area { 100, 210, 260, 20 };
// ClearFileName paints a strip 30 pixels high where ShowFileName draws only 20.
constexpr RECT name_clear_area { 100, 210, 260, 30 };
// A second tap within the double-tap time inside this area while the film runs opens the full
// screen (bounds excluded).
constexpr RECT double_tap_area { 65, 50, 425, 250 };
// Six two-digit fields; time_text compares the result's length with time_zero's.
constexpr const char16_t* time_format = u"%02d:%02d:%02d/%02d:%02d:%02d";
constexpr const char16_t* time_zero = u"00:00:00/00:00:00";

// Example: position 3725 and duration 7200 give "01:02:05/02:00:00", since 3725 / 3600 = 1, 125 /
// 60 = 2 and 3725 % 60 = 5.
CString time_text(int position, int duration)
{
    CString text;
    text.Format(time_format, position / 3600, position % 3600 / 60, position % 60, duration / 3600, duration % 3600 / 60,
        duration % 60);
    // A time the screen has no room for (a hundred hours, or a failed reading) shows as zeros.
    if (text.GetLength() != CString(time_zero).GetLength())
        text = time_zero;
    return text;
}

} // namespace

// Passes the dialog template, the number of buttons and the default video volume to CPlayerDlg.
CFlickroDlg::CFlickroDlg()
    : CPlayerDlg(IDD_FLICKRO, button_count, default_video_volume)
{
}

BOOL CFlickroDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // request_seek_bar asks on_interface_thread whether to act at once or post WM_SEEK_BAR, so
    // this must be set before any seek-bar request.
    m_dwInterfaceThread = GetCurrentThreadId();
    set_identity(IDI_FLICKRO, u"video");
    // The player starts silent; OnPaint later applies m_nVolume through DrawVolume.
    m_Player.SetVolume(0);
    set_up_seek_bar({ IDC_SEEK_BAR, IDB_SEEK_TRACK, IDB_SEEK_FILLED, IDB_SEEK_THUMB, IDB_SEEK_THUMB_PRESSED, 51, 15,
        seek_bar_width, seek_bar_height });

    using Action = void (CFlickroDlg::*)();
    // The actions are listed in Button enum order. Each lambda captures its member pointer by
    // value, so each button calls its own action on this dialog.
    const Action actions[button_count] = { &CFlickroDlg::OnPlay, &CFlickroDlg::OnPause, &CFlickroDlg::OnStop,
        &CFlickroDlg::OnPrevious, &CFlickroDlg::OnNext, &CFlickroDlg::OnBrowse, &CFlickroDlg::OnPlayMode,
        &CFlickroDlg::OnVolumeUp, &CFlickroDlg::OnVolumeDown, &CFlickroDlg::OnClose };
    {
        SectionLock lock(m_lock);
        for (int i = 0; i < button_count; ++i) {
            const auto& place = button_places[i];
            create_button(i, place.at.x, place.at.y, button_width, button_height, place.picture,
                [this, action = actions[i]] { (this->*action)(); });
        }
    }

    // The film of the last run is loaded (and started) here, before the worker exists.
    LoadBookmark();
    {
        SectionLock lock(m_lock);
        // With draw false this only picks the mode button's bitmaps for the mode the bookmark
        // left; nothing is repainted.
        set_mode_button(false);
    }
    m_Background.LoadBitmap(IDB_BACKGROUND);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // The worker starts only now, after the bookmark has loaded the film, and gets the reset event
    // it waits on.
    start_worker(m_hEvReset, VideoThreadProc);
    create_battery(battery_timer, IDB_BATTERY_FIRST, IDB_BACKGROUND, 430, 5);
    return TRUE;
}

// ---- Painting ----

void CFlickroDlg::OnPaint()
{
    // The paint DC validates the region; all drawing below happens under the lock the worker also
    // takes.
    CPaintDC paint(this);
    bool first_paint = false;
    {
        SectionLock lock(m_lock);
        m_bPainted = 1;
        for (int i = 0; i < button_count; ++i)
            m_Buttons[i].Paint(this);
        m_pBattery->Draw(TRUE);
        CAppUtil().DrawBitmapOverBackground(this, speaker_at.x, speaker_at.y, &m_Background,
            m_nVolume == 0 ? IDB_SPEAKER_MUTED : IDB_SPEAKER, CAppUtil::transparent_key);
        DrawPlayModeLabel();
        DrawVolume(m_nVolume);
        DrawTime();
        // The video rectangle is filled with the key colour, through which the film shows.
        CBrush key(video_key);
        paint.FillRect(&m_rcVideo, &key);
        // A bookmark that restored a stopped or paused film shows its name on the first paint. The
        // state is then reset so later paints leave the strip alone.
        if (m_nResumeState == State_Stopped || m_nResumeState == State_Paused) {
            ShowFileName();
            m_nResumeState = bookmark_state_empty;
        }
        // std::exchange reads and clears the flag inside the lock, so MSG_VIDEO_READY goes home
        // only once, and only after the lock is released.
        first_paint = std::exchange(m_bFirstPaint, 0) != 0;
    }
    if (first_paint)
        tell_home(MSG_VIDEO_READY);
}

// Example: in mode 0 the button takes IDB_MODE_FIRST + 2 normal and + 3 pressed; the last mode
// wraps to IDB_MODE_FIRST. It repaints only when draw is set and the button is visible.
void CFlickroDlg::set_mode_button(bool draw)
{
    // The button shows the mode a tap selects.
    UINT picture = IDB_MODE_FIRST + 2 * static_cast<UINT>((m_nPlayMode + 1) % play_mode_count);
    m_Buttons[btn_mode].SetBitmaps(this, picture, picture + 1, draw && m_Buttons[btn_mode].m_bVisible ? TRUE : FALSE);
}

void CFlickroDlg::DrawPlayModeLabel()
{
    // One label bitmap per mode, following IDB_MODE_LABEL_FIRST in mode order.
    CAppUtil().DrawBitmapOverBackground(this, mode_label_at.x, mode_label_at.y, &m_Background,
        IDB_MODE_LABEL_FIRST + static_cast<UINT>(m_nPlayMode), CAppUtil::transparent_key);
}

// Draws the speaker and the number and sets the player's volume to the value given, but leaves
// m_nVolume as it is. A mute can therefore draw 0 and an unmute redraw the kept value.
void CFlickroDlg::DrawVolume(int volume)
{
    CAppUtil util;
    // At zero the number is erased, the down button hides and the player goes silent.
    if (volume == 0) {
        util.DrawBitmapOverBackground(this, speaker_at.x, speaker_at.y, &m_Background, IDB_SPEAKER_MUTED, CAppUtil::transparent_key);
        restore_background(volume_area.left, volume_area.top, volume_area.right, volume_area.bottom);
        show_button(btn_volume_down, false);
        m_Player.SetVolume(0);
        return;
    }
    // Any sound brings the speaker back, also after a mute by code 11 at a higher volume.
    util.DrawBitmapOverBackground(this, speaker_at.x, speaker_at.y, &m_Background, IDB_SPEAKER, CAppUtil::transparent_key);
    show_button(btn_volume_down, true);
    // The up button hides once max_volume is reached.
    show_button(btn_volume_up, volume < max_volume);
    CString text;
    // Example: volume 12 is drawn as "12" after its area is restored.
    text.Format(u"%d", volume);
    restore_background(volume_area.left, volume_area.top, volume_area.right, volume_area.bottom);
    util.DrawText(this, volume_area.left, volume_area.top, volume_area.right, volume_area.bottom, text, DT_LEFT | DT_TOP,
        flickro_text_colour, 0, 23);
    m_Player.SetVolume(volume);
}

void CFlickroDlg::DrawTime()
{
    int position = 0;
    int duration = 0;
    m_Player.GetCurTime(&position);
    m_Player.GetTolTime(&duration);
    // A zero length skips the bar, which would divide by it. Example: position 30 of 120 seconds
    // asks for 250 per mille.
    if (duration != 0)
        request_seek_bar(seek_bar_advance, position * 1000 / duration);
    restore_background(time_area.left, time_area.top, time_area.right, time_area.bottom);
    CAppUtil().DrawText(this, time_area.left, time_area.top, time_area.right, time_area.bottom, time_text(position, duration),
        DT_LEFT | DT_TOP, flickro_text_colour, panel_colour, 12);
}

int CFlickroDlg::film_position()
{
    int position = 0;
    int duration = 0;
    // Both readings must return 0 and the length must be positive; otherwise -1 is returned.
    if (m_Player.GetTolTime(&duration) != 0 || duration <= 0 || m_Player.GetCurTime(&position) != 0)
        return -1;
    // The clamp keeps a position past the end at 1000. Example: 45 of 90 seconds gives 500.
    return std::clamp(position * 1000 / duration, 0, 1000);
}

int CFlickroDlg::real_position()
{
    // Example: length 600 s, bar 500, film 498 gives 2 × 600 = 1200 > 1000, so the film's 498
    // wins. With the bar at 499, 600 ≤ 1000 and the bar's place stays.
    int bar = m_Slider.GetPos();
    int film = film_position();
    int duration = 0;
    m_Player.GetTolTime(&duration);
    // Per mille apart times the length in seconds: a thousand is a second.
    if (film < 0 || std::abs(bar - film) * duration <= 1000)
        return bar;
    return film;
}

void CFlickroDlg::follow_seek(int result)
{
    // A failed seek shows where the film stands, or 0 when no position can be read.
    if (result != 0)
        m_Slider.SetPos(std::max(film_position(), 0));
    else
        m_Slider.SetPos(real_position());
}

void CFlickroDlg::ShowFileName()
{
    if (list_empty())
        return;
    CAppUtil util;
    // m_nCurIndex is used as is, so it must lie within the list whenever the list is not empty.
    const CString& path = m_PlayList[m_nCurIndex];
    CString name = path.Mid(util.GetFileNamePos(path));
    // The name after the last path part is cut with an ellipsis to name_area's width field.
    util.EllipsizeText(this, name_area.right, name);
    util.DrawText(this, name_area.left, name_area.top, name_area.right, name_area.bottom, name, DT_LEFT | DT_TOP,
        flickro_text_colour, name_strip_colour, 16);
}

void CFlickroDlg::ClearFileName()
{
    // Forty-eight spaces on a video-key background blank the name strip back to the key colour, so
    // the film shows there again.
    CAppUtil().DrawText(this, name_clear_area.left, name_clear_area.top, name_clear_area.right, name_clear_area.bottom,
        CString(std::u16string(48, u' ').c_str()), DT_LEFT | DT_TOP, flickro_text_colour, video_key, 25);
}

void CFlickroDlg::EnableTransport(BOOL on)
{
    // Previous and next hide together with pause and stop; play is left as it is.
    for (int button : { btn_pause, btn_stop, btn_previous, btn_next })
        show_button(button, on != FALSE);
    // Goes through request_seek_bar, so the worker can call this as well.
    request_seek_bar(on ? seek_bar_enable : seek_bar_disable);
}

// ---- The seek bar ----

void CFlickroDlg::request_seek_bar(SeekBarRequest request, int position)
{
    // On the worker the request travels as WM_SEEK_BAR, with the position as lParam.
    if (on_interface_thread())
        on_seek_bar_request(request, position);
    else
        PostMessage(WM_SEEK_BAR, request, position);
}

void CFlickroDlg::on_seek_bar_request(WPARAM request, int position)
{
    switch (request) {
    case seek_bar_enable:
    case seek_bar_disable:
        m_Slider.EnableWindow(request == seek_bar_enable);
        break;
    case seek_bar_to_zero:
        // Skips SetPos when the bar already stands at 0.
        if (m_Slider.GetPos() != 0)
            m_Slider.SetPos(0);
        break;
    case seek_bar_advance:
        // The bar never moves back by itself: a seek ahead of the clock stays where it was put.
        if (position >= m_Slider.GetPos())
            m_Slider.SetPos(position);
        break;
    default:
        break;
    }
}

void CFlickroDlg::on_seek(UINT code, int position)
{
    // Only tracking and release count. While the thumb is dragged only the time text follows it;
    // the seek itself happens on release.
    if (code != CSkinSlider::code_track && code != CSkinSlider::code_release)
        return;
    SectionLock lock(m_lock);
    // The clock stops so its next tick cannot overwrite the time shown for the thumb. It restarts
    // only when the film was running at release.
    KillTimer(play_timer);
    // The state is read before the seek, which may change it.
    int state = m_Player.Getsts();
    int per_mille = std::clamp(position, 0, 1000);
    int duration = 0;
    m_Player.GetTolTime(&duration);
    restore_background(time_area.left, time_area.top, time_area.right, time_area.bottom);
    // Example: a 600-second film at 250 per mille shows "00:02:30/00:10:00".
    CAppUtil().DrawText(this, time_area.left, time_area.top, time_area.right, time_area.bottom,
        time_text(duration * per_mille / 1000, duration), DT_LEFT | DT_TOP, flickro_text_colour, panel_colour, 12);
    if (code != CSkinSlider::code_release)
        return;
    int result = m_Player.SetPos(per_mille);
    if (result != 0)
        m_bSeekFailed = 1;
    follow_seek(result);
    DrawTime();
    if (state != State_Running)
        return;
    // Released at the very end while running, the screen goes straight to the next film.
    if (per_mille == 1000) {
        StepIndex();
        return;
    }
    m_Player.Play();
    SetTimer(play_timer, 1000, nullptr);
}

// ---- Taps and buttons ----

void CFlickroDlg::OnLButtonDown(UINT, CPoint point)
{
    // Capture keeps the stylus events with this window even when the stylus leaves it.
    SetCapture();
    bool running = false;
    int held = button_count;
    {
        SectionLock lock(m_lock);
        // button_count here means no button was hit, as the test below reads it.
        held = m_nHeld = CImgBtn::StylusDown(this, m_Buttons.get(), button_count, point);
        running = m_Player.Getsts() == State_Running;
    }
    DWORD now = GetTickCount();
    // Unlike the areas above, this RECT is read as left, top, right, bottom.
    bool in_area = point.x > double_tap_area.left && point.x < double_tap_area.right && point.y > double_tap_area.top
        && point.y < double_tap_area.bottom;
    // The DWORD difference stays right across a tick-count wrap. Example: taps at 1000 and 1300 ms
    // give 300 < 401, which opens the full screen.
    if (held == button_count && in_area && running && now - m_dwLastTap < double_tap_ms) {
        open_full_screen();
        return;
    }
    // A tap that did not open the full screen becomes the first of a new pair.
    m_dwLastTap = now;
}

void CFlickroDlg::open_full_screen()
{
    // The full screen takes the touches from here on.
    ReleaseCapture();
    // The battery stops refreshing while the child screen is up and resumes after it.
    m_pBattery->Refresh(FALSE);
    CFullScreenDlg screen(this);
    // APP_CLOSE returned by the child ends this screen as well.
    if (screen.DoModal() == static_cast<int>(APP_CLOSE)) {
        CloseWithSave();
        return;
    }
    m_pBattery->Refresh(TRUE);
}

void CFlickroDlg::OnPlay()
{
    TapClick();
    SectionLock lock(m_lock);
    start_play();
}

void CFlickroDlg::start_play()
{
    // Set first, so that a SignalReset reached through StepIndex below does not redraw the name.
    m_bWantPlay = 1;
    ClearFileName();
    if (m_bSeekFailed) {
        // The film could not be set where it was asked for: play goes on with the next one.
        m_bSeekFailed = 0;
        StepIndex();
        return;
    }
    // The worker starts play on this event.
    SetEvent(m_hEvPlay);
    show_button(btn_play, false);
}

void CFlickroDlg::OnPause()
{
    TapClick();
    SectionLock lock(m_lock);
    // The buttons switch even when nothing runs, so a tap always leaves play offered.
    show_button(btn_pause, false);
    show_button(btn_play, true);
    if (m_Player.Getsts() != State_Running)
        return;
    m_bWantPlay = 0;
    ShowFileName();
    m_Player.Pause();
    m_nIntendedState = intended_paused;
    // The backlight may turn off again while the film is paused.
    DAPI_EnableBacklightOff(1);
    KillTimer(play_timer);
}

void CFlickroDlg::OnStop()
{
    TapClick();
    SectionLock lock(m_lock);
    request_stop();
}

void CFlickroDlg::request_stop()
{
    show_button(btn_pause, false);
    show_button(btn_stop, false);
    // Already stopped: only the buttons change.
    if (m_Player.Getsts() == State_Stopped)
        return;
    m_bWantPlay = 0;
    // The worker stops the film on this event, and the name is drawn into the freed strip.
    SetEvent(m_hEvStop);
    ShowFileName();
}

void CFlickroDlg::OnPrevious()
{
    TapClick();
    SectionLock lock(m_lock);
    if (list_empty())
        return;
    // Example: with three films, index 0 goes to 2.
    if (--m_nCurIndex < 0)
        m_nCurIndex = list_size() - 1;
    SignalReset();
}

void CFlickroDlg::OnNext()
{
    TapClick();
    SectionLock lock(m_lock);
    StepIndex();
}

void CFlickroDlg::StepIndex()
{
    // An empty list leaves the index and the worker untouched. Example: with three films, index 2
    // goes to 0.
    if (list_empty())
        return;
    if (++m_nCurIndex >= list_size())
        m_nCurIndex = 0;
    SignalReset();
}

void CFlickroDlg::SignalReset()
{
    // A seek that failed belonged to the film that goes now.
    m_bSeekFailed = 0;
    // The worker reloads on this event. The name is redrawn here only when no play is wanted,
    // since no film will cover the strip.
    SetEvent(m_hEvReset);
    if (!m_bWantPlay) {
        ClearFileName();
        ShowFileName();
    }
}

void CFlickroDlg::OnPlayMode()
{
    TapClick();
    SectionLock lock(m_lock);
    // Example: with three modes, mode 2 goes back to 0.
    m_nPlayMode = (m_nPlayMode + 1) % play_mode_count;
    set_mode_button(true);
    DrawPlayModeLabel();
}

void CFlickroDlg::OnClose()
{
    TapClick();
    CloseWithSave();
}

void CFlickroDlg::OnCancel()
{
    // Escape or IDCANCEL ends the screen the same way as the close button.
    CloseWithSave();
}

// ---- Messages ----

void CFlickroDlg::OnTimer(UINT_PTR id)
{
    if (id == play_timer) {
        SectionLock lock(m_lock);
        // Each play tick redraws the time and moves the bar.
        DrawTime();
    } else if (id == error_timer) {
        show_error();
    }
    CDialog::OnTimer(id);
}

void CFlickroDlg::show_error()
{
    // The timer is killed first; the modal loop below would otherwise deliver it again and open a
    // second message.
    KillTimer(error_timer);
    CVideoMsgDlg message(this);
    if (message.DoModal() == static_cast<int>(APP_CLOSE)) {
        CloseWithSave();
        return;
    }
    SectionLock lock(m_lock);
    // Afterwards play is offered, pause and stop hide, and m_bListChanged is cleared.
    show_button(btn_play, true);
    m_bListChanged = 0;
    show_button(btn_pause, false);
    show_button(btn_stop, false);
}

void CFlickroDlg::on_player_notify()
{
    SectionLock lock(m_lock);
    long event = -1;
    // A nonzero return from GetEvent means an event was taken; the loop drains them.
    while (m_Player.GetEvent(&event) != 0) {
        long taken = std::exchange(event, -1);
        // While another screen plays a file through the player, its end is no film's end.
        if (m_bPlayerLent)
            continue;
        // The first event other than completion ends the loop.
        if (taken != PLAYER_COMPLETE)
            break;
        // Mode 1 stops at the film's end.
        if (m_nPlayMode == 1) {
            request_stop();
            break;
        }
        if (list_empty())
            break;
        // Mode 2 plays the same film again, mode 0 the next, after the last the first. The index
        // travels in the message, so the current one stays valid meanwhile.
        int next = m_nPlayMode == 2 ? m_nCurIndex : (m_nCurIndex + 1) % list_size();
        // Example: five films at index 4 in mode 0 post index 0.
        PostMessage(WM_PLAY_NEXT, static_cast<WPARAM>(next), 0);
    }
}

void CFlickroDlg::OnPlayNextMsg(int index)
{
    SectionLock lock(m_lock);
    // The index is checked again because the list may have changed between posting and handling.
    if (m_bPlayerLent || index < 0 || index >= list_size())
        return;
    m_nCurIndex = index;
    SignalReset();
}

LRESULT CFlickroDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_PLAY_NEXT is handled before the base class sees it.
    if (message == WM_PLAY_NEXT) {
        OnPlayNextMsg(static_cast<int>(wparam));
        return 0;
    }
    return CPlayerDlg::WindowProc(message, wparam, lparam);
}

void CFlickroDlg::on_kivo_notify(WPARAM code, LPARAM)
{
    switch (code) {
    case APP_MEDIA_RUN: {
        SectionLock lock(m_lock);
        // Only a film that was running when the stop or pause code came is resumed.
        if (m_nNotifiedState == State_Running)
            m_Player.Play();
        break;
    }
    case APP_MEDIA_STOP: {
        SectionLock lock(m_lock);
        // The state is kept for APP_MEDIA_RUN.
        m_nNotifiedState = m_Player.Getsts();
        if (m_nNotifiedState == State_Paused || m_nNotifiedState == State_Running)
            m_Player.Stop();
        break;
    }
    case APP_MEDIA_PAUSE: {
        SectionLock lock(m_lock);
        m_nNotifiedState = m_Player.Getsts();
        if (m_nNotifiedState == State_Running)
            m_Player.Pause();
        break;
    }
    case APP_MEDIA_MUTE: {
        SectionLock lock(m_lock);
        // DrawVolume(0) silences the player without changing m_nVolume, so APP_MEDIA_UNMUTE
        // restores the kept volume.
        DrawVolume(0);
        break;
    }
    case APP_MEDIA_UNMUTE: {
        SectionLock lock(m_lock);
        DrawVolume(m_nVolume);
        break;
    }
    case DRV_SD_RMV2:
        // Noted before the close sequence runs.
        m_bCardRemoved = 1;
        CloseWithSave();
        break;
    case APP_SD_NONE:
    case APP_USB_CONNECTED:
    case APP_CLOSE:
        CloseWithSave();
        break;
    default:
        break;
    }
}

// ---- The end ----

void CFlickroDlg::CloseWithSave()
{
    // The first call runs the whole sequence; any later call only ends the dialog.
    if (std::exchange(m_bClosing, 1)) {
        OnOK();
        return;
    }
    m_bQuit = 1;
    // The state is saved before the player stops, so that it says what was playing.
    SaveBookmark();
    {
        SectionLock lock(m_lock);
        // The player is stopped under the lock the worker and the child screens share.
        m_Player.Stop();
    }
    // The worker is woken with the stop event, the clock is stopped, and stop_worker runs before
    // the dialog ends.
    SetEvent(m_hEvStop);
    KillTimer(play_timer);
    stop_worker(m_hEvReset);
    OnOK();
}

void CFlickroDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // A screen ended otherwise than by the close sequence still lets its worker go first.
    stop_worker(m_hEvReset);
    // The battery goes first; the player's filters are deleted under the shared lock.
    m_pBattery.reset();
    {
        SectionLock lock(m_lock);
        m_Player.deleteFilters();
    }
    m_Background.DeleteObject();
}
