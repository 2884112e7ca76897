// The two ends of a run: the settings record, the DirectShow thread priorities the dialog sets while
// television runs, the teardown through which the program's exits go and the dialog's destruction.

#include "tv/core/CTelvixDlg.h"

#include "tv/core/CDtvParmFile.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/WaitCursor.h"

namespace {

constexpr const WCHAR* DIRECTSHOW_KEY = u"SOFTWARE\\Microsoft\\DirectShow";
constexpr const WCHAR* THREAD_PRIORITY_KEY = u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority";

struct PriorityValue {
    const WCHAR* name;
    DWORD priority;
};
constexpr PriorityValue THREAD_PRIORITIES[] = {
    { u"Highest", 249 },
    { u"AboveNormal", 250 },
    { u"Normal", 250 },
    { u"BelowNormal", 250 },
    { u"Video", 249 },
};

bool KeyIsEmpty(HKEY parent, const WCHAR* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WCHAR name[256];
    DWORD chars = std::size(name);
    bool hasKey = RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    chars = std::size(name);
    bool hasValue = RegEnumValue(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return !hasKey && !hasValue;
}

} // namespace

void CTelvixDlg::LoadDtvParm()
{
    LoadDtvParmFile(m_DtvParm);
}

void CTelvixDlg::SaveDtvParm()
{
    SaveDtvParmFile(m_DtvParm);
}

void CTelvixDlg::SetDShowPriorities(bool on)
{
    if (!on) {
        // Only what this program wrote goes: the DirectShow key itself keeps any other setting.
        RegDeleteKey(HKEY_LOCAL_MACHINE, THREAD_PRIORITY_KEY);
        if (KeyIsEmpty(HKEY_LOCAL_MACHINE, DIRECTSHOW_KEY))
            RegDeleteKey(HKEY_LOCAL_MACHINE, DIRECTSHOW_KEY);
        return;
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, THREAD_PRIORITY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS) {
        OutputDebugString(u"[DTV] cannot create the DirectShow thread priorities\r\n");
        return;
    }
    for (const auto& value : THREAD_PRIORITIES)
        RegSetValueEx(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.priority), sizeof(DWORD));
    RegCloseKey(key);
}

void CTelvixDlg::StopChannelThread()
{
    if (!m_hChannelStepThread)
        return;
    m_nChannelThreadQuit = 1;
    do
        SetEvent(m_hChannelStepEvent);
    while (WaitForSingleObject(m_hChannelStepThread, 200) == WAIT_TIMEOUT);
    CloseHandle(m_hChannelStepThread);
    m_hChannelStepThread = nullptr;
}

void CTelvixDlg::CloseDtv()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_Setting.Click();
    g_DtvState().Set(8, 0, u"CloseDtv");
    SetSignalTimer(false);
    StopChannelThread();
    // The renderer may not confirm the switch-off at once: three tries, then teardown goes on.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (SetRendererRect(0, 0, 0, 480, 272) != 0)
            break;
    }
    m_Player.Stop();
    m_Player.DisconnectFilterForPlay();
    m_Player.RemoveFilter();
    m_Player.DestroyFilter();
    SetDShowPriorities(false);
    EndDialog(IDOK);
}

void CTelvixDlg::OnDestroy()
{
    CDialog::OnDestroy();
    WaitCursor wait;
    // A run that ended without CloseDtv (the default close before anything started) still ends its
    // channel thread and takes its priorities back.
    if (!m_bClosed) {
        StopChannelThread();
        SetDShowPriorities(false);
        m_bClosed = true;
    }
    SetRendererRect(0, 0, 0, 480, 272);
    if (m_DtvParm.mute == 1)
        m_DtvParm.mute = 0;
    SaveDtvParm();
    {
        cInformation::Lock lock(m_Info);
        cService* current = m_Info.m_pCurService;
        if (m_DtvParm.mode == SERVICE_TV)
            m_Info.m_pRememberedTvService = current && current->m_byType == SERVICE_TV ? current : nullptr;
        else if (m_DtvParm.mode == SERVICE_RADIO)
            m_Info.m_pRememberedRadioService = current && current->m_byType == SERVICE_RADIO ? current : nullptr;
    }
    // Before the graph came up the list was never read: writing it would replace the stored list
    // with an empty one.
    if (g_bWriteChannelList() && bDTVFilterInited)
        m_Info.Write();
    m_pBatteryIcon.reset();
    for (auto& bitmap : m_BatteryBitmaps)
        bitmap.DeleteObject();
    for (auto& font : m_Fonts)
        font.DeleteObject();
    m_RadioBackground.DeleteObject();
    m_PanelTitleBitmap.DeleteObject();
    m_PanelBitmap.DeleteObject();
    if (m_hChannelStepEvent) {
        CloseHandle(m_hChannelStepEvent);
        m_hChannelStepEvent = nullptr;
    }
}
