// The main screen's worker: it loads, starts, restarts and stops the films, driven by three events.
// It shares the player and the state of play with the interface thread under the screen's lock,
// and never sends to that thread: the seek bar's changes and the error message go there as posts
// and timers.

#include "media/video/CFlickroDlg.h"
#include "platform/include/SectionLock.h"
#include "support/DAPI.h"

DWORD WINAPI CFlickroDlg::VideoThreadProc(LPVOID parameter)
{
    auto* dialog = static_cast<CFlickroDlg*>(parameter);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HANDLE events[3] = { dialog->m_hEvReset, dialog->m_hEvPlay, dialog->m_hEvStop };
    while (true) {
        DWORD signalled = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        // A close outranks a change of film that was asked for just before it.
        if (signalled == WAIT_OBJECT_0 + 2 || dialog->m_bQuit) {
            dialog->StopPlay();
            ResetEvent(dialog->m_hEvStop);
            if (dialog->m_bQuit)
                break;
        } else if (signalled == WAIT_OBJECT_0) {
            dialog->RestartCurrent();
        } else if (signalled == WAIT_OBJECT_0 + 1) {
            dialog->PlayCurrent();
        } else {
            break;
        }
    }
    CoUninitialize();
    return 0;
}

void CFlickroDlg::PlayCurrent()
{
    SectionLock lock(m_lock);
    if (m_nCurIndex < 0 || m_nCurIndex >= list_size())
        return;
    if (m_Player.Getsts() == State_Stopped && !m_bLoaded) {
        CString path = m_PlayList[m_nCurIndex];
        if (path != m_strCurPath) {
            if (m_Player.LoadFile(path) == -1) {
                // The player no longer holds the film it held: the next play loads again.
                m_strCurPath.Empty();
                SetTimer(error_timer, 1, nullptr);
                return;
            }
            m_strCurPath = path;
        }
        m_Player.SetPos(0);
        request_seek_bar(seek_bar_enable);
        m_bLoaded = 1;
        show_button(btn_play, true);
    }
    if (m_bWantPlay) {
        DrawTime();
        if (m_Player.Play() == -1) {
            SetTimer(error_timer, 1, nullptr);
            return;
        }
        show_button(btn_play, false);
        m_nIntendedState = intended_playing;
        DAPI_EnableBacklightOff(0);
        EnableTransport(TRUE);
        SetTimer(play_timer, 1000, nullptr);
    }
    m_bListChanged = 0;
}

void CFlickroDlg::StopPlay()
{
    SectionLock lock(m_lock);
    m_bLoaded = 0;
    KillTimer(play_timer);
    request_seek_bar(seek_bar_to_zero);
    m_Player.Stop();
    m_nIntendedState = intended_stopped;
    DAPI_EnableBacklightOff(1);
    show_button(btn_play, true);
    DrawTime();
}

void CFlickroDlg::RestartCurrent()
{
    SectionLock lock(m_lock);
    KillTimer(play_timer);
    m_bLoaded = 0;
    request_seek_bar(seek_bar_disable);
    show_button(btn_pause, false);
    show_button(btn_stop, false);
    request_seek_bar(seek_bar_to_zero);
    m_Player.Stop();
    PlayCurrent();
    request_seek_bar(seek_bar_enable);
    show_button(btn_pause, true);
    show_button(btn_stop, true);
}
