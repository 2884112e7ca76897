#pragma once

#include "platform/include/platform.h"
#include "support/CSettingHolder.h"

// The picture message shown when a film cannot be loaded or run: "the file is damaged or its
// format is not supported", closed with its X.
class CVideoMsgDlg : public CDialog {
public:
    explicit CVideoMsgDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;
    void OnOK() override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;

    CSettingHolder m_Setting;
    CBitmapButton m_Close;
    CBitmap m_Message;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;
};
