#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CWarningOverlay.h"

// The tuner warning overlay "dtv.tuner", brought up by WM_DTV_SHOW_TUNER_WARNING when the tuner
// never came up. Its OK closes the program, without writing the channel list it never read, and
// hands the screen to the navigation when that runs.
class CTunerWarnDlg : public CWarningOverlay {
public:
    static constexpr UINT IDD = 306;

    explicit CTunerWarnDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnOK() override;
    void OnDestroy() override;

    UINT m_nImage;

private:
    CBitmap m_bmpMessage;
};
