/*
 * Holds the application object and the call state its threads share. The constructor publishes the
 * object in a per-process slot that Get and dialdeck_app_of read, and the destructor clears it, so
 * Get holds only while the object lives. InitInstance sets up the folders, language and start
 * mode, hands over to a running copy if there is one, then runs the main panel modally and returns
 * FALSE so the program ends with the panel. Each call-state accessor and each window reference
 * takes m_callLock, because the manager's callbacks use them on their own thread.
 */
#include "phone/app/CDialdeckApp.h"

#include "libraries/skinkit/Skinkit.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/DialdeckResources.h"
#include "phone/app/LinkProtocol.h"
#include "phone/core/PhoneScreen.h"
#include "phone/core/StoredFiles.h"
#include "platform/include/SectionLock.h"
#include "platform/include/program_services.h"

namespace {

kivo::ProcessLocal<CDialdeckApp*> s_app;

// The show command that restores a disabled copy: it shows the window normally.
constexpr int SHOW_RESTORE = 13;

// The program's entry: the application object lives in this frame for the whole run.
int dialdeck_main(std::u16string_view command_line)
{
    CDialdeckApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

CDialdeckApp::CDialdeckApp()
{
    // The lock exists before the object is published, so a reader of the slot never finds it
    // uninitialised.
    InitializeCriticalSection(&m_callLock);
    *s_app = this;
}

CDialdeckApp::~CDialdeckApp()
{
    *s_app = nullptr;
    // The slot is cleared before the lock goes, so Get no longer reaches an object without its
    // lock.
    DeleteCriticalSection(&m_callLock);
}

CDialdeckApp& CDialdeckApp::Get()
{
    return **s_app;
}

CDialdeckApp* dialdeck_app_of(kivo::Process& process)
{
    return s_app.in(process);
}

BOOL CDialdeckApp::InitInstance()
{
    // Before any window: a request may arrive as soon as the panel exists.
    RegisterLinkMessages();
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    WCHAR folder[MAX_PATH] = {};
    al_GetModulePath(AfxGetInstanceHandle(), folder, MAX_PATH);
    m_moduleFolder = folder;
    m_skinFolder = m_moduleFolder + u"skin\\default\\";
    SetSkinFolder(m_skinFolder);
    LoadSystemLanguage();
    m_settingsFile = m_moduleFolder + u"mobile_setting.ini";
    m_ringFile = m_moduleFolder + u"ringin.wav";
    m_notifyFile = m_moduleFolder + u"notify.wav";
    // A null command line counts as empty, which names no mode and gives -1.
    m_startMode = StartModeOf(m_lpCmdLine ? m_lpCmdLine : u"");

    // A window with the program's title means another copy runs; HandOverToRunningCopy never
    // returns.
    if (HWND running = FindWindow(nullptr, DIALDECK_WINDOW_TITLE))
        HandOverToRunningCopy(running);

    std::u16string deviceFolder = u"\\NAND\\My Documents\\";
    // The device file path is set only when the folder exists or was just made; otherwise it stays
    // empty.
    if (CreateDirectory(deviceFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        m_deviceFile = deviceFolder + u"Deviceinfo";
    // The stored files of the current phone are those of the IMEI in the settings file.
    SetCurrentIMEI(SettingsImei());

    add_dialdeck_resources();
    CDialdeckDlg panel;
    m_pMainWnd = &panel;
    panel.DoModal();
    m_pMainWnd = nullptr;
    // FALSE: the program ends once the panel's modal loop has returned.
    return FALSE;
}

int CDialdeckApp::StartModeOf(std::u16string_view commandLine)
{
    // The whole string must match: "-type:2" gives mode 2, while " -type:2" or "-type:2 x" give
    // -1.
    if (commandLine == u"-h" || commandLine == u"-type:0")
        return 0;
    if (commandLine == u"-type:1")
        return 1;
    if (commandLine == u"-type:2")
        return 2;
    if (commandLine == u"-type:3")
        return 3;
    return -1;
}

int CDialdeckApp::ShowUISetting()
{
    int showUI = 0;
    al_GetSettingInt(u"mobile", u"ShowUI", m_settingsFile.c_str(), &showUI);
    return showUI;
}

void CDialdeckApp::HandOverToRunningCopy(HWND running)
{
    // The settings file's ShowUI is read only when the command line named no mode.
    int showUI = m_startMode == -1 ? ShowUISetting() : 0;
    // Mode 2, or ShowUI 2 without a mode, brings a hidden copy to the front and records in the
    // registry that it is shown.
    if ((m_startMode == 2 || (m_startMode == -1 && showUI == 2)) && !::IsWindowVisible(running)) {
        ::ShowWindow(running, SW_SHOW);
        ::SetForegroundWindow(running);
        WriteRegString(VOXLANE_KEY, u"Show", u"1");
    }
    if (!::IsWindowEnabled(running))
        ::ShowWindow(running, SHOW_RESTORE);
    if (HWND active = GetActiveWindow())
        ::SetForegroundWindow(active);
    ExitProcess(1);
}

int CDialdeckApp::LoadSystemLanguage()
{
    std::u16string path = m_moduleFolder + u"Lang\\Lang.ini";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"nls", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD lcid = 0;
        DWORD type = 0;
        DWORD size = sizeof(lcid);
        if (RegQueryValueEx(key, u"DefaultLCID", nullptr, &type, reinterpret_cast<BYTE*>(&lcid), &size) == ERROR_SUCCESS
            && type == REG_DWORD && size <= sizeof(lcid)) {
            WCHAR name[32];
            // %04x writes the id in lowercase hex, padded to at least four digits.
            wsprintf(name, u"Lang\\Lang_%04x.ini", lcid);
            std::u16string chosen = m_moduleFolder + name;
            if (GetFileAttributes(chosen.c_str()) != INVALID_FILE_ATTRIBUTES)
                path = chosen;
        }
        RegCloseKey(key);
    }
    SetLanguageFile(path.c_str());
    return 1;
}

int CDialdeckApp::LoadLanguage(DWORD lcid)
{
    WCHAR name[32];
    wsprintf(name, u"Lang\\Lang_%04x.ini", lcid);
    // Unlike LoadSystemLanguage, this does not check that the file exists.
    SetLanguageFile((m_moduleFolder + name).c_str());
    return 1;
}

std::u16string CDialdeckApp::SettingsImei() const
{
    WCHAR imei[260] = {};
    al_GetSettingString(u"mobile", u"IMEI", m_settingsFile.c_str(), imei, 260);
    return imei;
}

std::u16string CDialdeckApp::SettingsPhoneName() const
{
    WCHAR name[260] = {};
    // The name the user gave the phone, else the one it reported.
    if (!al_GetSettingString(u"mobile", u"displayname", m_settingsFile.c_str(), name, 260) || !name[0])
        al_GetSettingString(u"mobile", u"name", m_settingsFile.c_str(), name, 260);
    return name;
}

int CDialdeckApp::GetCallState()
{
    SectionLock lock(m_callLock);
    return m_callState;
}

void CDialdeckApp::SetCallState(int state)
{
    SectionLock lock(m_callLock);
    m_callState = state;
}

bool CDialdeckApp::IsCallBusy()
{
    SectionLock lock(m_callLock);
    return m_callBusy;
}

void CDialdeckApp::SetCallBusy(bool busy)
{
    SectionLock lock(m_callLock);
    m_callBusy = busy;
}

std::u16string CDialdeckApp::GetCallNumber()
{
    SectionLock lock(m_callLock);
    return m_callNumber;
}

void CDialdeckApp::SetCallNumber(std::u16string number)
{
    SectionLock lock(m_callLock);
    m_callNumber = std::move(number);
}

std::u16string CDialdeckApp::GetLastDialled()
{
    SectionLock lock(m_callLock);
    return m_lastDialled;
}

void CDialdeckApp::SetLastDialled(std::u16string number)
{
    SectionLock lock(m_callLock);
    m_lastDialled = std::move(number);
}

bool CDialdeckApp::TakeCallReport(int state, const std::u16string& partyNumber, bool* announce)
{
    SectionLock lock(m_callLock);
    // A ring during an active call is dropped, and neither the fields nor *announce are touched.
    if (m_callState == 2 && state == 1)
        return false;
    *announce = false;
    if (state == 0) {
        // The panel may also have marked itself busy on its own (a dial of a subscriber).
        *announce = m_callAnnounced || m_callBusy;
        m_callAnnounced = false;
    } else if (state == 2 || state == 3) {
        *announce = !m_callAnnounced;
        m_callAnnounced = true;
    }
    m_callState = state;
    if (state == 3) {
        // A call placed on the phone carries its own number; the one last dialled here is only
        // the fallback.
        if (!partyNumber.empty())
            m_lastDialled = partyNumber;
        // The call number follows lastDialled, which the reported number has replaced when there
        // is one.
        m_callNumber = m_lastDialled;
    }
    return true;
}

bool CDialdeckApp::TakeCallForScreen(int state)
{
    SectionLock lock(m_callLock);
    // 0 means the call ended before the screen opened.
    if (m_callState == 0)
        return false;
    if (m_callState != 2)
        m_callState = state;
    return true;
}

CWnd* CDialdeckApp::GetWindowRef(WindowRef which)
{
    SectionLock lock(m_callLock);
    return m_windows[static_cast<int>(which)];
}

void CDialdeckApp::SetWindowRef(WindowRef which, CWnd* window)
{
    SectionLock lock(m_callLock);
    m_windows[static_cast<int>(which)] = window;
}

HWND CDialdeckApp::WindowOf(WindowRef which)
{
    SectionLock lock(m_callLock);
    CWnd* window = m_windows[static_cast<int>(which)];
    // A reference whose window has been destroyed answers null.
    return window && ::IsWindow(window->m_hWnd) ? window->m_hWnd : nullptr;
}

void register_dialdeck(kivo::Device& device)
{
    kivo::register_program(device, dialdeck_image_path, dialdeck_main);
}

bool CDialdeckApp::AudioOnDevice()
{
    BYTE on = 1;
    // on starts at 1, so a failed query or one that leaves on untouched counts the audio as on the
    // device.
    return !(m_manager.GetHFStatus(&on) == 1 && on == 0);
}

void CDialdeckApp::ToggleAudioTransfer(CLayoutBtn& button, CWnd* errorOwner)
{
    // Value 1 asks for 0 and any other value asks for 1; the button changes only when the manager
    // answers 1.
    int wanted = button.m_nValue == 1 ? 0 : 1;
    int result = m_manager.TransferAudio(wanted);
    if (result == 1)
        button.SetValue(wanted);
    // Called for every result, success included; ShowError decides what to show.
    CZolManagerAPI::ShowError(result, errorOwner);
}
