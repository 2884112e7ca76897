#pragma once

#include "media/CPlayerDlg.h"
#include "media/audio/AudioBookmark.h"
#include "media/audio/MelodoResources.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"

#include <array>
#include <cstdint>
#include <vector>

// The audio player's main screen: the play list of the card played in one of four modes, with a
// seek bar, volume, equaliser label and the song's facts. Loading, starting, pausing and stopping
// run on a worker thread driven by three events, so that the screen answers while a file loads.
// The worker and the interface thread share the player and the play state under one lock.
class CMelodoDlg : public CPlayerDlg {
public:
    enum Button {
        btn_volume_down,
        btn_volume_up,
        btn_previous,
        btn_next,
        btn_stop,
        btn_play,
        btn_list,
        btn_mode,
        btn_sound,
        btn_close,
        btn_navigation,
        button_count,
    };
    static constexpr UINT_PTR battery_timer = 3;
    // The name the store functions know the card by.
    static constexpr const char16_t* card_store = u"SD Memory Card";
    // What the worker asks the interface thread to do with the seek bar (WM_SEEK_BAR).
    enum SeekBarRequest : WPARAM {
        seek_bar_enable,
        seek_bar_disable,
        seek_bar_to_zero,
    };

    CMelodoDlg();

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    // Button actions, run on release over the pressed button (with the volume's, OnVolumeDown and
    // OnVolumeUp).
    void OnPrevious();
    void OnNext();
    void OnStop();
    void OnPlay();
    void OnPlayList();
    void OnPlayMode();
    void OnSound();
    // The close button's action; a WM_CLOSE from outside ends the player the same way.
    void OnClose() override;
    void OnNavigation();

    // The worker's operations.
    void PlayCurrent();
    void StopPlay();
    void PlayNext();

    // The order of play.
    void ReorderList();
    int FindOrderPos(int list_index) const;
    void AdvancePos();
    int PrepareTrackChange();
    void ShowStopped();
    void LoadCurrentInfo();

    // Painting.
    void DrawTitleArtist(const _tag_AUDIO_INFO& info, BOOL full);
    void DrawTime(int seconds);
    void DrawListPos();
    void DrawVolume(int volume) override;
    void DrawPlayModeLabel();
    void DrawEqLabel();
    void DrawSurroundMark();
    // In the navigation mode the click alone: the navigation program keeps the backlight.
    void TapClick() override;

    // The state of play on the card.
    void SaveBookmark();
    void LoadBookmark();

    _tag_AUDIO_INFO m_AudioInfo {};
    std::array<uint16_t, max_list_entries> m_Order {};
    int m_nCurPos = 0;
    int m_nEqPreset = 0;
    BYTE m_bSurround = 0;
    int m_nExitState = 0;
    int m_nSeekPos = 0;
    int m_nScrollTick = 0;
    BYTE m_bPlayBehind = 0;
    BYTE m_bSoundDlgOpen = 0;
    HWND m_hNaviWnd = nullptr;
    HANDLE m_hEvNext = nullptr;
    CBitmap m_ModeLabels[play_mode_count];
    CBitmap m_Colon;
    // The time's digits, loaded once: the clock redraws one of them every second of a song.
    CBitmap m_Digits[10];

private:
    static DWORD WINAPI PlayerThreadProc(LPVOID dialog);
    bool navigation_mode() const { return m_hNaviWnd != nullptr; }
    void load_failed_text(long result);
    void clear_message_area();
    void common_play_end();
    void set_play_picture(bool pause);
    void set_mode_button(bool draw);
    void draw_text(int x, int y, int width, int height, const CString& text, UINT format, int size);
    void request_seek_bar(SeekBarRequest);
    void on_player_notify() override;
    void on_seek(UINT code, int position) override;
    void on_seek_bar_request(WPARAM request, int position) override;
    void on_kivo_notify(WPARAM code, LPARAM value) override;
    void apply_bookmark(const AudioBookmark&);
    static int read_list(const AudioBookmark&, std::vector<uint8_t>& slots);
    void start_saved_play();
    bool card_usable();

    // The digits last drawn at the six places of the time; -1 forces a redraw.
    int m_nDigits[6] = { -1, -1, -1, -1, -1, -1 };
};
