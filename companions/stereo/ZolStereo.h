#pragma once

// The stereo audio control module "ZolStereo.dll" as its clients see it. A client loads the
// library by name, looks the five functions up by their names and hears back through one callback,
// which runs on the module's own window thread.

#include "platform/include/platform.h"

// kind: 0 A2DP source, 1 A2DP sink, 2 AVRCP. code: 1 connected, 2 connection failed,
// 3 disconnected or timed out, 4 disconnection failed, 5 connected by the peer; for an AVRCP target
// event, the event.
using A2DPStatusCallback = void (*)(int kind, int code);

inline constexpr const WCHAR* ZOL_STEREO_LIBRARY = u"ZolStereo.dll";

inline constexpr int A2DP_KIND_SOURCE = 0;
inline constexpr int A2DP_KIND_SINK = 1;
inline constexpr int A2DP_KIND_AVRCP = 2;

inline constexpr int A2DP_CODE_CONNECTED = 1;
inline constexpr int A2DP_CODE_CONNECT_FAILED = 2;
inline constexpr int A2DP_CODE_DISCONNECTED = 3;
inline constexpr int A2DP_CODE_DISCONNECT_FAILED = 4;
inline constexpr int A2DP_CODE_REVERSE_CONNECTED = 5;

extern "C" {
// 1 connects, any other value disconnects. Each answers 1.
int A2DP_SourceConnect(int nConnect);
int A2DP_SinkConnect(int nConnect);
// Sent only after A2DP_SinkConnect(1) and before a disconnect request: 1 when sent, else 0.
int A2DP_SinkSetVolume(int nVolume);
int A2DP_AVRCPCommand(int nCommand);
// Null forgets the callback. Answers 1.
int A2DP_SetCallback(A2DPStatusCallback pfnStatus);

// The exports' types, for GetProcAddress.
using A2DP_SourceConnect_t = int (*)(int);
using A2DP_SinkConnect_t = int (*)(int);
using A2DP_SinkSetVolume_t = int (*)(int);
using A2DP_AVRCPCommand_t = int (*)(int);
using A2DP_SetCallback_t = int (*)(A2DPStatusCallback);
}
