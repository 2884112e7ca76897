#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CWarningOverlay.h"

#include <array>

// The storage-card warning overlay "dtv.sd". WM_DTV_SHOW_CARD_WARNING (wParam 20) gives the reason,
// the number of its message image; only the write-protected card (302) brings the overlay up, any
// other reason is only kept for the next paint.
class CCardWarnDlg : public CWarningOverlay {
public:
    static constexpr UINT IDD = 292;
    static constexpr WPARAM SHOW_WPARAM = 20;

    explicit CCardWarnDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnOK() override;
    void OnDestroy() override;

    LPARAM m_nWarning;

private:
    // The message images by reason, in the order of REASONS.
    std::array<CBitmap, 5> m_bmpMessages;
};
