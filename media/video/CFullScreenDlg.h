#pragma once

#include "platform/include/platform.h"

// The bare full-screen window: the whole screen in the video key, so the film shows over all of
// it, until a double tap closes it. It changes nothing but what is painted.
class CFullScreenDlg : public CDialog {
public:
    static constexpr DWORD double_tap_ms = 401;

    explicit CFullScreenDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;

    CRect m_rcScreen;
    DWORD m_dwLastTap = 0;
};
