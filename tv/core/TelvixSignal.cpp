#include "tv/core/TelvixSignal.h"

#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"

#include <cstdint>
#include <iterator>

namespace {

// The graph reports the new channel with either of these once it runs again.
constexpr LONG GRAPH_EVENT_CHANNEL_READY_A = 11;
constexpr LONG GRAPH_EVENT_CHANNEL_READY_B = 13;
// The video decoder's picture size: param1 is width | height << 16.
constexpr LONG GRAPH_EVENT_PICTURE_SIZE = 0x81F4;
// The largest picture the device can show.
constexpr int MAX_PICTURE_WIDTH = 720;
constexpr int MAX_PICTURE_HEIGHT = 576;

constexpr DWORD SAMPLE_TIMEOUT_MS = 1000;

} // namespace

bool CTelvixSignal::IsSampleLate(DWORD now, DWORD lastTick)
{
    // The difference as a signed value stays right when the tick count wraps between the two.
    return static_cast<int32_t>(now - lastTick) > static_cast<int32_t>(SAMPLE_TIMEOUT_MS);
}

void CTelvixSignal::OnSignalTimer()
{
    if (g_DtvState().Get() != 4)
        return;
    if (!m_Dlg.bDTVFilterInited) {
        m_Dlg.SetSignalTimer(true, 3000);
        return;
    }
    m_Dlg.m_Player.GetSignalStrength(m_dwSignal);
    DWORD videoTick = 0;
    DWORD audioTick = 0;
    int videoResult = m_Dlg.m_Player.GetLastReceiveTickCount(&videoTick);
    int audioResult = m_Dlg.m_Player.GetLastAudioReceiveTickCount(&audioTick);

    bool hasService = false;
    bool isTv = false;
    {
        cInformation::Lock lock(m_Dlg.m_Info);
        if (cService* service = m_Dlg.m_Info.m_pCurService) {
            hasService = true;
            isTv = service->m_byType == CTelvixDlg::SERVICE_TV && service != m_pVideoOffService;
        }
    }
    // A television service is judged by its pictures, a radio service (or one whose pictures were
    // switched off) by its sound; without a service nothing arrives at all.
    DWORD now = GetTickCount();
    bool weak = true;
    if (hasService && isTv)
        weak = !videoResult || IsSampleLate(now, videoTick);
    else if (hasService)
        weak = !audioResult || IsSampleLate(now, audioTick);
    m_Dlg.m_bWeak = weak ? 1 : 0;

    // A channel change pending has no pictures yet; that is not a weak signal.
    if (g_DtvState().Get() != 2 && !m_Dlg.m_bWeakShown && weak) {
        m_Dlg.PostMessage(WM_DTV_SIGNAL_STATE, 0, 0);
        m_Dlg.SetSignalTimer(true, 2000);
    } else if (m_Dlg.m_bWeakShown && !weak) {
        m_Dlg.PostMessage(WM_DTV_SIGNAL_STATE, 1, 0);
        m_Dlg.SetSignalTimer(true, 3000);
    }

    if (m_Dlg.m_bDiagnosticsShown)
        DrawDiagnostics(videoResult, videoTick, audioResult, audioTick);

    if (m_bFirstSignalCheck) {
        m_bFirstSignalCheck = false;
        m_Dlg.SetSignalTimer(true, 3000);
    }
}

void CTelvixSignal::DrawDiagnostics(int videoResult, DWORD videoTick, int audioResult, DWORD audioTick)
{
    const RECT& box = CTelvixDlg::DIAGNOSTICS_BOX;
    {
        CClientDC dc(&m_Dlg);
        dc.FillSolidRect(&box, CTelvixDlg::KEY_COLOUR);
    }
    WCHAR text[128] {};
    _snwprintf(text, std::size(text) - 1, u"[PW0X%X CN%02d]\r\n[PW0X%X CN%02d]\r\n[V(%d), %-04d]\r\n[A(%d), %-04d]",
        m_dwSignal[0], static_cast<int>(m_dwSignal[1]), m_dwSignal[2], static_cast<int>(m_dwSignal[3]), videoResult,
        static_cast<int>(videoTick % 10000), audioResult, static_cast<int>(audioTick % 10000));
    CAppUtil().DrawText(&m_Dlg, box.left, box.top, box.right - box.left, box.bottom - box.top, text, DT_LEFT, RGB(0, 0, 0),
        RGB(255, 255, 255), 12);
}

void CTelvixSignal::ShowWeakNotice(bool weak)
{
    if (weak == static_cast<bool>(m_Dlg.m_bWeakShown))
        return;
    m_Dlg.m_bWeakShown = weak ? 1 : 0;
    // In background mode the one-pixel window keeps what it shows.
    m_Dlg.Invalidate(m_Dlg.m_nBackgroundState != 2);
}

void CTelvixSignal::OnGraphNotify()
{
    TsGraphEvent event {};
    if (!m_Dlg.m_Player.GetEventCode(&event))
        return;
    if (g_DtvState().Get() == 2
        && (event.code == GRAPH_EVENT_CHANNEL_READY_A || event.code == GRAPH_EVENT_CHANNEL_READY_B)) {
        g_DtvState().Set(4, 0, u"GraphEvent");
        m_Dlg.SetSignalTimer(false);
        m_Dlg.SetSignalTimer(true, 1000);
        m_Dlg.m_Presentation.ShowControls(true);
    } else if (event.code == GRAPH_EVENT_PICTURE_SIZE) {
        auto size = static_cast<DWORD>(event.param1);
        int width = LOWORD(size);
        int height = HIWORD(size);
        // The decoder cannot scale a larger picture down: the video is unmapped, the sound goes on,
        // and the missing pictures are no sign of a weak signal.
        if (width > MAX_PICTURE_WIDTH || height > MAX_PICTURE_HEIGHT) {
            {
                cInformation::Lock lock(m_Dlg.m_Info);
                m_pVideoOffService = m_Dlg.m_Info.m_pCurService;
            }
            m_Dlg.m_Info.EnableVideo(0);
        }
    }
}
