#pragma once

#include "platform/include/platform.h"
#include "support/CSettingHolder.h"

// What the two warning overlays share: made once, modeless and hidden at the bottom of the window
// order, they come up top-most over the whole screen on their own show message and go back to the
// bottom, hidden, by their OK button (control 1, at the bottom right). They paint a background and
// a message image; they answer no other message of the program or the home screen.
class CWarningOverlay : public CDialog {
public:
    static constexpr int IMAGE_LEFT = 80;
    static constexpr int IMAGE_TOP = 60;
    static constexpr RECT OK_PLACE { 390, 200, 453, 239 };

    CWarningOverlay(UINT templateId, CWnd* pParent, const WCHAR* title, UINT background, UINT okUp, UINT okDown);
    // Destroyed as the overlay it is, so its own OnDestroy releases its pictures.
    ~CWarningOverlay() override;

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    // A close of the overlay (there is no Cancel button) only puts it away.
    void OnCancel() override;
    void OnDestroy() override;

    int m_bShown = 0;
    CBitmapButton m_btnOk;

protected:
    void ShowOnTop();
    void HideAtBottom();
    // The background, then the message image when there is one.
    void DrawWarning(CBitmap* image);

    CSettingHolder m_Setting;

private:
    const WCHAR* m_title;
    UINT m_nBackground;
    UINT m_nOkUp;
    UINT m_nOkDown;
    CBitmap m_bmpBackground;
};
