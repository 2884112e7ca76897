#include "companions/watchdog/PowerWatch.h"

#include "platform/include/program_services.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The queue holds at most this many notifications of at most this many bytes; a read takes one
// into a buffer of 648 bytes, so every notification fits whole.
constexpr DWORD QUEUE_MESSAGES = 3;
constexpr DWORD QUEUE_MESSAGE_BYTES = 216;
constexpr DWORD READ_BUFFER_BYTES = 648;

struct PowerWatchState {
    HANDLE g_hPowerQueue = nullptr;
    UINT resumeMessage = 0;
    // The thread's own copy of the title: the process's state outlives every thread of it, where
    // the caller's text may go while the process ends.
    std::u16string watchTitle;
};

kivo::ProcessLocal<PowerWatchState> s_state;

} // namespace

void RegisterResumeMessage()
{
    s_state->resumeMessage = RegisterWindowMessage(u"WM_ZOLDOGMSG_RESUME");
}

UINT ResumeMessage()
{
    return s_state->resumeMessage;
}

int StartPowerWatch(LPCWSTR watchTitle)
{
    MSGQUEUEOPTIONS options {};
    options.dwSize = sizeof(options);
    options.dwFlags = MSGQUEUE_NOPRECOMMIT;
    options.dwMaxMessages = QUEUE_MESSAGES;
    options.cbMaxMessage = QUEUE_MESSAGE_BYTES;
    options.bReadAccess = TRUE;
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    if (!queue)
        return 0;
    if (!RequestPowerNotifications(queue, PBT_TRANSITION | PBT_RESUME)) {
        CloseMsgQueue(queue);
        return 0;
    }
    auto& state = *s_state;
    state.g_hPowerQueue = queue;
    state.watchTitle = watchTitle;
    HANDLE thread = CreateThread(nullptr, 0, PowerWatchThread, state.watchTitle.data(), 0, nullptr);
    if (!thread)
        return 0;
    CloseHandle(thread);
    return 1;
}

DWORD PowerWatchThread(LPVOID parameter)
{
    LPCWSTR watchTitle = static_cast<LPCWSTR>(parameter);
    HANDLE queue = s_state->g_hPowerQueue;
    BYTE buffer[READ_BUFFER_BYTES];
    DWORD read = 0;
    DWORD flags = 0;
    // What came before the thread ran is old news.
    while (ReadMsgQueue(queue, buffer, sizeof(buffer), &read, 0, &flags)) {
    }
    for (;;) {
        // A queue that cannot be waited for any more would make this loop spin.
        if (WaitForSingleObject(queue, INFINITE) != WAIT_OBJECT_0)
            return 0;
        std::memset(buffer, 0, sizeof(buffer));
        if (!ReadMsgQueue(queue, buffer, sizeof(buffer), &read, 0, &flags))
            continue;
        POWER_BROADCAST notice {};
        std::memcpy(&notice, buffer, offsetof(POWER_BROADCAST, SystemPowerState));
        WPARAM resumed;
        if (notice.Message == PBT_RESUME)
            resumed = 1;
        else if (notice.Message == PBT_TRANSITION && notice.Flags == POWER_STATE_SUSPEND)
            resumed = 0;
        else
            continue;
        if (HWND watched = FindWindow(nullptr, watchTitle))
            PostMessage(watched, ResumeMessage(), resumed, 0);
    }
}
