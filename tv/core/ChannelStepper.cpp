/*
 * Runs a worker thread that, each time its manual-reset event is set, tunes the next or previous
 * service of the mode and reports back to the window. Step stores the direction and sets the
 * event; the thread tunes, composes the caption through the owner, stores it under the caption
 * lock and posts WM_CHANNEL_CAPTION, and the interface thread then calls TakeCaption. Start must
 * come before Step; the destructor stops the thread before closing the event.
 */
#include "tv/core/ChannelStepper.h"

#include "platform/include/SectionLock.h"
#include "tv/core/DtvGlobals.h"

namespace {

constexpr int STEP_SERVICE_TV = 1;
constexpr int STEP_SERVICE_RADIO = 2;

} // namespace

CChannelStepper::CChannelStepper(cInformation& info, Owner& owner)
    : m_Info(info)
    , m_Owner(owner)
{
    InitializeCriticalSection(&m_CaptionLock);
}

CChannelStepper::~CChannelStepper()
{
    Stop();
    CloseEvent();
    DeleteCriticalSection(&m_CaptionLock);
}

void CChannelStepper::Start(HWND window)
{
    m_hWindow = window;
    m_nQuit = 0;
    // Manual-reset and unsignalled: once set, the event stays set until StepOnce resets it, so
    // several Step calls before the thread wakes make one step with the last direction.
    m_hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

void CChannelStepper::Stop()
{
    if (!m_hThread)
        return;
    m_nQuit = 1;
    // The event is set again after each 200 ms timeout, so the thread sees m_nQuit whether it was
    // waiting or in the middle of a step.
    do
        SetEvent(m_hEvent);
    while (WaitForSingleObject(m_hThread, 200) == WAIT_TIMEOUT);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CChannelStepper::CloseEvent()
{
    if (m_hEvent) {
        CloseHandle(m_hEvent);
        m_hEvent = nullptr;
    }
}

void CChannelStepper::Step(int direction)
{
    m_nDirection = direction;
    SetEvent(m_hEvent);
}

void CChannelStepper::TakeCaption(WCHAR* text)
{
    SectionLock lock(m_CaptionLock);
    wcscpy(text, m_szCaption);
}

DWORD WINAPI CChannelStepper::ThreadMain(LPVOID parameter)
{
    auto* stepper = static_cast<CChannelStepper*>(parameter);
    while (!stepper->m_nQuit) {
        WaitForSingleObject(stepper->m_hEvent, INFINITE);
        if (stepper->m_nQuit)
            break;
        if (!stepper->m_Owner.IsPlaybackReady())
            continue;
        stepper->StepOnce();
    }
    return 0;
}

void CChannelStepper::StepOnce()
{
    int mode = m_nMode.load();
    cService* left = nullptr;
    {
        cInformation::Lock lock(m_Info);
        left = m_Info.m_pCurService;
    }
    auto type = static_cast<unsigned char>(mode);
    // Direction 0 steps forward and any other value steps back; mode 1 searches for services of
    // type 1.
    cService* next = m_nDirection == 0 ? m_Info.NextAvailableServiceByTpye(left, type)
                                       : m_Info.PrevAvailableServiceByTpye(left, type);
    m_Info.ChannelSelect(next);
    // The caption label paints on the interface thread: the new caption is handed over there,
    // which alone writes it.
    WCHAR caption[CAPTION_CHARS];
    if (m_Owner.ComposeChannelCaption(next, mode, caption, CAPTION_CHARS)) {
        {
            SectionLock lock(m_CaptionLock);
            wcscpy(m_szCaption, caption);
        }
        ::PostMessage(m_hWindow, WM_CHANNEL_CAPTION, 0, 0);
    }
    {
        // The service left stays the remembered one of the mode, the previous channel.
        cInformation::Lock lock(m_Info);
        // When the service left has the other type, such as a radio service while stepping in TV
        // mode, the remembered one is cleared.
        cService* remembered = left && left->m_byType == type ? left : nullptr;
        if (mode == STEP_SERVICE_TV)
            m_Info.m_pRememberedTvService = remembered;
        else if (mode == STEP_SERVICE_RADIO)
            m_Info.m_pRememberedRadioService = remembered;
    }
    // The event is reset only after the step, so IsStepPending stays true while the tuner retunes.
    ResetEvent(m_hEvent);
    // The timer belongs to the interface thread: it is asked to restart it.
    if (g_DtvState().Get() == 2)
        ::PostMessage(m_hWindow, WM_CHANNEL_STEPPED, 0, 0);
}
