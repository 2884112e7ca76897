/*
 * Runs the audio player's main screen on top of CPlayerDlg. It lays out and paints the buttons,
 * clock, title, artist, volume and labels, and keeps a play order over the play list. Loading,
 * playing and stopping happen on a worker thread woken by three events. Interface handlers and the
 * worker take m_lock before touching the player, the order or the screen, and the worker asks for
 * seek-bar changes by posting WM_SEEK_BAR. m_nDigits remembers what the clock shows, so only
 * changed digits are redrawn. OnDestroy stops play, saves the bookmark and stops the worker before
 * releasing the player and pictures.
 */
#include "media/audio/CMelodoDlg.h"

#include "media/audio/CSoundDlg.h"
#include "media/audio/WaveDriver.h"
#include "platform/include/SectionLock.h"
#include "shell/notify/KivoNotify.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

struct MainButtonPlace {
    RECT rect; // x, y, width, height
    UINT picture;
};
// Row i places the button with index i of Button, so this table, the enum and the action table in
// OnInitDialog must keep the same order.
constexpr MainButtonPlace main_button_places[CMelodoDlg::button_count] = {
    { { 7, 205, 52, 51 }, IDB_VOLUME_DOWN },
    { { 59, 205, 52, 51 }, IDB_VOLUME_UP },
    { { 123, 205, 56, 56 }, IDB_PREVIOUS },
    { { 182, 205, 56, 56 }, IDB_NEXT },
    { { 241, 205, 56, 56 }, IDB_STOP },
    { { 300, 205, 56, 56 }, IDB_PLAY },
    { { 414, 60, 55, 34 }, IDB_LIST },
    { { 414, 104, 55, 34 }, IDB_MODE_FIRST },
    { { 414, 148, 55, 34 }, IDB_SOUND },
    { { 418, 205, 53, 51 }, IDB_CLOSE },
    { { 365, 210, 45, 45 }, IDB_NAVIGATION },
};

// The six digit places of the time and the two colons.
constexpr int digit_x[6] = { 240, 258, 294, 312, 348, 366 };
constexpr int colon_x[2] = { 276, 330 };
constexpr int time_y = 70;

// Like the button places, these areas keep width and height in right and bottom, the form
// restore_background and draw_text take.
constexpr RECT artist_area { 135, 120, 200, 25 };
constexpr RECT title_area { 135, 155, 200, 25 };
constexpr RECT message_area { 240, 71, 150, 25 };
constexpr RECT empty_list_area { 240, 68, 140, 28 };
constexpr RECT volume_area { 56, 68, 25, 25 };
constexpr RECT position_area { 25, 155, 85, 35 };
constexpr RECT surround_area { 190, 70, 46, 25 };

// The shuffle's random numbers come from the process's own sequence.
unsigned draw_random()
{
    return static_cast<unsigned>(std::rand());
}

// At most max_path_units units are copied and a zero follows them, so a longer path is cut short;
// max_path_units must stay below 256 to leave room for that zero.
void copy_path(WCHAR (&target)[256], const CString& path)
{
    size_t units = std::min<size_t>(static_cast<size_t>(path.GetLength()), max_path_units);
    std::copy_n(static_cast<LPCWSTR>(path), units, target);
    target[units] = 0;
}

} // namespace

CMelodoDlg::CMelodoDlg()
    : CPlayerDlg(IDD_MELODO, button_count, default_volume)
{
}

BOOL CMelodoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_PlayList.RemoveAll();
    set_identity(IDI_MELODO, u"audio");

    // Whether the navigation window exists decides the mode for the whole run. With it, the
    // backlight may not switch off, the navigation background is used and the volume buttons are
    // disabled. Without it, the navigation button is disabled.
    m_hNaviWnd = FindWindow(nullptr, NAVI_WINDOW_TITLE);
    DAPI_EnableBacklightOff(navigation_mode() ? 0 : 1);
    m_Background.LoadBitmap(navigation_mode() ? IDB_BACKGROUND_NAVI : IDB_BACKGROUND);
    for (int mode = 0; mode < play_mode_count; ++mode)
        m_ModeLabels[mode].LoadBitmap(IDB_MODE_LABEL_FIRST + static_cast<UINT>(mode));
    m_Colon.LoadBitmap(IDB_COLON);
    for (int digit = 0; digit < 10; ++digit)
        m_Digits[digit].LoadBitmap(IDB_DIGIT_FIRST + static_cast<UINT>(digit));
    create_battery(battery_timer, IDB_BATTERY_FIRST, navigation_mode() ? IDB_BACKGROUND_NAVI : IDB_BACKGROUND, 420, 15);
    set_up_seek_bar({ IDC_SEEK_BAR, IDB_SEEK_TRACK, IDB_SEEK_FILLED, IDB_SEEK_THUMB, IDB_SEEK_THUMB_PRESSED, 20, 15,
        seek_bar_width, seek_bar_height });
    start_worker(m_hEvNext, PlayerThreadProc);

    using Action = void (CMelodoDlg::*)();
    // Listed in Button order, so index i pairs the place in main_button_places with its action.
    const Action actions[button_count] = { &CMelodoDlg::OnVolumeDown, &CMelodoDlg::OnVolumeUp,
        &CMelodoDlg::OnPrevious, &CMelodoDlg::OnNext, &CMelodoDlg::OnStop, &CMelodoDlg::OnPlay, &CMelodoDlg::OnPlayList,
        &CMelodoDlg::OnPlayMode, &CMelodoDlg::OnSound, &CMelodoDlg::OnClose, &CMelodoDlg::OnNavigation };
    {
        // Buttons are created under m_lock because the worker's show_button and set_play_picture
        // calls change the same buttons.
        SectionLock lock(m_lock);
        for (int i = 0; i < button_count; ++i) {
            const auto& place = main_button_places[i];
            create_button(i, place.rect.left, place.rect.top, place.rect.right, place.rect.bottom, place.picture,
                [this, action = actions[i]] { (this->*action)(); });
        }
        // The mode picture is set without drawing, since nothing has been painted yet; OnPaint
        // draws every button.
        set_mode_button(false);
        if (navigation_mode()) {
            m_Buttons[btn_volume_down].Enable(FALSE);
            m_Buttons[btn_volume_up].Enable(FALSE);
        } else {
            m_Buttons[btn_navigation].Enable(FALSE);
        }
    }

    // The equaliser preset and surround are sent after LoadBookmark, so the driver gets the values
    // present once it has run.
    LoadBookmark();
    send_eq_preset(m_nEqPreset);
    if (m_bSurround)
        send_surround(true);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// ---- Painting ----

void CMelodoDlg::OnPaint()
{
    CPaintDC paint(this);
    bool first_paint = false;
    {
        SectionLock lock(m_lock);
        // m_bPainted lets LoadCurrentInfo, ShowStopped, PlayCurrent and set_play_picture draw from
        // now on.
        m_bPainted = 1;
        // An empty list takes the transport buttons away before they are painted.
        if (list_empty()) {
            for (int i : { btn_previous, btn_next, btn_stop, btn_play })
                m_Buttons[i].Enable(FALSE);
            m_Slider.EnableWindow(FALSE);
        }
        for (int i = 0; i < button_count; ++i)
            m_Buttons[i].Paint(this);
        m_pBattery->Draw(TRUE);
        CAppUtil util;
        for (auto [id, y] : { std::pair { IDB_ARTIST_ICON, 120 }, std::pair { IDB_TITLE_ICON, 155 } }) {
            CBitmap icon;
            icon.LoadBitmap(id);
            util.DrawBitmapTransparent(this, 110, y, &icon, CAppUtil::transparent_key);
        }
        restore_background(title_area.left, title_area.top, title_area.right, title_area.bottom);
        restore_background(artist_area.left, artist_area.top, artist_area.right, artist_area.bottom);
        // Setting all six digits to -1 makes the DrawTime below redraw every digit over the
        // freshly painted background.
        std::fill(std::begin(m_nDigits), std::end(m_nDigits), -1);
        DrawPlayModeLabel();
        DrawEqLabel();
        DrawSurroundMark();
        if (!list_empty()) {
            m_nScrollTick = 0;
            DrawTitleArtist(m_AudioInfo, TRUE);
            int seconds = 0;
            m_Player.GetCurTime(&seconds);
            DrawTime(seconds);
            DrawListPos();
        } else {
            draw_text(empty_list_area.left, empty_list_area.top, empty_list_area.right, empty_list_area.bottom,
                u"播放列表為空", DT_LEFT | DT_TOP, 22);
        }
        if (!navigation_mode()) {
            CBitmap speaker;
            speaker.LoadBitmap(m_nVolume == 0 ? IDB_SPEAKER_MUTED : IDB_SPEAKER);
            util.DrawBitmapTransparent(this, 30, 70, &speaker, CAppUtil::transparent_key);
            DrawVolume(m_nVolume);
        }
        // std::exchange clears m_bFirstPaint and yields its old value, so only the first paint
        // reports MSG_AUDIO_READY, and it does so after the lock is released.
        first_paint = std::exchange(m_bFirstPaint, 0) != 0;
    }
    if (first_paint)
        tell_home(MSG_AUDIO_READY);
}

void CMelodoDlg::draw_text(int x, int y, int width, int height, const CString& text, UINT format, int size)
{
    CAppUtil().DrawText(this, x, y, width, height, text, format, melodo_text_colour, 0, size);
}

void CMelodoDlg::DrawTitleArtist(const _tag_AUDIO_INFO& info, BOOL full)
{
    // While the sound dialog covers the screen nothing is drawn, and the scroll does not advance.
    if (m_bSoundDlgOpen)
        return;
    CAppUtil util;
    // A missing title or artist is drawn as six spaces in the full view and is skipped in the
    // scrolling view.
    CString title = info.title_valid ? CString(info.title) : CString(u"      ");
    CString artist = info.artist_valid ? CString(info.artist) : CString(u"      ");
    // With the tick at zero and full set, both fields are shortened to fit 120 and drawn whole.
    // Otherwise each valid field scrolls: drawing starts at m_nScrollTick modulo its length and is
    // clipped to 150. For a nine-character title at tick 11, drawing starts at character 2.
    if (m_nScrollTick == 0 && full) {
        for (auto [area, text] : { std::pair { title_area, title }, std::pair { artist_area, artist } }) {
            restore_background(area.left, area.top, area.right, area.bottom);
            util.EllipsizeText(this, 120, text);
            draw_text(area.left, area.top, area.right, area.bottom, text, DT_LEFT | DT_TOP, 20);
        }
    } else {
        for (auto [area, text, valid] : { std::tuple { title_area, title, info.title_valid }, std::tuple { artist_area, artist, info.artist_valid } }) {
            int length = text.GetLength();
            if (length == 0 || !valid)
                continue;
            auto start = static_cast<WORD>(m_nScrollTick % length);
            if (util.ClipTextFrom(this, text, start, 150) == -1)
                continue;
            util.DrawTextOverBackground(this, area.left, area.top, area.right, area.bottom, text, DT_LEFT | DT_TOP,
                melodo_text_colour, panel_colour, 20, &m_Background);
        }
    }
    // Each call moves the scroll one step; callers set m_nScrollTick to 0 to start again from the
    // shortened full view.
    ++m_nScrollTick;
}

void CMelodoDlg::DrawTime(int seconds)
{
    // For 3725 seconds the digits are 0,1,0,2,0,5, shown as 01:02:05. Subtracting ten times
    // hours_tens keeps the second hour digit within 0 to 9.
    int hours_tens = seconds / 36000;
    const int digits[6] = {
        hours_tens,
        seconds / 3600 - 10 * hours_tens,
        seconds % 3600 / 60 / 10,
        seconds % 3600 / 60 % 10,
        seconds % 60 / 10,
        seconds % 60 % 10,
    };
    // The clock redraws every second: one window context and one memory context serve the whole
    // time, the background and the pictures selected into the memory context in turn.
    support_painting::WindowDC window(this);
    if (!window)
        return;
    support_painting::BitmapSource memory(window.get());
    auto draw_picture = [&](CBitmap& picture, int x) {
        if (!support_painting::has_picture(&picture))
            return;
        SIZE size = support_painting::size_of(picture);
        memory.select(&picture);
        window.get()->TransparentImage(x, time_y, size.cx, size.cy, memory.get(), 0, 0, size.cx, size.cy, CAppUtil::transparent_key);
    };
    for (int place = 0; place < 6; ++place) {
        int digit = digits[place];
        // A digit equal to the one last drawn is skipped. A digit outside 0 to 9, such as
        // hours_tens at 360000 seconds, is recorded but not drawn.
        if (digit == m_nDigits[place])
            continue;
        m_nDigits[place] = digit;
        if (digit < 0 || digit > 9)
            continue;
        // The background under the old digit is copied back first, because the new digit is drawn
        // with a transparent key and would otherwise mix with the old one.
        if (support_painting::has_picture(&m_Background)) {
            memory.select(&m_Background);
            window.get()->BitBlt(digit_x[place], time_y, digit_width, digit_height, memory.get(), digit_x[place], time_y, SRCCOPY);
        }
        draw_picture(m_Digits[digit], digit_x[place]);
    }
    for (int x : colon_x)
        draw_picture(m_Colon, x);
}

void CMelodoDlg::DrawListPos()
{
    if (list_empty())
        return;
    CString text;
    // The number shown is the current entry's list index plus one, not its order position. With
    // order {2,0,1} and position 0, it shows 3/3.
    text.Format(u"%d/%d", m_Order[static_cast<size_t>(m_nCurPos)] + 1, list_size());
    restore_background(position_area.left, position_area.top, position_area.right, position_area.bottom);
    draw_text(position_area.left, position_area.top, position_area.right, position_area.bottom, text,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE, 25);
}

void CMelodoDlg::DrawVolume(int volume)
{
    CAppUtil util;
    // Only the edge values change the speaker and buttons. At 0 the speaker shows muted, the
    // number is erased and volume down is hidden. At 1 they come back. At max_volume volume up is
    // hidden, and at max_volume - 1 it returns. A step such as 5 to 6 only redraws the number.
    if (volume == 0) {
        util.DrawBitmapOverBackground(this, 30, 70, &m_Background, IDB_SPEAKER_MUTED, CAppUtil::transparent_key);
        restore_background(volume_area.left, volume_area.top, volume_area.right, volume_area.bottom);
        show_button(btn_volume_down, false);
    } else if (volume == 1) {
        util.DrawBitmapOverBackground(this, 30, 70, &m_Background, IDB_SPEAKER, CAppUtil::transparent_key);
        show_button(btn_volume_down, true);
    }
    if (volume == max_volume - 1) {
        show_button(btn_volume_up, true);
    } else if (volume == max_volume) {
        show_button(btn_volume_up, false);
    }
    if (volume != 0) {
        CString text;
        text.Format(u"%d", volume);
        restore_background(volume_area.left, volume_area.top, volume_area.right, volume_area.bottom);
        draw_text(volume_area.left, volume_area.top, volume_area.right, volume_area.bottom, text, DT_LEFT | DT_TOP, 25);
    }
    // The player takes the volume on every call, the first paint's included.
    m_Player.SetVolume(volume);
}

void CMelodoDlg::DrawPlayModeLabel()
{
    // The label picture is IDB_MODE_LABEL_FIRST plus the mode, so the label ids must run
    // consecutively in mode order; DrawEqLabel relies on the same rule for IDB_EQ_LABEL_FIRST.
    CAppUtil().DrawBitmapOverBackground(this, 35, 120, &m_Background, IDB_MODE_LABEL_FIRST + static_cast<UINT>(m_nPlayMode),
        CAppUtil::transparent_key);
}

void CMelodoDlg::DrawEqLabel()
{
    CAppUtil().DrawBitmapOverBackground(this, 110, 70, &m_Background, IDB_EQ_LABEL_FIRST + static_cast<UINT>(m_nEqPreset),
        CAppUtil::transparent_key);
}

void CMelodoDlg::DrawSurroundMark()
{
    if (m_bSurround) {
        CBitmap mark;
        mark.LoadBitmap(IDB_SURROUND);
        CAppUtil().DrawBitmap(this, surround_area.left, surround_area.top, 0, 0, 0, 0, &mark);
    } else {
        restore_background(surround_area.left, surround_area.top, surround_area.right, surround_area.bottom);
    }
}

void CMelodoDlg::clear_message_area()
{
    restore_background(message_area.left, message_area.top, message_area.right, message_area.bottom);
}

void CMelodoDlg::load_failed_text(long result)
{
    clear_message_area();
    // VFW_E_INVALID_FILE_FORMAT gets one text, and every other failure code gets the other.
    draw_text(message_area.left, message_area.top, message_area.right, message_area.bottom,
        static_cast<HRESULT>(result) == VFW_E_INVALID_FILE_FORMAT ? u"檔案毀損" : u"受保護檔案", DT_LEFT | DT_TOP, 20);
}

void CMelodoDlg::set_play_picture(bool pause)
{
    UINT picture = pause ? IDB_PAUSE : IDB_PLAY;
    // The pressed picture follows the normal one at picture + 1; before the first paint the change
    // is stored but not drawn.
    m_Buttons[btn_play].SetBitmaps(this, picture, picture + 1, m_bPainted);
}

void CMelodoDlg::set_mode_button(bool draw)
{
    // The button shows the mode a tap selects.
    UINT picture = IDB_MODE_FIRST + 2 * static_cast<UINT>((m_nPlayMode + 1) % play_mode_count);
    m_Buttons[btn_mode].SetBitmaps(this, picture, picture + 1, draw ? TRUE : FALSE);
}

// ---- Taps and buttons ----

void CMelodoDlg::TapClick()
{
    if (navigation_mode()) {
        m_Setting.Click();
        return;
    }
    CPlayerDlg::TapClick();
}

void CMelodoDlg::OnPrevious()
{
    TapClick();
    SectionLock lock(m_lock);
    // On an empty list PrepareTrackChange signals a stop and answers -1, so the position does not
    // move.
    if (PrepareTrackChange() == -1)
        return;
    // Stepping back before the first position rebuilds the order, reshuffling it in mode 3, and
    // continues from the last position.
    if (--m_nCurPos < 0) {
        ReorderList();
        m_nCurPos = list_size() - 1;
    }
    LoadCurrentInfo();
    DrawListPos();
    // m_hEvNext makes the worker stop the current song and load the new position.
    SetEvent(m_hEvNext);
}

void CMelodoDlg::OnNext()
{
    TapClick();
    SectionLock lock(m_lock);
    if (PrepareTrackChange() == -1)
        return;
    AdvancePos();
    SetEvent(m_hEvNext);
}

void CMelodoDlg::OnStop()
{
    TapClick();
    SectionLock lock(m_lock);
    restore_background(title_area.left, title_area.top, title_area.right, title_area.bottom);
    restore_background(artist_area.left, artist_area.top, artist_area.right, artist_area.bottom);
    m_nScrollTick = 0;
    DrawTitleArtist(m_AudioInfo, TRUE);
    // The title is redrawn at once, while the stop itself runs on the worker.
    SetEvent(m_hEvStop);
}

void CMelodoDlg::OnPlay()
{
    TapClick();
    // The worker's PlayCurrent pauses a running song, resumes a paused one or loads a stopped one,
    // so this button needs no state of its own.
    SetEvent(m_hEvPlay);
}

void CMelodoDlg::OnSound()
{
    TapClick();
    CSoundDlg dialog(&m_nEqPreset, &m_bSurround, &m_Player, &m_hNaviWnd, &m_lock, this);
    {
        SectionLock lock(m_lock);
        // The flag keeps DrawTitleArtist off the dialog while the timer and the worker keep
        // running.
        m_bSoundDlgOpen = 1;
    }
    if (dialog.DoModal() == CSoundDlg::closing_result)
        OnOK();
    // The time under the dialog may have moved on: its digits are drawn afresh, and the labels
    // by the paint that uncovering the screen brings.
    SectionLock lock(m_lock);
    m_bSoundDlgOpen = 0;
    std::fill(std::begin(m_nDigits), std::end(m_nDigits), -1);
    m_nScrollTick = 0;
}

void CMelodoDlg::OnPlayMode()
{
    TapClick();
    SectionLock lock(m_lock);
    // The mode cycles back to 0 after play_mode_count - 1. ReorderList keeps the current entry at
    // its place in the rebuilt order and shuffles only in mode 3.
    m_nPlayMode = (m_nPlayMode + 1) % play_mode_count;
    set_mode_button(true);
    ReorderList();
    DrawPlayModeLabel();
}

void CMelodoDlg::OnClose()
{
    TapClick();
    OnOK();
}

void CMelodoDlg::OnNavigation()
{
    TapClick();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    tell_home(WM_KIVO_NOTIFY, APP_SHOW_NAVI);
    SectionLock lock(m_lock);
    // m_bPlayBehind records whether a song was running when the screen was hidden; APP_MEDIA_RUN
    // and APP_MEDIA_PAUSE act only when it is set.
    m_bPlayBehind = m_Player.Getsts() == State_Running ? 1 : 0;
}

// ---- Order of play ----

int CMelodoDlg::FindOrderPos(int list_index) const
{
    // A linear search over the first list_size() positions that answers -1 when the index is
    // absent.
    for (int k = 0; k < list_size(); ++k) {
        if (m_Order[static_cast<size_t>(k)] == list_index)
            return k;
    }
    return -1;
}

void CMelodoDlg::ReorderList()
{
    // The order is reset to 0..n-1 and the position moves to wherever the current entry now sits,
    // so a change of mode keeps the same song. Order {2,0,1} at position 0 (entry 2) becomes
    // {0,1,2} at position 2.
    auto n = static_cast<uint16_t>(list_size());
    // Previous before the first and next after the last come here with the position outside the
    // list: there is no current entry to keep then.
    bool has_current = m_nCurPos >= 0 && m_nCurPos < n;
    int current = has_current ? m_Order[static_cast<size_t>(m_nCurPos)] : -1;
    for (uint16_t i = 0; i < n; ++i)
        m_Order[i] = i;
    if (has_current) {
        if (int pos = FindOrderPos(current); pos >= 0)
            m_nCurPos = pos;
    }
    // Only mode 3 shuffles, with n/2 random swaps; a swap may pick the same slot twice. The
    // current entry is looked up again afterwards.
    if (m_nPlayMode != 3 || n == 0)
        return;
    has_current = m_nCurPos >= 0 && m_nCurPos < n;
    current = has_current ? m_Order[static_cast<size_t>(m_nCurPos)] : -1;
    for (int swap = 0; swap < n / 2; ++swap) {
        unsigned a = draw_random() % n;
        unsigned b = draw_random() % n;
        std::swap(m_Order[a], m_Order[b]);
    }
    if (has_current) {
        if (int pos = FindOrderPos(current); pos >= 0)
            m_nCurPos = pos;
    }
}

void CMelodoDlg::AdvancePos()
{
    // Past the last position the order is rebuilt, and reshuffled in mode 3, before wrapping to 0:
    // with three entries, position 2 moves to 0. The song facts and the count are then refreshed.
    if (++m_nCurPos >= list_size()) {
        ReorderList();
        m_nCurPos = 0;
    }
    LoadCurrentInfo();
    DrawListPos();
}

void CMelodoDlg::LoadCurrentInfo()
{
    m_nScrollTick = 0;
    if (list_empty())
        return;
    // Only the path is filled in here; GetAudioInfo takes it from there to fill in the rest of
    // m_AudioInfo.
    copy_path(m_AudioInfo.path, m_PlayList[m_Order[static_cast<size_t>(m_nCurPos)]]);
    m_Player.GetAudioInfo(&m_AudioInfo);
    if (m_bPainted)
        DrawTitleArtist(m_AudioInfo, TRUE);
}

int CMelodoDlg::PrepareTrackChange()
{
    // The timer stops, the seek bar is disabled and the clock is drawn at 0 before any change of
    // song. On an empty list it sets m_hEvStop and answers -1 so the caller stops.
    KillTimer(play_timer);
    m_Slider.EnableWindow(FALSE);
    m_nSeekPos = 0;
    std::fill(std::begin(m_nDigits), std::end(m_nDigits), -1);
    DrawTime(0);
    if (list_empty()) {
        SetEvent(m_hEvStop);
        return -1;
    }
    return 0;
}

void CMelodoDlg::request_seek_bar(SeekBarRequest request)
{
    // Posted rather than sent, so the worker, which calls this while holding m_lock, does not wait
    // on the interface thread.
    PostMessage(WM_SEEK_BAR, request, 0);
}

void CMelodoDlg::ShowStopped()
{
    KillTimer(play_timer);
    request_seek_bar(seek_bar_to_zero);
    std::fill(std::begin(m_nDigits), std::end(m_nDigits), -1);
    show_button(btn_stop, false);
    set_play_picture(false);
    if (m_bPainted)
        DrawTime(0);
    m_nSeekPos = 0;
}

// ---- The worker ----

DWORD WINAPI CMelodoDlg::PlayerThreadProc(LPVOID parameter)
{
    auto* dialog = static_cast<CMelodoDlg*>(parameter);
    // COM is initialised on this thread for the player calls made from it, and released before the
    // thread returns.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HANDLE events[3] = { dialog->m_hEvNext, dialog->m_hEvPlay, dialog->m_hEvStop };
    while (true) {
        DWORD signalled = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        // Each wake runs one operation: next stops and loads, play pauses, resumes or starts, and
        // stop stops and then resets its event by hand.
        if (signalled == WAIT_OBJECT_0) {
            dialog->PlayNext();
            Sleep(200);
        } else if (signalled == WAIT_OBJECT_0 + 1) {
            dialog->PlayCurrent();
        } else if (signalled == WAIT_OBJECT_0 + 2) {
            dialog->StopPlay();
            ResetEvent(dialog->m_hEvStop);
            // OnDestroy sets m_bQuit to 1; the worker checks it after each operation and leaves
            // its loop, as it also does when the wait fails.
            if (dialog->m_bQuit == 1)
                break;
        } else {
            break;
        }
        if (dialog->m_bQuit)
            break;
    }
    CoUninitialize();
    return 0;
}

void CMelodoDlg::PlayNext()
{
    // StopPlay first stops a running song, so PlayCurrent, which would otherwise pause it, reaches
    // its loading path.
    StopPlay();
    PlayCurrent();
}

void CMelodoDlg::common_play_end()
{
    set_play_picture(true);
    SetTimer(play_timer, 1000, nullptr);
    m_nScrollTick = 0;
}

void CMelodoDlg::PlayCurrent()
{
    SectionLock lock(m_lock);
    if (list_empty())
        return;
    // A paused player resumes and a running one pauses; any other state falls through to load and
    // play the current position. m_nIntendedState is set before each player call.
    switch (m_Player.Getsts()) {
    case State_Paused:
        m_nIntendedState = intended_playing;
        m_Player.Play();
        if (!navigation_mode())
            DAPI_EnableBacklightOff(0);
        common_play_end();
        return;
    case State_Running:
        m_nIntendedState = intended_paused;
        m_Player.Pause();
        if (!navigation_mode())
            DAPI_EnableBacklightOff(1);
        set_play_picture(false);
        KillTimer(play_timer);
        return;
    default:
        break;
    }
    show_button(btn_stop, true);
    show_button(btn_play, false);
    copy_path(m_AudioInfo.path, m_PlayList[m_Order[static_cast<size_t>(m_nCurPos)]]);
    long result = m_Player.mp3LoadFile(m_AudioInfo.path, &m_AudioInfo);
    // A failing file gives way to the next one of the order; each entry is tried at most once.
    int left = list_size();
    // With three entries left starts at 3. A failing first file moves on to the second (left 2), a
    // failing second moves to the third (left 1), and a failing third returns with nothing
    // playing. With one entry, the first failure returns at once.
    bool retried = false;
    while (FAILED(result)) {
        // What the failed load built stays out of play: the player counts as stopped again.
        m_Player.mp3Release();
        KillTimer(play_timer);
        if (left < 2)
            return;
        if (m_bPainted) {
            std::fill(std::begin(m_nDigits), std::end(m_nDigits), -1);
            load_failed_text(result);
        }
        AdvancePos();
        --left;
        retried = true;
        copy_path(m_AudioInfo.path, m_PlayList[m_Order[static_cast<size_t>(m_nCurPos)]]);
        result = m_Player.mp3LoadFile(m_AudioInfo.path, &m_AudioInfo);
    }
    // After a retry, once a file loads, the error text is cleared and the clock shows 0.
    if (retried && m_bPainted) {
        clear_message_area();
        DrawTime(0);
    }
    request_seek_bar(seek_bar_enable);
    // A non-zero m_nSeekPos, left by a seek made while stopped, is applied before play begins; a
    // change of song resets it to 0.
    if (m_nSeekPos != 0)
        m_Player.mp3SetPos(m_nSeekPos);
    m_nIntendedState = intended_playing;
    m_Player.Play();
    // Outside navigation mode the backlight may not switch off while a song plays; pause and stop
    // allow it again.
    if (!navigation_mode())
        DAPI_EnableBacklightOff(0);
    show_button(btn_play, true);
    common_play_end();
}

void CMelodoDlg::StopPlay()
{
    SectionLock lock(m_lock);
    // A player that is already stopped is left alone, so repeated stop events do nothing.
    // Otherwise the screen is reset before the player stops.
    if (m_Player.Getsts() == State_Stopped)
        return;
    ShowStopped();
    m_nIntendedState = intended_stopped;
    m_Player.Stop();
    if (!navigation_mode())
        DAPI_EnableBacklightOff(1);
}

// ---- Messages ----

void CMelodoDlg::OnTimer(UINT_PTR id)
{
    if (id == play_timer) {
        SectionLock lock(m_lock);
        int current = 0;
        int total = 0;
        m_Player.GetCurTime(&current);
        m_Player.GetTolTime(&total);
        DrawTime(current);
        if (total != 0) {
            // At 90 s of 180 s the bar goes to 500, capped at seek_range by integer division and
            // std::min.
            int per_mille = std::min(current * 1000 / total, seek_range);
            // The bar never moves back by itself: a seek ahead of the clock stays where it was put.
            if (per_mille >= m_nSeekPos) {
                m_Slider.SetPos(per_mille);
                m_nSeekPos = per_mille;
            }
        }
        // Called once a second, this advances the scroll by one step; the first call after a reset
        // draws the full view.
        DrawTitleArtist(m_AudioInfo, TRUE);
    }
    CDialog::OnTimer(id);
}

void CMelodoDlg::on_player_notify()
{
    SectionLock lock(m_lock);
    long event = -1;
    // Reads every queued player event and acts on PLAYER_COMPLETE alone. In mode 0, at the last
    // position, the player stops and returns to position 0 without playing.
    while (m_Player.GetEvent(&event) != 0) {
        if (event != PLAYER_COMPLETE)
            continue;
        m_Slider.SetPos(0);
        if (m_nPlayMode == 0 && m_nCurPos == list_size() - 1) {
            m_nCurPos = 0;
            SetEvent(m_hEvStop);
            LoadCurrentInfo();
            DrawListPos();
            return;
        }
        // In mode 1 the position steps back one, so AdvancePos lands on the same entry and the
        // song repeats; from position 0 the step is to -1 and then back to 0.
        if (m_nPlayMode == 1)
            --m_nCurPos;
        if (PrepareTrackChange() == -1)
            return;
        AdvancePos();
        SetEvent(m_hEvNext);
    }
}

void CMelodoDlg::on_seek(UINT code, int position)
{
    SectionLock lock(m_lock);
    KillTimer(play_timer);
    int state = m_Player.Getsts();
    // Every seek code stops the clock and stores the position clamped to 0..seek_range.
    m_nSeekPos = std::clamp(position, 0, seek_range);
    if (code != CSkinSlider::code_track && code != CSkinSlider::code_release)
        return;
    int total = 0;
    m_Player.GetTolTime(&total);
    // Tracking and release show the time the position stands for: position 250 of a 200 s song
    // shows 50 s.
    DrawTime(total * m_nSeekPos / 1000);
    if (code != CSkinSlider::code_release)
        return;
    // Only release moves the player. A paused player jumps and stays paused, and a running one
    // jumps and its timer restarts. A stopped one keeps m_nSeekPos for the next PlayCurrent.
    if (state == State_Paused) {
        m_Player.mp3SetPos(m_nSeekPos);
    } else if (state == State_Running) {
        m_Player.mp3SetPos(m_nSeekPos);
        m_nIntendedState = intended_playing;
        m_Player.Play();
        SetTimer(play_timer, 1000, nullptr);
        m_nScrollTick = 0;
    }
}

void CMelodoDlg::on_seek_bar_request(WPARAM request, int)
{
    // seek_bar_to_zero resets the position; each of the other two requests enables or disables the
    // bar.
    if (request == seek_bar_to_zero)
        m_Slider.SetPos(0);
    else
        m_Slider.EnableWindow(request == seek_bar_enable);
}

void CMelodoDlg::on_kivo_notify(WPARAM code, LPARAM)
{
    switch (code) {
    case APP_MEDIA_RUN: {
        SectionLock lock(m_lock);
        // This resumes only music that OnNavigation found running; APP_SWITCH_AUDIO clears that
        // mark and shows the screen again.
        if (m_bPlayBehind && m_Player.Getsts() != State_Running)
            m_Player.Play();
        break;
    }
    case APP_MEDIA_STOP: {
        SectionLock lock(m_lock);
        // The stop reaches the worker through m_hEvStop only while something is loaded or playing.
        if (m_Player.Getsts() != State_Stopped) {
            restore_background(title_area.left, title_area.top, title_area.right, title_area.bottom);
            restore_background(artist_area.left, artist_area.top, artist_area.right, artist_area.bottom);
            m_nScrollTick = 0;
            DrawTitleArtist(m_AudioInfo, TRUE);
            SetEvent(m_hEvStop);
        }
        break;
    }
    case APP_MEDIA_PAUSE: {
        SectionLock lock(m_lock);
        if (m_bPlayBehind && m_Player.Getsts() == State_Running)
            m_Player.Pause();
        break;
    }
    case APP_SWITCH_AUDIO:
        m_bPlayBehind = 0;
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        break;
    case DRV_SD_RMV2:
    case APP_USB_CONNECTED:
    case APP_CLOSE:
        OnOK();
        break;
    default:
        break;
    }
}

void CMelodoDlg::OnDestroy()
{
    CDialog::OnDestroy();
    {
        SectionLock lock(m_lock);
        // m_nExitState keeps the player's state from before the stop below, and SaveBookmark runs
        // after it.
        m_nExitState = m_Player.Getsts();
        KillTimer(play_timer);
        m_Player.Stop();
    }
    // The equaliser and surround are reset in the driver, so the preset does not outlast the
    // player.
    send_eq_preset(0);
    send_surround(false);
    // m_bQuit is set before stop_worker so the worker leaves its loop. The player is released only
    // after stop_worker, because the worker's operations call into it.
    m_bQuit = 1;
    SaveBookmark();
    stop_worker(m_hEvNext);
    m_Player.mp3Release();
    m_pBattery.reset();
    m_Background.DeleteObject();
    for (auto& label : m_ModeLabels)
        label.DeleteObject();
    m_Colon.DeleteObject();
    for (auto& digit : m_Digits)
        digit.DeleteObject();
}
