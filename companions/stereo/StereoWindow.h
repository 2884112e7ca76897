#pragma once

#include "platform/include/platform.h"

// The hidden window that hears the Bluetooth service's answers and turns them into the link state
// and callback calls.
LRESULT CALLBACK StereoWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The module's own thread: makes the window "ZOLSTEREOMODULE" and runs its loop until it is closed.
DWORD StereoWindowThread(LPVOID);

// Sent by the unloading thread: the window destroys itself, which ends its thread's loop.
inline constexpr UINT WM_STEREO_CLOSE = WM_USER + 2;
