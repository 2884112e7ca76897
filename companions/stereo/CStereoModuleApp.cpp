#include "companions/stereo/CStereoModuleApp.h"

#include "companions/stereo/StereoModuleState.h"
#include "companions/stereo/StereoWindow.h"

CStereoModuleApp::CStereoModuleApp()
{
    // The names are registered as the library's data are set up for the process, before
    // InitInstance runs.
    RegisterStereoMessages();
}

BOOL CStereoModuleApp::InitInstance()
{
    CWinApp::InitInstance();
    g_nLinkState() = 0;
    g_hWndThread() = nullptr;
    g_hStereoWnd() = nullptr;
    g_bSinkRequested() = 0;
    g_pfnStatus() = nullptr;
    HANDLE hThread = ::CreateThread(nullptr, 0, StereoWindowThread, nullptr, 0, nullptr);
    g_hWndThread() = hThread;
    return hThread != nullptr;
}

int CStereoModuleApp::ExitInstance()
{
    HANDLE hThread = g_hWndThread().exchange(nullptr);
    // A refused load started nothing that needs undoing.
    if (!hThread)
        return CWinApp::ExitInstance();
    switch (g_nLinkState()) {
    case 1:
        A2DP_SourceConnect(0);
        break;
    case 2:
        A2DP_SinkConnect(0);
        break;
    default:
        break;
    }
    Sleep(kDisconnectGraceMs);
    HWND hWnd = g_hStereoWnd();
    if (hWnd && IsWindow(hWnd))
        SendMessage(hWnd, WM_STEREO_CLOSE, 0, 0);
    // The thread is still on its way out of the library's code; the library must not go before it
    // has left. Bounded, so that a wedged thread cannot hold the unload for ever.
    WaitForSingleObject(hThread, kThreadEndWaitMs);
    CloseHandle(hThread);
    return CWinApp::ExitInstance();
}

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    return AfxDllMain<CStereoModuleApp>(hInstance, dwReason);
}
