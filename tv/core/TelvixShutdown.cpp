#include "tv/core/TelvixShutdown.h"

#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"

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

void CTelvixShutdown::SetDShowPriorities(bool on)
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

void CTelvixShutdown::CloseDtv()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_Dlg.m_Setting.Click();
    g_DtvState().Set(8, 0, u"CloseDtv");
    m_Dlg.SetSignalTimer(false);
    m_Dlg.m_Stepper.Stop();
    // The renderer may not confirm the switch-off at once: three tries, then teardown goes on.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (m_Dlg.SetRendererRect(0, 0, 0, 480, 272) != 0)
            break;
    }
    m_Dlg.m_Player.Stop();
    m_Dlg.m_Player.DisconnectFilterForPlay();
    m_Dlg.m_Player.RemoveFilter();
    m_Dlg.m_Player.DestroyFilter();
    SetDShowPriorities(false);
    m_Dlg.EndDialog(IDOK);
}

void CTelvixShutdown::FinishRun()
{
    // A run that ended without CloseDtv (the default close before anything started) still ends its
    // channel thread and takes its priorities back.
    if (!m_bClosed) {
        m_Dlg.m_Stepper.Stop();
        SetDShowPriorities(false);
        m_bClosed = true;
    }
    m_Dlg.SetRendererRect(0, 0, 0, 480, 272);
    if (m_Dlg.m_DtvParm.mute == 1)
        m_Dlg.m_DtvParm.mute = 0;
    m_Dlg.SaveDtvParm();
    {
        cInformation::Lock lock(m_Dlg.m_Info);
        cService* current = m_Dlg.m_Info.m_pCurService;
        if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_TV)
            m_Dlg.m_Info.m_pRememberedTvService = current && current->m_byType == CTelvixDlg::SERVICE_TV ? current : nullptr;
        else if (m_Dlg.m_DtvParm.mode == CTelvixDlg::SERVICE_RADIO)
            m_Dlg.m_Info.m_pRememberedRadioService = current && current->m_byType == CTelvixDlg::SERVICE_RADIO ? current : nullptr;
    }
    // Before the graph came up the list was never read: writing it would replace the stored list
    // with an empty one.
    if (g_bWriteChannelList() && m_Dlg.bDTVFilterInited)
        m_Dlg.m_Info.Write();
}
