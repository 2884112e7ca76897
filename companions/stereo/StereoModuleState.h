#pragma once

// What the module keeps, once for each process that loads it: the link state, the sink request,
// the client's callback, the window thread and its window, and the numbers of its 32 registered
// messages. The client's threads and the window thread share it without a lock; each part is a
// single word.

#include "companions/stereo/ZolStereo.h"

#include <atomic>

// 0 no link, 1 A2DP source connected, 2 A2DP sink connected, 3 AVRCP connected.
std::atomic<int>& g_nLinkState();
// 1 after A2DP_SinkConnect(1), 0 after any other value: volume and AVRCP commands go out only at 1.
std::atomic<int>& g_bSinkRequested();
std::atomic<A2DPStatusCallback>& g_pfnStatus();
std::atomic<HANDLE>& g_hWndThread();
std::atomic<HWND>& g_hStereoWnd();

inline constexpr int STEREO_MESSAGE_COUNT = 32;

// The registered messages the module posts, by their numbers in the order of registration.
enum StereoRequest : int {
    STEREO_SRC_CONNECT = 1,
    STEREO_SRC_DISCONNECT = 2,
    STEREO_SNK_CONNECT = 8,
    STEREO_SNK_DISCONNECT = 9,
    STEREO_SNK_SETVOLUME = 20,
    STEREO_AVRCP_CTEVENT = 21,
};

// What the window does with an answer of the Bluetooth service.
struct StereoAnswer {
    int nNewState; // STEREO_STATE_KEPT leaves g_nLinkState as it is
    int nKind;
    int nCode; // STEREO_CODE_FROM_WPARAM: the low 16 bits of wParam
};
inline constexpr int STEREO_STATE_KEPT = -1;
inline constexpr int STEREO_CODE_FROM_WPARAM = -1;

// Registers the 32 names for the calling process (once); done as the library is set up for it.
void RegisterStereoMessages();
// The number the platform gave message `number` (1 to 32).
UINT StereoMessageId(int number);
// The answer a message number stands for, or null for a message the window passes on.
const StereoAnswer* StereoAnswerOf(UINT message);
