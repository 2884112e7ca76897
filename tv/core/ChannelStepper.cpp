// The channel change thread: channel up and down set its event and it steps through the services
// of the mode, so the interface stays responsive while the tuner retunes.

#include "tv/core/CTelvixDlg.h"

#include "tv/core/DtvGlobals.h"
#include "platform/include/SectionLock.h"

DWORD WINAPI CTelvixDlg::ChannelStepThread(LPVOID parameter)
{
    auto* dialog = static_cast<CTelvixDlg*>(parameter);
    cInformation& info = dialog->m_Info;
    while (!dialog->m_nChannelThreadQuit) {
        WaitForSingleObject(dialog->m_hChannelStepEvent, INFINITE);
        if (dialog->m_nChannelThreadQuit)
            break;
        if (!dialog->bDTVFilterInited)
            continue;
        int mode = dialog->m_nStepMode.load();
        cService* left = nullptr;
        {
            cInformation::Lock lock(info);
            left = info.m_pCurService;
        }
        auto type = static_cast<unsigned char>(mode);
        cService* next = dialog->m_nStepDirection == 0 ? info.NextAvailableServiceByTpye(left, type)
                                                       : info.PrevAvailableServiceByTpye(left, type);
        info.ChannelSelect(next);
        // The caption label paints on the interface thread: the new caption is handed over there,
        // which alone writes it.
        WCHAR caption[CAPTION_CHARS];
        if (dialog->ComposeChannelCaption(next, mode, caption, CAPTION_CHARS)) {
            {
                SectionLock lock(dialog->m_StepCaptionLock);
                wcscpy(dialog->m_szStepCaption, caption);
            }
            ::PostMessage(dialog->m_hWnd, WM_CHANNEL_CAPTION, 0, 0);
        }
        {
            // The service left stays the remembered one of the mode, the previous channel.
            cInformation::Lock lock(info);
            cService* remembered = left && left->m_byType == type ? left : nullptr;
            if (mode == SERVICE_TV)
                info.m_pRememberedTvService = remembered;
            else if (mode == SERVICE_RADIO)
                info.m_pRememberedRadioService = remembered;
        }
        ResetEvent(dialog->m_hChannelStepEvent);
        // The timer belongs to the interface thread: it is asked to restart it.
        if (g_DtvState().Get() == 2)
            ::PostMessage(dialog->m_hWnd, WM_CHANNEL_STEPPED, 0, 0);
    }
    return 0;
}
