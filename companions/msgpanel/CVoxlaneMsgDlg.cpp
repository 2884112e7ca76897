/*
 * Turns button clicks into requests to the phone link's window, which is found by its title, and
 * turns the phone link's registered notifications into message boxes. OnCommand looks the clicked
 * id up in the posted_requests table first; ids not in the table reach a switch that starts the
 * phone link, closes it, sends a subscription record, dials, or queries functions. Table requests
 * are posted, while WM_COPYDATA blocks and queries are sent and waited for. WindowProc maps
 * run-time message numbers back to LinkMessage before the dialog's own dispatch. The panel paints
 * its own title band and cross, and OnLButtonUp tests clicks against the same CloseBox rectangle.
 */
#include "companions/msgpanel/CVoxlaneMsgDlg.h"

#include "companions/msgpanel/VoxlaneMsgResources.h"
#include "phone/app/LinkProtocol.h"

#include <array>
#include <optional>

namespace {

// SendToPhoneApp finds the phone link by this window title alone, passing no class name.
constexpr const WCHAR* PHONE_LINK_TITLE = u"ZOL_VOXLANE";
// StartPhoneApp appends this to the panel's own folder, so the phone link must lie beside the
// panel's executable.
constexpr const WCHAR* PHONE_LINK_FILE = u"Voxlane.exe";

// A button that posts one registered request with a fixed wParam (lParam 0).
struct PostedRequest {
    int id;
    LinkMessage message;
    WPARAM wparam;
};

// PostedRequestOf scans this table in order and returns the first row whose id matches. A button
// listed here never reaches the switch in OnCommand. The show/hide pairs share one message and
// differ only in wparam, 1 or 0.
constexpr std::array<PostedRequest, 17> posted_requests { {
    { IDC_BTN_SHOW, LinkMessage::ShowHidePhoneLine, 1 },
    { IDC_BTN_HIDE, LinkMessage::ShowHidePhoneLine, 0 },
    { IDC_BTN_CHANGELANG, LinkMessage::ChangeLang, 1028 },
    { IDC_BTN_SHOWDIALPAD, LinkMessage::ShowHideDialer, 1 },
    { IDC_BTN_HIDEDIALPAD, LinkMessage::ShowHideDialer, 0 },
    { IDC_BTN_SHOWSETTING, LinkMessage::ShowHideSetting, 1 },
    { IDC_BTN_HIDESETTING, LinkMessage::ShowHideSetting, 0 },
    { IDC_BTN_SHOWFLOATING, LinkMessage::ShowHideFloatingWnd, 1 },
    { IDC_BTN_HIDEFLOATING, LinkMessage::ShowHideFloatingWnd, 0 },
    { IDC_BTN_BTPOWERON, LinkMessage::BTPower, 1 },
    { IDC_BTN_BTPOWEROFF, LinkMessage::BTPower, 0 },
    { IDC_BTN_GETBTPOWER, LinkMessage::GetBTPower, 0 },
    { IDC_BTN_GETCALLSTATUS, LinkMessage::GetCallStatus, 0 },
    { IDC_BTN_GETMISSCALL, LinkMessage::GetMissCall, 0 },
    { IDC_BTN_HANGUP, LinkMessage::HangUp, 0 },
    { IDC_BTN_GPRSCONNECT, LinkMessage::GprsConnection, 1 },
    { IDC_BTN_GPRSDISCONNECT, LinkMessage::GprsConnection, 0 },
} };

// Returns a copy of the row. Ids outside the table, such as Start, Close, Register Wnd, Dial Out
// or Query Function, give nullopt.
std::optional<PostedRequest> PostedRequestOf(int id)
{
    for (auto& request : posted_requests) {
        if (request.id == id)
            return request;
    }
    return std::nullopt;
}

// The functions "Query Function" asks about, in the order of its summary: phonebook, call log,
// send SMS, SMS list, file transfer, dial-up.
constexpr std::array<WPARAM, 6> queried_functions { 0, 1, 3, 2, 4, 5 };

// Any answer other than 1 or 2 reads "Query Failed". For example, an answer of 7 gives "Query
// Failed", as the tests check.
const WCHAR* QueryAnswerText(LRESULT answer)
{
    switch (answer) {
    case 1:
        return u"Supported";
    case 2:
        return u"Not Supported";
    default:
        // 0 without a phone, -1 without the phone link's window.
        return u"Query Failed";
    }
}

// WPARAM is unsigned, so one bound check covers all input. Statuses 0 to 4 index the names, and 5,
// 0xFFFFFFFF or any other value gives "ERROR".
const WCHAR* DialerStatusName(WPARAM status)
{
    constexpr std::array<const WCHAR*, 5> names { u"DS_IDLE", u"DS_STANDBY", u"DS_INCOMINGCALL", u"DS_OUTGOINGCALL", u"DS_ONGOINGCALL" };
    return status < names.size() ? names[status] : u"ERROR";
}

// The cell height of the buttons' font, in pixels: dialog units are a sixth and a twelfth of a
// 12-pixel font's character cell.
constexpr LONG BUTTON_FONT_HEIGHT = 12;

// The colours of the title band, as the system draws its captions.
constexpr COLORREF TITLE_BAND_COLOUR = RGB(0, 56, 120);
constexpr COLORREF TITLE_TEXT_COLOUR = RGB(255, 255, 255);

} // namespace

// The length is what GetModuleFileName returned. "\NAND\App\BT\VoxlaneMsg.exe" with length 27
// gives "\NAND\App\BT\". The same text with length 9 is read as "\NAND\App" and gives "\NAND\".
std::u16string ModuleFolderOf(const WCHAR* path, size_t length)
{
    std::u16string_view text(path, length);
    // A path longer than its terminator is read no further than that.
    if (size_t end = text.find(u'\0'); end != std::u16string_view::npos)
        text = text.substr(0, end);
    size_t last = text.rfind(u'\\');
    // A last backslash at index 0, as in "\VoxlaneMsg.exe", gives the same root as a path with no
    // backslash at all. A failed lookup returns length 0, which also lands here.
    if (last == std::u16string_view::npos || last == 0)
        return u"\\";
    // The +1 keeps the trailing backslash, so StartPhoneApp can append the file name directly.
    return std::u16string(text.substr(0, last + 1));
}

CVoxlaneMsgDlg::CVoxlaneMsgDlg()
    : CDialog(IDD_VOXLANEMSG_DIALOG)
{
}

BOOL CVoxlaneMsgDlg::OnInitDialog()
{
    // The base call creates the template's controls, so it must run before the font loop walks
    // them.
    CDialog::OnInitDialog();
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // SendSubscription sends this same title, and OnPaint draws it in the band.
    SetWindowText(VOXLANEMSG_WINDOW_TITLE);
    LOGFONT font {};
    font.lfHeight = BUTTON_FONT_HEIGHT;
    font.lfWeight = FW_NORMAL;
    wsprintf(font.lfFaceName, u"%s", u"Arial");
    // If the font cannot be made, the buttons keep the dialog's default font and no error is
    // shown.
    if (m_buttonFont.CreateFontIndirect(&font)) {
        // Every direct child gets the font, and all of them are the template's buttons. FALSE
        // skips an immediate redraw.
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_buttonFont)), FALSE);
    }
    return TRUE;
}

LRESULT CVoxlaneMsgDlg::SendToPhoneApp(UINT message, WPARAM wparam, LPARAM lparam, BOOL synchronous)
{
    // The window is looked up again on every call, so a phone link started or closed between taps
    // is noticed.
    HWND phoneLink = ::FindWindow(nullptr, PHONE_LINK_TITLE);
    if (!phoneLink)
        return -1;
    if (synchronous)
        return ::SendMessage(phoneLink, message, wparam, lparam);
    // PostMessage returns only whether the post succeeded, never the phone link's answer.
    return ::PostMessage(phoneLink, message, wparam, lparam);
}

BOOL CVoxlaneMsgDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) != BN_CLICKED)
        return CDialog::OnCommand(wparam, lparam);
    int id = LOWORD(wparam);
    if (auto request = PostedRequestOf(id)) {
        // LinkMessageId supplies the number registered at run time for the message. lParam is
        // always 0.
        SendToPhoneApp(LinkMessageId(request->message), request->wparam, 0, FALSE);
        return TRUE;
    }
    switch (id) {
    case IDC_BTN_START:
        StartPhoneApp();
        return TRUE;
    case IDC_BTN_CLOSE:
        // The close is posted, so the panel does not wait for the phone link to end.
        SendToPhoneApp(WM_CLOSE, 0, 0, FALSE);
        return TRUE;
    case IDC_BTN_REGISTERWND:
        SendSubscription(COPYDATA_REGISTERWND);
        return TRUE;
    case IDC_BTN_UNREGISTERWND:
        SendSubscription(COPYDATA_UNREGISTERWND);
        return TRUE;
    case IDC_BTN_DIALOUT:
        DialOut();
        return TRUE;
    case IDC_BTN_QUERYFUNCTION:
        QueryFunctions();
        return TRUE;
    default:
        return CDialog::OnCommand(wparam, lparam);
    }
}

void CVoxlaneMsgDlg::StartPhoneApp()
{
    WCHAR modulePath[MAX_PATH] = {};
    DWORD length = GetModuleFileName(nullptr, modulePath, MAX_PATH);
    std::u16string path = ModuleFolderOf(modulePath, length) + PHONE_LINK_FILE;
    WCHAR commandLine[] = u"-h";
    PROCESS_INFORMATION process {};
    // On failure the tap silently does nothing.
    if (!CreateProcess(path.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return;
    // Both handles are closed at once, so the panel keeps no hold on the started process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void CVoxlaneMsgDlg::SendSubscription(ULONG_PTR code)
{
    // Zero-initialised, so the fields not written here stay empty. The tests see the class name as
    // empty and a block of 400 bytes.
    _tagZOL_MSGOUT_WND subscriber {};
    wsprintf(subscriber.title, u"%s", VOXLANEMSG_WINDOW_TITLE);
    COPYDATASTRUCT block { code, sizeof(subscriber), &subscriber };
    // WM_COPYDATA must be sent, not posted. The block and the record live in this stack frame, so
    // they must outlive the receiver's handling.
    SendToPhoneApp(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), TRUE);
}

void CVoxlaneMsgDlg::DialOut()
{
    _tagZOL_DIALOUT dial {};
    wsprintf(dial.number, u"%s", VOXLANEMSG_DIAL_NUMBER);
    COPYDATASTRUCT block { COPYDATA_DIALOUT, sizeof(dial), &dial };
    SendToPhoneApp(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), TRUE);
}

void CVoxlaneMsgDlg::QueryFunctions()
{
    // The six queries are sent one after another, each waiting for its answer. With no window
    // every answer is -1 and reads "Query Failed".
    std::array<const WCHAR*, queried_functions.size()> answers {};
    for (size_t i = 0; i < queried_functions.size(); ++i)
        answers[i] = QueryAnswerText(SendToPhoneApp(LinkMessageId(LinkMessage::QueryFunction), queried_functions[i], 0, TRUE));
    WCHAR text[512];
    // The summary's order of send SMS before get SMS matches queried_functions, which asks 3
    // before 2.
    wsprintf(text, u"InMsg_QueryFuction:\nPhonebook: %s\nCall Log: %s\nSend SMS: %s\nGet SMS: %s\nFile: %s\nGPRS: %s", answers[0],
        answers[1], answers[2], answers[3], answers[4], answers[5]);
    ShowAnswer(text);
}

LRESULT CVoxlaneMsgDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The registered notifications have numbers only at run time.
    if (auto notification = LinkMessageOf(message)) {
        // Only these four notifications show anything. Other link messages, such as requests sent
        // to the panel, fall through to the base and show nothing.
        switch (*notification) {
        case LinkMessage::BTPowerStatus:
            return OnBTPowerStatus(wparam);
        case LinkMessage::CallStatus:
            return OnCallStatus(wparam);
        case LinkMessage::MissCall:
            return OnMissCall(wparam);
        case LinkMessage::ErrorCode:
            return OnErrorCode(wparam);
        default:
            break;
        }
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

LRESULT CVoxlaneMsgDlg::OnBTPowerStatus(WPARAM on)
{
    // Any nonzero wparam, for example 2, reads as Power ON.
    ShowAnswer(on ? u"OutMsg_BTPowerStatus : Power ON" : u"OutMsg_BTPowerStatus : Power Off");
    return 1;
}

LRESULT CVoxlaneMsgDlg::OnCallStatus(WPARAM status)
{
    WCHAR text[64];
    wsprintf(text, u"OutMsg_DialerStatus : %s", DialerStatusName(status));
    ShowAnswer(text);
    return 1;
}

LRESULT CVoxlaneMsgDlg::OnMissCall(WPARAM missed)
{
    ShowAnswer(missed ? u"OutMsg_GetMissedCall: Have Missed call" : u"OutMsg_GetMissedCall: No Missed call");
    return 1;
}

LRESULT CVoxlaneMsgDlg::OnErrorCode(WPARAM code)
{
    WCHAR text[64];
    // The cast to int makes 0xFFFFFFFF print as -1.
    wsprintf(text, u"OutMsg_Error : error code = %d", static_cast<int>(code));
    ShowAnswer(text);
    return 1;
}

// MessageBox runs its own modal loop. A notification arriving while a box is open re-enters
// WindowProc and opens a second box over the first.
void CVoxlaneMsgDlg::ShowAnswer(const WCHAR* text)
{
    ::MessageBox(m_hWnd, text, AfxGetApp()->m_pszAppName, MB_OK);
}

RECT CVoxlaneMsgDlg::CloseBox() const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // A VOXLANEMSG_TITLE_HEIGHT square (21 by 21 pixels) at the top right of the client area.
    // OnPaint and OnLButtonUp both use it.
    return { client.right - VOXLANEMSG_TITLE_HEIGHT, client.top, client.right, client.top + VOXLANEMSG_TITLE_HEIGHT };
}

void CVoxlaneMsgDlg::OnPaint()
{
    // The window system draws no captions, so the panel shows its title and its close cross
    // itself, in a band across its top.
    CPaintDC dc(this);
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    RECT band { client.left, client.top, client.right, client.top + VOXLANEMSG_TITLE_HEIGHT };
    dc.FillSolidRect(&band, TITLE_BAND_COLOUR);
    WCHAR title[100] = {};
    ::GetWindowText(m_hWnd, title, 100);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(TITLE_TEXT_COLOUR);
    // The title starts 6 pixels in and stops where the cross begins, so the two never overlap.
    RECT titleRect { band.left + 6, band.top, band.right - VOXLANEMSG_TITLE_HEIGHT, band.bottom };
    dc.DrawText(title, -1, &titleRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    RECT cross = CloseBox();
    dc.DrawText(u"X", -1, &cross, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CVoxlaneMsgDlg::OnLButtonUp(UINT flags, CPoint point)
{
    RECT cross = CloseBox();
    // The click point and CloseBox are both in client coordinates. WM_CLOSE is posted so the
    // dialog ends after this handler returns.
    if (::PtInRect(&cross, point))
        PostMessage(WM_CLOSE);
    else
        CDialog::OnLButtonUp(flags, point);
}
