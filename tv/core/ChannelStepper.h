#pragma once

#include "dvbt/cInformation.h"
#include "platform/include/platform.h"

#include <atomic>
#include <cstddef>

// The channel change thread: channel up and down set its event and it steps to the next or the
// previous service of the mode in the service information, so the interface stays responsive while
// the tuner retunes. The caption of the service it tuned waits here for the interface thread, which
// alone writes and paints the caption; the signal timer, also the interface thread's, is asked to
// restart by a message.
class CChannelStepper {
public:
    // After a step that left the state pending: restart the signal timer.
    static constexpr UINT WM_CHANNEL_STEPPED = WM_APP + 50;
    // The caption of the service a step tuned waits to be taken (TakeCaption).
    static constexpr UINT WM_CHANNEL_CAPTION = WM_APP + 51;
    static constexpr size_t CAPTION_CHARS = 512;

    // What a step asks of the window that owns the stepper, from the channel thread.
    class Owner {
    public:
        // Whether playback is set up; until then a step does nothing.
        virtual bool IsPlaybackReady() const = 0;
        // The caption of `service` in `mode` (see CTelvixDlg::ComposeChannelCaption); false, and
        // no caption handed over, when the mode is neither TV nor radio.
        virtual bool ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity) = 0;

    protected:
        ~Owner() = default;
    };

    CChannelStepper(cInformation& info, Owner& owner);
    ~CChannelStepper();
    CChannelStepper(const CChannelStepper&) = delete;
    CChannelStepper& operator=(const CChannelStepper&) = delete;

    // Starts the thread; its messages go to `window`.
    void Start(HWND window);
    // Ends the thread and waits for it; the event stays until CloseEvent.
    void Stop();
    void CloseEvent();
    // Steps once: direction 0 to the next service of the mode, 1 to the previous one.
    void Step(int direction);
    // The mode the thread steps in, a copy of DtvParm.mode kept by the interface thread.
    void SetMode(int mode) { m_nMode = mode; }
    int Mode() const { return m_nMode.load(); }
    // Whether a step was asked for and the thread has not finished it yet.
    bool IsStepPending() const { return WaitForSingleObject(m_hEvent, 0) == WAIT_OBJECT_0; }
    // Copies the caption of the last step into `text` (CAPTION_CHARS long).
    void TakeCaption(WCHAR* text);

private:
    static DWORD WINAPI ThreadMain(LPVOID stepper);
    void StepOnce();

    cInformation& m_Info;
    Owner& m_Owner;
    HWND m_hWindow = nullptr;
    HANDLE m_hEvent = nullptr;
    HANDLE m_hThread = nullptr;
    std::atomic<int> m_nQuit { 0 };
    std::atomic<int> m_nDirection { 0 };
    std::atomic<int> m_nMode { 1 };
    // A later step's caption replaces one not taken yet.
    CRITICAL_SECTION m_CaptionLock {};
    WCHAR m_szCaption[CAPTION_CHARS] {};
};
