#pragma once

// A video window (IVideoWindow) that moves nothing. The device's renderers draw where the screen
// shows the video key colour, or as the vendor renderer's mode says, so the graph's and the vendor
// renderer's windows only keep what they were told, for tests. The record has a lock of its own,
// taken only for the copy in or out.

#include "platform/include/dshow/DShowApi.h"
#include "platform/kernel/HostMutex.h"
#include "platform/kernel/Trace.h"

#include <string>
#include <vector>

namespace kivo {

// What a video window was told.
struct VideoWindowRecord {
    OAHWND owner = 0;
    long style = 0;
    OAHWND drain = 0;
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    long visible = OAFALSE;
    long full_screen = OAFALSE;
    long foreground_focus = OAFALSE; // the last SetWindowForeground's
    std::vector<std::string> calls;  // each call with its arguments, oldest first (the newest
                                     // up to the device's trace limit)
};

// The IVideoWindow calls a window answers, each kept with its arguments; the owner answers S_OK
// (or E_POINTER for a null drain pointer) as these do.
class VideoWindowRecorder {
public:
    explicit VideoWindowRecorder(const TraceLimit&);

    HRESULT put_WindowStyle(long style);
    HRESULT put_Visible(long visible);
    HRESULT put_Owner(OAHWND owner);
    HRESULT put_MessageDrain(OAHWND drain);
    HRESULT get_MessageDrain(OAHWND* drain) const;
    HRESULT put_FullScreenMode(long full_screen);
    HRESULT SetWindowForeground(long focus);
    HRESULT SetWindowPosition(long left, long top, long width, long height);

    VideoWindowRecord record() const;

private:
    mutable HostMutex m_lock { LockRank::VideoWindowRecord };
    VideoWindowRecord m_record; // without its calls
    Trace<std::string> m_calls;
};

} // namespace kivo
