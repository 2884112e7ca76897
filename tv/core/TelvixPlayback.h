#pragma once

#include "platform/include/platform.h"

class CTelvixDlg;
class cService;

// Playback start and service selection: the filter graph is brought up from a timer, so the window
// shows before the slow parts run, retried each second until a watchdog gives up; then the channel
// list is read and the remembered service of the mode tuned, or the user is led through the
// no-program prompt, the search area and the scan.
class CTelvixPlayback {
public:
    static constexpr DWORD START_TIMEOUT_MS = 20000;

    explicit CTelvixPlayback(CTelvixDlg& dialog)
        : m_Dlg(dialog)
    {
    }

    // Starts the start-up timer and the watchdog's count.
    void Begin();
    // The start-up timer's tick: one attempt at the graph and, when it is up, the first service.
    void OnInitTimer();
    // The one-shot check after a start without a channel list.
    void OnPrecheckTimer();

    // 1 when the filter graph exists and the callbacks are set, 0 after a failed attempt (the
    // tuner then power-cycled and the player made anew).
    int CreateGraph();
    // Reads the channel list and starts the service to show first; none when there is nothing.
    cService* InitChannel();
    // Plays `service`, or without one the remembered service of the mode, leading through the
    // no-program prompt, the search area and the scan when there is no channel list.
    void StartChannel(cService* service);
    void ConnectForPlay();
    // Tells the home screen the television is ready.
    static void SendReady();
    // Stores the current tick as the last start check; whether the start is over its time.
    bool IsStartTimedOut();
    // The player's callback at each time-and-date table, with the dialog as context.
    static int PlayerAppCallback(DWORD code, void* parameter, void* context);

private:
    // The watchdog of the start: once START_TIMEOUT_MS passed, no more attempts and the tuner
    // warning comes up; before that, the next attempt in a second.
    void RetryOrGiveUp();

    CTelvixDlg& m_Dlg;
    DWORD m_dwLastStartCheckTick = 0;
    DWORD m_dwStartTick = 0;
    DWORD m_dwDestination = 1;
};
