#pragma once

#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CBatteryIcon.h"
#include "support/CImgBtn.h"
#include "support/CSettingHolder.h"
#include "support/CSkinSlider.h"

#include <atomic>
#include <functional>
#include <memory>

// What the audio and the video player's main screens have in common: the player and its list, a
// row of picture buttons whose click runs once its release is drawn, a seek bar, a battery icon,
// the volume steps, and a worker thread that loads and starts files, driven by a play and a stop
// event and one more of the program's own. The worker and the interface thread share the player
// and the play state under one critical section. The worker never sends to the interface thread
// (it sets timers and posts), so the wait for it at the end cannot deadlock.
class CPlayerDlg : public CDialog {
public:
    static constexpr UINT_PTR play_timer = 1;
    static constexpr int seek_range = 999;
    static constexpr int max_volume = 25;
    // What the player was asked for last (m_nIntendedState).
    enum Intended {
        intended_stopped = 0,
        intended_paused = 1,
        intended_playing = 2,
    };
    // What the worker asks the interface thread to do with the seek bar, which only that thread
    // touches: wParam the request, lParam a position.
    static constexpr UINT WM_SEEK_BAR = WM_APP + 40;

    ~CPlayerDlg() override;

    BOOL OnEraseBkgnd(CDC*) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;

    // The volume buttons' actions: one step down or up, drawn and given to the player.
    void OnVolumeDown();
    void OnVolumeUp();
    // A tap's click sound; the backlight stays on while the player plays.
    virtual void TapClick();
    // Draws the volume, shows or hides the volume buttons at the ends and sets the player's volume.
    virtual void DrawVolume(int volume) = 0;

    Cplayerc m_Player;
    CStringArray m_PlayList;
    int m_nPlayMode = 0;
    int m_nVolume;
    int m_nIntendedState = intended_stopped;
    BYTE m_bFirstPaint = 1;
    HANDLE m_hEvPlay = nullptr;
    HANDLE m_hEvStop = nullptr;
    std::atomic<int> m_bQuit = 0;
    HANDLE m_hThread = nullptr;
    // The program's buttons, indexed by its Button.
    std::unique_ptr<CImgBtn[]> m_Buttons;
    CSkinSlider m_Slider;
    CSettingHolder m_Setting;
    std::unique_ptr<CBatteryIcon> m_pBattery;
    CBitmap m_Background;

    // Guards what the worker and the interface thread share: the player, the list and the place
    // in it, the program's state of play and the buttons.
    CRITICAL_SECTION m_lock {};

protected:
    CPlayerDlg(UINT dialog, int button_count, int volume);

    // The seek bar's control and pictures, and where it stands.
    struct SeekBarLook {
        UINT control;
        UINT track;
        UINT filled;
        UINT thumb;
        UINT thumb_pressed;
        int x;
        int y;
        int width;
        int height;
    };

    // The window's icon and title (the home screen finds the player by the title); the player's
    // events come as WM_PLAYER_NOTIFY.
    void set_identity(UINT icon, const char16_t* title);
    void set_up_seek_bar(const SeekBarLook&);
    // Loads a button's pictures (`picture` and the pressed one after it) and places it; a click
    // on it runs `action` once the release is drawn.
    void create_button(int index, int x, int y, int width, int height, UINT picture, std::function<void()> action);
    // The battery icon: six pictures from `first_picture`, drawn over `background` at (x, y).
    void create_battery(UINT_PTR timer, UINT first_picture, UINT background, int x, int y);
    // Creates the worker's events, `own_event` (auto-reset) first, and starts it.
    void start_worker(HANDLE& own_event, LPTHREAD_START_ROUTINE worker);
    // Lets the worker end and waits for it, then closes its events.
    void stop_worker(HANDLE& own_event);

    void restore_background(int x, int y, int width, int height);
    // Enables or disables a button and, once the screen is painted, shows the change: a button
    // that comes is drawn, one that goes leaves the background at its place.
    void show_button(int button, bool on);
    // Sends a message to the home screen, when it is there.
    static void tell_home(UINT message, WPARAM = 0, LPARAM = 0);

    bool list_empty() const { return m_PlayList.GetSize() == 0; }
    int list_size() const { return static_cast<int>(m_PlayList.GetSize()); }

    // The messages the window procedure hands on.
    virtual void on_seek(UINT code, int position) = 0;
    virtual void on_player_notify() = 0;
    virtual void on_seek_bar_request(WPARAM request, int position) = 0;
    // A notify code from the home screen that is not a battery notice.
    virtual void on_kivo_notify(WPARAM code, LPARAM value) = 0;

    const int m_nButtons;
    // The button a press went down on, m_nButtons for none.
    int m_nHeld;
    // The action of the click a release completed, run once the release is drawn.
    std::function<void()> m_pfnClicked;
    // Set at the first paint: buttons change on the screen from then on.
    BYTE m_bPainted = 0;
};
