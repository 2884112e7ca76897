#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/SysInfoResources.h"

// The system page: the device's identity (product id, application, system and boot-loader
// versions, the card's size and free space) beside a column of five rows. The GPS row switches
// the antenna's "always on" in place; the other four open the option dialog of their kind. A row
// acts when the stylus goes down and comes up on it; down on one row and up elsewhere does nothing.
class CSysInfoDlg : public CSettingPage {
public:
    // `holder` is the main page's, whose key click the page gives.
    CSysInfoDlg(CSettingHolder* holder, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnLButtonDown(UINT, CPoint) override;
    void OnLButtonUp(UINT, CPoint) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    // "Ok" stores the GPS flag in the record; "exit" leaves it.
    void OnOk();
    void OnExit();

    // The row whose tap area holds the point (bounds excluded), or -1.
    static int RowAt(CPoint);

    CSettingHolder* m_pSetting;
    CBitmap m_Background;
    CBitmap m_FrameSelected;
    CBitmap m_Frame;
    BOOL m_bGpsOn;
    int m_nSelected = 0;
    BOOL m_bPressed = FALSE;
    CString m_strProductId;
    CString m_strVersion;
    // As the page shows them: the boot loader's five characters after its text's first "_", and
    // the system text from the character after its first "_".
    CString m_strBoot;
    CString m_strSystem;
    CString m_strCapacity;
    CString m_strFree;
    CBitmapButton m_btnOk;
    CBitmapButton m_btnExit;

protected:
    CSettingHolder* Holder() override { return m_pSetting; }

private:
    void ReadTexts();
    void DrawRow(int row, bool pressed);
    void DrawFrame(int row, bool selected);
    void DrawTexts();
};

// The texts the page reads. Each leaves `text` empty when its source cannot be read.

// HKEY_LOCAL_MACHINE "CORVANE" "PRODUCTID" (a REG_SZ): the key is tried twice, then a message box
// owned by `owner` says it is missing.
void ReadProductId(HWND owner, CString& text);
// The first 32 bytes of sector 2 of the flash disk, a character each.
void ReadBootText(HANDLE disk, CString& text);
// The 32 bytes from "SIGNKROM_" within the system image from sector 8, whose length in bytes
// stands at byte 28 of sector 8 (0xFFFFFFFF counting as 0). At most 64 sectors are read, and none
// past the first that fails (the end of the disk).
void ReadSystemText(HANDLE disk, CString& text);
// What the page shows of the boot loader's text: the five characters after its first "_", or
// nothing without one.
CString BootVersionOf(const CString& boot_text);
// What the page shows of the system text: all after its first "_".
CString SystemVersionOf(const CString& system_text);
