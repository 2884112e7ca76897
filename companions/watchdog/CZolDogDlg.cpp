#include "companions/watchdog/CZolDogDlg.h"

#include "companions/watchdog/CZolDogApp.h"
#include "companions/watchdog/PowerWatch.h"
#include "companions/watchdog/ZolDogResources.h"

namespace {

// The registry key under HKEY_LOCAL_MACHINE where the phone link records how it was shown.
constexpr const WCHAR* VOXLANE_KEY = u"Software\\ZOLSOFT\\Voxlane";
constexpr UINT_PTR WATCH_TIMER = 1;
// A value is read up to this many times before the default stands.
constexpr int REG_READ_TRIES = 6;

void CopyDefault(LPWSTR buffer, LPCWSTR text)
{
    DWORD i = 0;
    for (; i + 1 < REG_TEXT_CHARS && text[i]; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
}

} // namespace

CZolDogDlg::CZolDogDlg(CWnd* parent)
    : CDialog(IDD_ZOLDOG_DIALOG, parent)
{
}

BOOL CZolDogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(WATCHDOG_TITLE);
    MoveWindow(0, 0, 0, 0);
    StartPowerWatch(CZolDogApp::Get().m_strWatchTitle);
    m_nTimerId = SetTimer(WATCH_TIMER, WATCH_INTERVAL_MS);
    return TRUE;
}

BOOL CZolDogDlg::DestroyWindow()
{
    if (m_nTimerId) {
        KillTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    ForgetStarted();
    return CDialog::DestroyWindow();
}

void CZolDogDlg::OnTimer(UINT_PTR id)
{
    if (id == WATCH_TIMER) {
        if (IsWindowVisible())
            ShowWindow(SW_HIDE);
        if (::FindWindow(nullptr, CZolDogApp::Get().m_strWatchTitle))
            ForgetStarted();
        else if (!StartedStillRuns())
            StartWatched();
    }
    CDialog::OnTimer(id);
}

void CZolDogDlg::StartWatched()
{
    WCHAR closeWindow[REG_TEXT_CHARS];
    WCHAR show[REG_TEXT_CHARS];
    ReadRegString(VOXLANE_KEY, u"CloseWindow", closeWindow, u"0");
    ReadRegString(VOXLANE_KEY, u"Show", show, u"1");
    WCHAR argument[32];
    wsprintf(argument, u"-type:%d", RestartMode(_wtoi(show), _wtoi(closeWindow)));

    WCHAR module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    // "%s\%s" of the folder and the file; the root already ends in its backslash.
    CString path = ProgramFolder(module);
    if (path != u"\\")
        path += u'\\';
    path += CZolDogApp::Get().m_strWatchFile;

    // A start that fails is tried again at the next tick.
    PROCESS_INFORMATION process {};
    if (!CreateProcess(path, argument, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return;
    CloseHandle(process.hThread);
    m_hStarted = process.hProcess;
}

bool CZolDogDlg::StartedStillRuns()
{
    if (!m_hStarted)
        return false;
    if (WaitForSingleObject(m_hStarted, 0) == WAIT_TIMEOUT)
        return true;
    ForgetStarted();
    return false;
}

void CZolDogDlg::ForgetStarted()
{
    if (m_hStarted)
        CloseHandle(m_hStarted);
    m_hStarted = nullptr;
}

int CZolDogDlg::ReadRegString(LPCWSTR key, LPCWSTR value, LPWSTR buffer, LPCWSTR defaultText)
{
    CopyDefault(buffer, defaultText);
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    LONG result = ERROR_SUCCESS;
    for (int tries = 1;; ++tries) {
        DWORD size = REG_TEXT_BYTES;
        result = RegQueryValueEx(hKey, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        // Whatever the read left, the text ends inside the buffer.
        DWORD end = result == ERROR_SUCCESS ? size / sizeof(WCHAR) : REG_TEXT_CHARS - 1;
        buffer[end < REG_TEXT_CHARS ? end : REG_TEXT_CHARS - 1] = 0;
        if (result == ERROR_SUCCESS || tries == REG_READ_TRIES)
            break;
    }
    RegCloseKey(hKey);
    // A value that is not text, or none at all, leaves the default.
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        CopyDefault(buffer, defaultText);
        return 0;
    }
    return 1;
}

int CZolDogDlg::RestartMode(int show, int closeWindow)
{
    if (show)
        return closeWindow ? 1 : 2;
    return closeWindow ? 3 : 0;
}

CString CZolDogDlg::ProgramFolder(LPCWSTR modulePath)
{
    CString path(modulePath);
    int last = path.ReverseFind(u'\\');
    if (last <= 0)
        return CString(u"\\");
    return path.Left(last);
}
