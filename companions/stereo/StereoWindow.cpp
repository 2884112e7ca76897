#include "companions/stereo/StereoWindow.h"

#include "companions/stereo/StereoModuleState.h"

namespace {

constexpr const WCHAR* kStereoClass = u"ZOLSTEREOMODULE";

} // namespace

LRESULT CALLBACK StereoWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const StereoAnswer* answer = StereoAnswerOf(message)) {
        if (answer->nNewState != STEREO_STATE_KEPT)
            g_nLinkState() = answer->nNewState;
        // Read once: the client may clear the callback from its own thread at any time.
        A2DPStatusCallback pfnStatus = g_pfnStatus();
        if (pfnStatus)
            pfnStatus(answer->nKind, answer->nCode == STEREO_CODE_FROM_WPARAM ? static_cast<int>(wParam & 0xFFFF) : answer->nCode);
    }
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_STEREO_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        // The module's own requests come back to it as well, being posted to every window.
        return DefWindowProc(hWnd, message, wParam, lParam);
    }
}

DWORD StereoWindowThread(LPVOID)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = StereoWndProc;
    wc.lpszClassName = kStereoClass;
    // A second load of the process finds the class there already, which serves as well.
    RegisterClass(&wc);
    HWND hWnd = CreateWindow(kStereoClass, kStereoClass, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
        nullptr, nullptr, nullptr, nullptr);
    g_hStereoWnd() = hWnd;
    if (!hWnd)
        return 0;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
