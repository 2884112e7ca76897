#pragma once

#include "support/CBatteryIcon.h"
#include "support/CImgBtn.h"
#include "support/CSettingHolder.h"
#include "support/CSkinSlider.h"
#include "player/Cplayerc.h"
#include "media/video/FlickroResources.h"
#include "media/video/VideoBookmark.h"
#include "platform/include/platform.h"

#include <atomic>
#include <memory>

// The video player's main screen: the films of one folder of the card played in one of three
// modes in the video rectangle, with a seek bar and 26 volume steps. Loading and starting files
// runs on a worker thread driven by three events. The worker and the interface thread share the
// player and the play state under one critical section; the worker never sends to the interface
// thread (it sets timers and posts), so the exit's wait for it cannot deadlock.
class CFlickroDlg : public CDialog {
public:
    enum Button {
        btn_play,
        btn_pause,
        btn_stop,
        btn_previous,
        btn_next,
        btn_browse,
        btn_mode,
        btn_volume_up,
        btn_volume_down,
        btn_close,
        button_count,
    };
    static constexpr UINT_PTR play_timer = 1;
    static constexpr UINT_PTR battery_timer = 2;
    static constexpr UINT_PTR error_timer = 5;
    static constexpr int seek_range = 999;
    static constexpr int max_volume = 25;
    // What the player was asked for last (m_nIntendedState).
    enum Intended {
        intended_stopped = 0,
        intended_paused = 1,
        intended_playing = 2,
    };
    // Posted to itself at the end of a film: wParam the index of the film to play now.
    static constexpr UINT WM_PLAY_NEXT = WM_USER + 101;
    // What the worker asks the interface thread to do with the seek bar, which only that thread
    // touches: wParam the request, lParam a position.
    static constexpr UINT WM_SEEK_BAR = WM_APP + 40;
    enum SeekBarRequest : WPARAM {
        seek_bar_enable,
        seek_bar_disable,
        seek_bar_to_zero,
        seek_bar_advance,
    };
    // A double tap within this many milliseconds.
    static constexpr DWORD double_tap_ms = 401;

    CFlickroDlg();
    ~CFlickroDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;
    void OnPlayerNotify();
    void OnPlayNextMsg(int index);

    // Button actions, run on release over the pressed button.
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnPrevious();
    void OnNext();
    void OnBrowse();
    void OnPlayMode();
    void OnVolumeUp();
    void OnVolumeDown();
    // The close button's action; a WM_CLOSE from outside ends the player the same way.
    void OnClose() override;
    void OnCancel() override;

    // The worker's operations.
    void PlayCurrent();
    void StopPlay();
    void RestartCurrent();

    void TapClick();
    void StepIndex();
    void SignalReset();
    void DrawVolume(int volume);
    void DrawPlayModeLabel();
    void DrawTime();
    void ShowFileName();
    void ClearFileName();
    void EnableTransport(BOOL on);
    void SaveBookmark();
    void LoadBookmark();
    // Saves the state of play once, stops the player and the worker and ends the screen; a second
    // call (a close code reaching the screen again after a child ended with 34) only ends it.
    void CloseWithSave();

    Cplayerc m_Player;
    CStringArray m_PlayList;
    int m_nCurIndex = 0;
    CString m_strCurPath;
    int m_nPlayMode = 0;
    int m_nVolume = default_video_volume;
    int m_nResumeState = bookmark_state_empty;
    int m_nIntendedState = intended_stopped;
    BYTE m_bWantPlay = 1;
    BYTE m_bLoaded = 0;
    BYTE m_bListChanged = 0;
    BYTE m_bSeekFailed = 0;
    BYTE m_bCardRemoved = 0;
    BYTE m_bFirstPaint = 1;
    // Set once the close sequence has begun.
    BYTE m_bClosing = 0;
    // Set while a screen plays another file through the player: its events are not ours.
    BYTE m_bPlayerLent = 0;
    CRect m_rcVideo { 62, 38, 419, 250 };
    HANDLE m_hEvReset = nullptr;
    HANDLE m_hEvPlay = nullptr;
    HANDLE m_hEvStop = nullptr;
    std::atomic<int> m_bQuit = 0;
    HANDLE m_hThread = nullptr;
    CImgBtn m_Buttons[button_count];
    CSkinSlider m_Slider;
    CSettingHolder m_Setting;
    std::unique_ptr<CBatteryIcon> m_pBattery;
    CBitmap m_Background;
    // The player's state when code 9 or 10 came, for code 8.
    int m_nNotifiedState = State_Stopped;
    DWORD m_dwLastTap = 0;

    // Guards what the worker and the interface thread share: the player, the list and its index,
    // the path loaded, the flags and the buttons.
    CRITICAL_SECTION m_lock {};

private:
    static DWORD WINAPI VideoThreadProc(LPVOID dialog);
    bool list_empty() const { return m_PlayList.GetSize() == 0; }
    int list_size() const { return static_cast<int>(m_PlayList.GetSize()); }
    bool on_interface_thread() const { return GetCurrentThreadId() == m_dwInterfaceThread; }
    // Enables or disables a button and, once the screen is painted, draws it or its background.
    void show_button(int button, bool on);
    void set_mode_button(bool draw);
    void restore_background(int x, int y, int width, int height);
    // Done at once on the interface thread, posted from the worker.
    void request_seek_bar(SeekBarRequest, int position = 0);
    void on_seek_bar_request(WPARAM request, int position);
    void on_seek(UINT code, int position);
    // After a seek that failed: the bar shows where the film really stands, not where it was asked to go.
    void show_real_position();
    void on_kivo_notify(WPARAM code, LPARAM value);
    // The stop button's work, also at the end of a film in mode 1.
    void request_stop();
    // The play button's action without its click.
    void start_play();
    void show_error();
    void open_full_screen();
    void apply_bookmark(const VideoBookmark&);
    // Lets the worker end and waits for it, then closes its events.
    void stop_worker();
    bool card_writable();

    DWORD m_dwInterfaceThread = 0;
    // The button a press went down on, button_count for none.
    int m_nHeld = button_count;
    // The action of the click a release completed, run once the release is drawn.
    using Action = void (CFlickroDlg::*)();
    Action m_pfnClicked = nullptr;
    // Set at the first paint: buttons change on the screen from then on.
    BYTE m_bPainted = 0;
};
