#pragma once

#include "media/photo/CPhotoImage.h"
#include "media/photo/CThumbList.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CBatteryIcon.h"
#include "support/CSettingHolder.h"

// The information screen of one picture: a preview fitted into a box on the left (the picture
// that cannot be shown when it does not open) and six lines on the right: name, type, size, date
// and time of creation, pixel size and bits. The preview is decoded from a 1 ms timer after the
// first paint, so the lines show at once. It uses the browser's player, list, picture and battery
// indicator.
class CInfoDlg : public CDialog {
public:
    static constexpr UINT_PTR decode_timer = 3;
    static constexpr RECT preview_box { 13, 18, 235, 206 };

    CInfoDlg(Cplayerc* player, CThumbList* list, CPhotoImage* image, CBatteryIcon* battery, int index, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    // The first paint covers the whole screen; later ones only the preview.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnExit();

    // The preview's place inside the box: the picture's sides scaled alike to fit, centred
    // across and 5 pixels above the middle.
    static RECT FittedRect(int width, int height);

    CSettingHolder m_Setting;
    CBitmap m_Background;
    CBitmapButton m_Exit;
    _tag_PHOTO_INFO m_PhotoInfo {};
    CString m_strPath;
    BYTE m_bFirstPaint = 1;
    BYTE m_bDecodePending = 1;
    BYTE m_bOpened = 0;
    BYTE m_bHidden = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;

private:
    void paint_all(CPaintDC&);
    void paint_preview(CPaintDC&);
    CString line_text(int line);
    void show_exit(bool show);

    Cplayerc* m_pPlayer;
    CThumbList* m_pThumbList;
    CPhotoImage* m_pPhotoImage;
    CBatteryIcon* m_pBattery;
    int m_nIndex;
};
