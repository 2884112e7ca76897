#pragma once

// The watchdog's dialog "ZOLWATCHDOG": kept hidden and without size, it looks for the watched
// window every 5000 ms and, when it is gone, starts its program again from the watchdog's own
// folder in the start mode the phone link recorded. It starts the power thread as it opens.

#include "platform/include/platform.h"

inline constexpr const WCHAR* WATCHDOG_TITLE = u"ZOLWATCHDOG";
// How often the watched window is looked for.
inline constexpr UINT WATCH_INTERVAL_MS = 5000;
// What a value read from the registry may take, its terminating zero included.
inline constexpr DWORD REG_TEXT_BYTES = 260;
inline constexpr DWORD REG_TEXT_CHARS = REG_TEXT_BYTES / sizeof(WCHAR);

class CZolDogDlg : public CDialog {
public:
    explicit CZolDogDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    // A text value under HKEY_LOCAL_MACHINE into a buffer of REG_TEXT_CHARS, which always ends
    // inside them. 1 when a REG_SZ value was read; 0 when the key cannot be opened, six reads
    // failed or the value is not text, and the buffer then holds the default.
    static int ReadRegString(LPCWSTR key, LPCWSTR value, LPWSTR buffer, LPCWSTR defaultText);
    // The start mode ("-type:N") that restores the phone link shown (Show not 0) or hidden, with
    // its close mode.
    static int RestartMode(int show, int closeWindow);
    // The folder of a module path: up to its last backslash, or the root "\" when the path has
    // none but at its start.
    static CString ProgramFolder(LPCWSTR modulePath);

protected:
    void OnTimer(UINT_PTR id) override;

private:
    // Starts the watched program with its start mode, and keeps its process to wait for.
    void StartWatched();
    // Whether the program last started still runs; once it has ended it is forgotten.
    bool StartedStillRuns();
    void ForgetStarted();

    UINT_PTR m_nTimerId = 0;
    HICON m_hIcon = nullptr;
    // The process last started, until its window appears or it ends: a program slow to make its
    // window is not started a second time meanwhile.
    HANDLE m_hStarted = nullptr;
};
