// The five functions the module offers its clients, with C linkage so that they are found by name.
// Requests go to every top-level window; the Bluetooth service picks them up. The results of the
// posts are not looked at: the service answers, or it does not.

#include "companions/stereo/StereoModuleState.h"

namespace {

void PostRequest(int number, WPARAM wParam)
{
    PostMessage(HWND_BROADCAST, StereoMessageId(number), wParam, 0);
}

} // namespace

extern "C" {

int A2DP_SetCallback(A2DPStatusCallback pfnStatus)
{
    g_pfnStatus() = pfnStatus;
    return 1;
}

int A2DP_SourceConnect(int nConnect)
{
    PostRequest(nConnect == 1 ? STEREO_SRC_CONNECT : STEREO_SRC_DISCONNECT, 0);
    return 1;
}

int A2DP_SinkConnect(int nConnect)
{
    PostRequest(nConnect == 1 ? STEREO_SNK_CONNECT : STEREO_SNK_DISCONNECT, 0);
    g_bSinkRequested() = nConnect == 1 ? 1 : 0;
    return 1;
}

int A2DP_SinkSetVolume(int nVolume)
{
    if (g_bSinkRequested() != 1)
        return 0;
    PostRequest(STEREO_SNK_SETVOLUME, static_cast<WPARAM>(static_cast<UINT>(nVolume)));
    return 1;
}

int A2DP_AVRCPCommand(int nCommand)
{
    if (g_bSinkRequested() != 1)
        return 0;
    PostRequest(STEREO_AVRCP_CTEVENT, static_cast<WPARAM>(static_cast<UINT>(nCommand)));
    return 1;
}

} // extern "C"
