#pragma once

// VoxlaneMsg's dialog "VoxlaneMsgWnd": each button sends or posts one request to the phone link's
// window "ZOL_VOXLANE", or starts the phone link; the notifications the phone link posts to its
// subscribers come back here and are shown one message box each. A notification that arrives
// while a box is open opens another over it.

#include "platform/include/platform.h"

#include <string>
#include <string_view>

// The window title the panel subscribes under.
inline constexpr const WCHAR* VOXLANEMSG_WINDOW_TITLE = u"VoxlaneMsgWnd";
// The number "Dial Out" asks the phone link to dial.
inline constexpr const WCHAR* VOXLANEMSG_DIAL_NUMBER = u"10086";

// The folder of a module path, ending in a backslash: the text up to its last backslash, read
// within the first `length` characters only. A path without a folder, or whose one backslash is
// its first character, is in the root "\".
std::u16string ModuleFolderOf(const WCHAR* path, size_t length);

class CVoxlaneMsgDlg : public CDialog {
public:
    CVoxlaneMsgDlg();

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    // Finds "ZOL_VOXLANE": none answers -1; with `synchronous` set the message is sent and the
    // window's answer comes back, otherwise it is posted and the post's result comes back.
    static LRESULT SendToPhoneApp(UINT message, WPARAM, LPARAM, BOOL synchronous);

protected:
    void OnPaint() override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    // "Start": the phone link beside this program, hidden ("-h").
    void StartPhoneApp();
    // "Register Wnd" and "Unregister Wnd": this window's title in a subscriber record.
    void SendSubscription(ULONG_PTR code);
    void DialOut();
    // "Query Function": the six functions asked one after the other, their answers in one box.
    void QueryFunctions();
    // The phone link's notifications; each shows its text and answers 1.
    LRESULT OnBTPowerStatus(WPARAM on);
    LRESULT OnCallStatus(WPARAM status);
    LRESULT OnMissCall(WPARAM missed);
    LRESULT OnErrorCode(WPARAM code);
    void ShowAnswer(const WCHAR* text);
    // The cross at the right end of the title band, which closes the panel.
    RECT CloseBox() const;

    HICON m_hIcon = nullptr;
    // The buttons' font: the small one dialogs are laid out in, so that every caption fits.
    CFont m_buttonFont;
};
