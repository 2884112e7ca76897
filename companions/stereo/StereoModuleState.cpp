#include "companions/stereo/StereoModuleState.h"

#include "platform/include/program_services.h"

#include <array>
#include <string_view>

namespace {

struct StereoMessageEntry {
    std::u16string_view name;
    bool bAnswer;
    StereoAnswer answer;
};

constexpr StereoAnswer kRequest { STEREO_STATE_KEPT, 0, 0 };

// In the order of registration; the requests and the two messages the service may send but the
// module leaves alone (playing, pause) have no answer.
constexpr std::array<StereoMessageEntry, STEREO_MESSAGE_COUNT> kMessages { {
    { u"WM_ZOLBT_A2DPMSG_CONNECT_IND", false, kRequest },
    { u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND", false, kRequest },
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_TIMEOUT", true, { 0, A2DP_KIND_SOURCE, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_SUCCESS", true, { 1, A2DP_KIND_SOURCE, A2DP_CODE_CONNECTED } },
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_SUCCESS", true, { 0, A2DP_KIND_SOURCE, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_FAILED", true, { 0, A2DP_KIND_SOURCE, A2DP_CODE_CONNECT_FAILED } },
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_FAILED", true, { 1, A2DP_KIND_SOURCE, A2DP_CODE_DISCONNECT_FAILED } },
    { u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", false, kRequest },
    { u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", false, kRequest },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_TIMEOUT", true, { 0, A2DP_KIND_SINK, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS", true, { 2, A2DP_KIND_SINK, A2DP_CODE_CONNECTED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS", true, { 0, A2DP_KIND_SINK, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_FAILED", true, { 0, A2DP_KIND_SINK, A2DP_CODE_CONNECT_FAILED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_FAILED", true, { 2, A2DP_KIND_SINK, A2DP_CODE_DISCONNECT_FAILED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_PLAYING", false, kRequest },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_PAUSE", false, kRequest },
    // A link the peer opened leaves the state at 0: the state only decides what an unload
    // disconnects, and the module did not ask for this link.
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_REVERSECONNECT", true, { 0, A2DP_KIND_SOURCE, A2DP_CODE_REVERSE_CONNECTED } },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_REVERSECONNECT", true, { 0, A2DP_KIND_SINK, A2DP_CODE_REVERSE_CONNECTED } },
    { u"WM_ZOLBT_A2DPAVRCP_OUTMSG_REVERSECONNECT", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_REVERSE_CONNECTED } },
    { u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", false, kRequest },
    { u"WM_ZOLBT_AVRCP_INMSG_CTEVENT", false, kRequest },
    { u"WM_ZOLBT_AVRCP_OUTMSG_TGEVENT", true, { STEREO_STATE_KEPT, A2DP_KIND_AVRCP, STEREO_CODE_FROM_WPARAM } },
    // The target's and the controller's answers of AVRCP mean the same to the module.
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_TIMEOUT", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_SUCCESS", true, { 3, A2DP_KIND_AVRCP, A2DP_CODE_CONNECTED } },
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_SUCCESS", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_FAILED", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_CONNECT_FAILED } },
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_FAILED", true, { 3, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECT_FAILED } },
    { u"WM_ZOLBT_AVRCPCT_OUTMSG_TIMEOUT", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_AVRCPCT_OUTMSG_CONNECT_SUCCESS", true, { 3, A2DP_KIND_AVRCP, A2DP_CODE_CONNECTED } },
    { u"WM_ZOLBT_AVRCPCT_OUTMSG_DISCONNECT_SUCCESS", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECTED } },
    { u"WM_ZOLBT_AVRCPCT_OUTMSG_CONNECT_FAILED", true, { 0, A2DP_KIND_AVRCP, A2DP_CODE_CONNECT_FAILED } },
    { u"WM_ZOLBT_AVRCPCT_OUTMSG_DISCONNECT_FAILED", true, { 3, A2DP_KIND_AVRCP, A2DP_CODE_DISCONNECT_FAILED } },
} };

struct StereoModuleState {
    std::atomic<int> nLinkState = 0;
    std::atomic<int> bSinkRequested = 0;
    std::atomic<A2DPStatusCallback> pfnStatus = nullptr;
    std::atomic<HANDLE> hWndThread = nullptr;
    std::atomic<HWND> hStereoWnd = nullptr;
    // Written once, before the module's window exists, by the thread that loads the library.
    std::array<UINT, STEREO_MESSAGE_COUNT> ids {};
};

// The numbers are the device's and the state each process's own, as if each process had its own
// copy of the library's data.
kivo::ProcessLocal<StereoModuleState> s_state;

} // namespace

std::atomic<int>& g_nLinkState()
{
    return s_state->nLinkState;
}

std::atomic<int>& g_bSinkRequested()
{
    return s_state->bSinkRequested;
}

std::atomic<A2DPStatusCallback>& g_pfnStatus()
{
    return s_state->pfnStatus;
}

std::atomic<HANDLE>& g_hWndThread()
{
    return s_state->hWndThread;
}

std::atomic<HWND>& g_hStereoWnd()
{
    return s_state->hStereoWnd;
}

void RegisterStereoMessages()
{
    auto& ids = s_state->ids;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            ids[i] = RegisterWindowMessage(std::u16string(kMessages[i].name).c_str());
    }
}

UINT StereoMessageId(int number)
{
    return s_state->ids[static_cast<size_t>(number - 1)];
}

const StereoAnswer* StereoAnswerOf(UINT message)
{
    if (!message)
        return nullptr;
    const auto& ids = s_state->ids;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == message)
            return kMessages[i].bAnswer ? &kMessages[i].answer : nullptr;
    }
    return nullptr;
}
