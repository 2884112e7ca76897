#pragma once

#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CSettingHolder.h"

// A film's facts beside a two-second preview without sound, played through the main screen's
// player: name, length, size, date, bit rate, frame rate, picture size and aspect. The device's
// sound comes back when the preview pauses, or when the screen closes before that.
class CVideoInfoDlg : public CDialog {
public:
    static constexpr UINT_PTR preview_timer = 4;
    static constexpr UINT preview_ms = 2000;

    CVideoInfoDlg(Cplayerc* player, CRITICAL_SECTION* lock, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnExit();
    void OnDestroy() override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;

    CSettingHolder m_Setting;
    CBitmapButton m_Exit;
    CBitmap m_Background;
    _tag_VIDEO_INFO m_VideoInfo {};
    Cplayerc* m_pPlayer = nullptr;
    CRITICAL_SECTION* m_pLock = nullptr;
    CRect m_rcPreview { 12, 12, 200, 200 };
    DWORD m_dwSavedVolume = 0;
    // Set while the preview runs silently, until the device's volume is back.
    BYTE m_bSilenced = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;

private:
    void end_preview();
    CString line_text(int line);
};
