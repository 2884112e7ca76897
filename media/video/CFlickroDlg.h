#pragma once

#include "media/CPlayerDlg.h"
#include "media/video/FlickroResources.h"
#include "media/video/VideoBookmark.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"

// The video player's main screen: the films of one folder of the card played in one of three
// modes in the video rectangle, with a seek bar and 26 volume steps. Loading and starting files
// runs on the worker thread, which a reset event sends to the current film afresh.
class CFlickroDlg : public CPlayerDlg {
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
    static constexpr UINT_PTR battery_timer = 2;
    static constexpr UINT_PTR error_timer = 5;
    // Posted to itself at the end of a film: wParam the index of the film to play now.
    static constexpr UINT WM_PLAY_NEXT = WM_USER + 101;
    // What the worker asks the interface thread to do with the seek bar (WM_SEEK_BAR).
    enum SeekBarRequest : WPARAM {
        seek_bar_enable,
        seek_bar_disable,
        seek_bar_to_zero,
        seek_bar_advance,
    };
    // A double tap within this many milliseconds.
    static constexpr DWORD double_tap_ms = 401;

    CFlickroDlg();

    BOOL OnInitDialog() override;
    void OnPaint() override;
    // A double tap on the running film opens the full screen.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnPlayNextMsg(int index);

    // Button actions, run on release over the pressed button (with the volume's, OnVolumeUp and
    // OnVolumeDown).
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnPrevious();
    void OnNext();
    void OnBrowse();
    void OnPlayMode();
    // The close button's action; a WM_CLOSE from outside ends the player the same way.
    void OnClose() override;
    void OnCancel() override;

    // The worker's operations.
    void PlayCurrent();
    void StopPlay();
    void RestartCurrent();

    void StepIndex();
    void SignalReset();
    void DrawVolume(int volume) override;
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

    int m_nCurIndex = 0;
    CString m_strCurPath;
    int m_nResumeState = bookmark_state_empty;
    BYTE m_bWantPlay = 1;
    BYTE m_bLoaded = 0;
    BYTE m_bListChanged = 0;
    BYTE m_bSeekFailed = 0;
    BYTE m_bCardRemoved = 0;
    // Set once the close sequence has begun.
    BYTE m_bClosing = 0;
    // Set while a screen plays another file through the player: its events are not ours.
    BYTE m_bPlayerLent = 0;
    CRect m_rcVideo { 62, 38, 419, 250 };
    HANDLE m_hEvReset = nullptr;
    // The player's state when code 9 or 10 came, for code 8.
    int m_nNotifiedState = State_Stopped;
    DWORD m_dwLastTap = 0;

private:
    static DWORD WINAPI VideoThreadProc(LPVOID dialog);
    bool on_interface_thread() const { return GetCurrentThreadId() == m_dwInterfaceThread; }
    void set_mode_button(bool draw);
    // Done at once on the interface thread, posted from the worker.
    void request_seek_bar(SeekBarRequest, int position = 0);
    void on_seek_bar_request(WPARAM request, int position) override;
    void on_seek(UINT code, int position) override;
    void on_player_notify() override;
    // Where the film stands, per mille of its length as the time shows them (whole seconds); -1
    // without a film.
    int film_position();
    // The bar's place, or the film's when the film stands more than a second away from it (the
    // player's own tolerance for where a seek lands).
    int real_position();
    // After a seek: the bar shows where the film really stands, not where it was asked to go. A
    // failed seek leaves the film where it landed; a seek that succeeded may still have landed on
    // a key frame far before the place.
    void follow_seek(int result);
    void on_kivo_notify(WPARAM code, LPARAM value) override;
    // The stop button's work, also at the end of a film in mode 1.
    void request_stop();
    // The play button's action without its click.
    void start_play();
    void show_error();
    void open_full_screen();
    void apply_bookmark(const VideoBookmark&);
    bool card_writable();

    DWORD m_dwInterfaceThread = 0;
};
