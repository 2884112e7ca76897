/*
 * Declares the window system's calls and the numbers and structures they exchange, with no bodies
 * except the small inline packers of two 16-bit halves. A window is made from a class name, either
 * one that RegisterClass made known from a WNDCLASS or one of the WC_ names, and is then driven by
 * message numbers carried with a WPARAM and an LPARAM through SendMessage, PostMessage and the
 * queue calls. Styles, flags and masks are bit sets combined with |, while a control's type sits
 * in its low style bits and is compared whole after a mask. Notices passed by pointer in
 * WM_NOTIFY's LPARAM all begin with an NMHDR, so a receiver can read the code before casting to
 * the larger structure.
 */
#pragma once

// The window system's calls, by the platform's names: classes and windows, messages and queues,
// timers, activation and painting, touch input and the cursor, message boxes, system metrics and
// the standard controls' messages.

#include "platform/include/gdi/GdiApi.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/Types.h"

// The window system's own error codes.
inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
// A thread's posted-message queue is full.
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using ATOM = WORD;
using PDWORD_PTR = DWORD_PTR*;

// Packs low into the low 16 bits and high into the high 16 bits through MAKELONG: MAKEWPARAM(3, 1)
// gives 0x00010003.
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return MAKELONG(low, high);
}
// The same packing, typed for LPARAM. A point is packed as MAKELPARAM(x, y), so x = 10 and y = 20
// give 0x0014000A. A negative int converts to its 16-bit pattern on the way in, so -1 becomes
// 0xFFFF.
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
inline constexpr LRESULT MAKELRESULT(WORD low, WORD high) { return static_cast<LRESULT>(MAKELONG(low, high)); }
// Reads the low half as a signed SHORT, so a coordinate left of the origin comes back negative:
// 0x0014FFFF gives x = -1, where LOWORD alone would give 65535.
inline constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(value)); }
// The high half, read the same way: 0xFFF6000A gives y = -10.
inline constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(value)); }

// Special window handles.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF)))
// Equal to a null handle, so a null insert_after passed to SetWindowPos means the same as
// HWND_TOP.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
// These two are negative values sign-extended through LONG_PTR, so on a 64-bit build HWND_TOPMOST
// has every bit set. None of the special handles names a real window, so each has to be recognized
// before a handle is looked up as a window.
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). So style & WS_CAPTION is
// nonzero when either bit is set alone; test (style & WS_CAPTION) == WS_CAPTION to ask for the
// whole caption.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The WS_EX_ values belong in CreateWindowEx's ex_style and under GWL_EXSTYLE, not in style.
// WS_EX_NOACTIVATE has the same value as WS_DISABLED, so putting it in the wrong word changes its
// meaning.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
// The cast makes this the most negative 32-bit int, -2147483648, so it can be told apart from any
// ordinary position or size passed to CreateWindowEx.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

// Passed by pointer to RegisterClass and filled by GetClassInfo. lpszClassName is the name that
// CreateWindowEx, GetClassInfo and UnregisterClass look the class up by.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using LPWNDCLASS = WNDCLASS*;

// The fields run cy, cx, y, x, the reverse of CreateWindowEx's x, y, width, height. A brace
// initializer must follow this order, not the call's.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// One message as GetMessage and PeekMessage fill it and as DispatchMessage takes it.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

// cbData counts the bytes at lpData.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// cbSize holds sizeof(SCROLLINFO). fMask's SIF_ bits say which of the other fields SetScrollInfo
// reads and which GetScrollInfo fills.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// The seven WM_CTLCOLOR* messages are consecutive, so a kind is the message minus
// WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC is 0x0138 - 0x0132 = 6, which is CTLCOLOR_STATIC.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// The kinds of the WM_CTLCOLOR* messages, in their order.
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
// WM_USER begins the numbers a window class gives its own messages. The progress bar's PBM_
// messages are WM_USER + 1 to WM_USER + 8, so one number in this range means different things to
// windows of different classes.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// These are WORD-sized, made to be packed with MAKEWPARAM or read with LOWORD.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
// A bit in a mouse message's WPARAM, to be tested with &.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Commands and notifications.
inline constexpr int IDOK = 1;
// MessageBox answers one of these, by the button chosen.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// GetWindowLong.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWL_ID = -12;
// The relations GetWindow takes: the first, last, next or previous sibling, the owner, or the
// first child.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// PeekMessage, SendMessageTimeout.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero, so a remove argument without PM_REMOVE leaves the message in the queue for
// the next GetMessage or PeekMessage.
inline constexpr UINT PM_REMOVE = 0x0001;
// SMTO_NORMAL is zero, the value left when neither SMTO_BLOCK nor SMTO_ABORTIFHUNG is given.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// MsgWaitForMultipleObjects: the kinds of queued message that end the wait.
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
// QS_MOUSE comes to 0x0006 and QS_INPUT to 0x0007.
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
// QS_ALLEVENTS comes to 0x00BF and leaves out QS_SENDMESSAGE, so a MsgWaitForMultipleObjects with
// that mask does not end for a sent message that is waiting. QS_ALLINPUT adds the bit, giving
// 0x00FF.
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
// The RDW_ flags come in opposites: INVALIDATE and VALIDATE, ERASE and NOERASE, INTERNALPAINT and
// NOINTERNALPAINT, FRAME and NOFRAME, ALLCHILDREN and NOCHILDREN. Each is its own bit, so the type
// alone does not stop a caller from passing both of a pair.
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// Scroll bars.
inline constexpr int SB_HORZ = 0;
// The bar argument: SB_HORZ and SB_VERT name a window's own bars, and SB_CTL names a scroll-bar
// control itself.
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// The codes of WM_HSCROLL and WM_VSCROLL. The vertical and horizontal names share values
// (SB_LINEUP and SB_LINELEFT are both 0), so a single switch cannot hold both names as case
// labels.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// SIF_ALL comes to 0x0017. SIF_DISABLENOSCROLL is not part of it and has to be added on its own.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// Cursors.
#define IDC_ARROW MAKEINTRESOURCE(32512)
// Cursor names are numbers turned into an LPCWSTR by MAKEINTRESOURCE, for LoadCursor's name
// argument.
#define IDC_WAIT MAKEINTRESOURCE(32514)

// Icons.
inline constexpr WPARAM ICON_SMALL = 0;
// These choose which of a window's two icons SetIcon's kind argument sets.
inline constexpr WPARAM ICON_BIG = 1;

// Message boxes.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Takes the button set from a type. MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24 & MB_TYPEMASK
// gives 0x04, which is MB_YESNO. The set is then compared with ==, because MB_OK is 0.
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// The icons are 0x10 to 0x40 in the second hex digit, and each alias equals its partner. They are
// whole values, not separate bits: MB_ICONEXCLAMATION (0x30) holds the bits of both 0x10 and 0x20.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
// Zero, so whether it was given cannot be tested with &.
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Button control.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
// A button's type is style & BS_TYPEMASK, compared with ==. BS_AUTOCHECKBOX (3) holds the bits of
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), and BS_PUSHBUTTON is 0, so testing with & would give
// wrong answers.
inline constexpr DWORD BS_TYPEMASK = 0x000F;
// Lies outside BS_TYPEMASK, so it combines with any button type.
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
// The checked values are WPARAMs, the argument of BM_SETCHECK. BST_PUSHED and BST_FOCUS are
// LRESULT bits of an answer, to be tested with &.
inline constexpr WPARAM BST_UNCHECKED = 0x0000;
inline constexpr WPARAM BST_CHECKED = 0x0001;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;
// The notification codes BN_, STN_, EN_ and LBN_ are WORDs, sized for one half of a WPARAM packed
// with MAKEWPARAM. BN_CLICKED and STN_CLICKED are both 0, so a code means nothing without knowing
// which class sent it.
inline constexpr WORD BN_CLICKED = 0;

// Owner-drawn controls: the parent gets WM_DRAWITEM with what to draw, where and in which state.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
// CtlType holds ODT_BUTTON for a button. itemAction holds ODA_ bits for why the item is drawn, and
// itemState holds ODS_ bits for its state. The drawing goes to hDC within rcItem.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Static control.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BITMAP = 0x000E;
// SS_BITMAP (0x0E) shares bits with SS_RIGHT (2) and SS_ICON (3), so a static's type is compared
// with == after this mask. SS_NOTIFY (0x0100) lies outside the mask and combines with any type.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr WORD STN_CLICKED = 0;
// The image kind that STM_SETIMAGE, STM_GETIMAGE and BM_SETIMAGE take.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;

// Edit control.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLL = 0x00B5;
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_GETLINE = 0x00C4;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// The same number as EM_LIMITTEXT, so a switch over messages can hold only one of the two names.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// EC_LEFTMARGIN and EC_RIGHTMARGIN are bits that choose which margins are meant. EC_USEFONTINFO
// (0xFFFF) fills a whole WORD, so it is a value of its own, not one more bit beside them.
inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
inline constexpr WPARAM EC_USEFONTINFO = 0xFFFF;
inline constexpr WORD EN_CHANGE = 0x0300;

// List box.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// The answer -1. Check an answer against it before using it as an index.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

// Progress bar.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
// The low and high ends of a progress bar's range.
struct PBRANGE {
    int iLow;
    int iHigh;
};
using PPBRANGE = PBRANGE*;

// List view (report view).
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// List-view messages are offsets from 0x1000, listed out of numeric order: GETBKCOLOR is + 0 and
// GETHEADER + 31. A new one has to be checked against every offset already used.
inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
inline constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
inline constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
inline constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
inline constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
inline constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
inline constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;
inline constexpr UINT LVM_GETITEM = LVM_FIRST + 75;
inline constexpr UINT LVM_SETITEM = LVM_FIRST + 76;
inline constexpr UINT LVM_INSERTITEM = LVM_FIRST + 77;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_FIRST + 97;
inline constexpr UINT LVM_GETITEMTEXT = LVM_FIRST + 115;
inline constexpr UINT LVM_SETITEMTEXT = LVM_FIRST + 116;
inline constexpr int LVIR_BOUNDS = 0;
// Bits of LVITEM's mask, saying which of its fields are meant.
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
// The flags of LVM_GETNEXTITEM. LVNI_ALL is zero.
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_SELECTED = 0x0002;
// Bits of LVCOLUMN's mask: cx with LVCF_WIDTH, pszText with LVCF_TEXT.
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
// The extended styles: with full-row selection a tap anywhere in a row selects it and the whole
// row shows the highlight; without it only the first column's cell does.
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
// The image lists a list view shows; it shows the small one beside each item in report view and
// never destroys it (its owner does).
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sort_parameter);
struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Names which of the LVIS_ bits in state are meant.
    UINT stateMask;
    LPWSTR pszText;
    // The size of the buffer at pszText, for when text is read into it.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using LPLVITEM = LVITEM*;
struct LVCOLUMN {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LPLVCOLUMN = LVCOLUMN*;

// Heads every notice. hwndFrom and idFrom name the sender and code names the notice, so code can
// be read before the pointer is cast to a larger structure.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
// Notice codes are negative numbers stored as UINT: NM_CLICK is 0xFFFFFFFE. List-view codes count
// down from -100 and header codes from -300, so LVN_COLUMNCLICK is -108 and HDN_ITEMCLICK is -322.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-100 - 8);
inline constexpr UINT HDN_ITEMCLICK = static_cast<UINT>(-300 - 22);

// A list view's notices: NM_CLICK and NM_DBLCLK carry the row tapped (iItem -1 for none) and the
// column; LVN_COLUMNCLICK carries the column in iSubItem.
struct NMLISTVIEW {
    // First, so an LPNMHDR and a pointer to this structure hold the same address.
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
// Holds NMLISTVIEW's members in the same order, with uKeyFlags after them, so the fields up to
// lParam read the same through either structure.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

// Custom draw: the list view asks its parent at the paint's start (CDDS_PREPAINT) and, when that
// asked for them, before and after each row (CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT) and after the
// paint (CDDS_POSTPAINT).
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
// Comes to 0x00010001. Test CDDS_ITEM to tell a row's stage from the whole paint's, and the low
// bits to tell before from after.
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// The parent's answers. CDRF_DODEFAULT is zero and the others are bits combined with |.
inline constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
inline constexpr LRESULT CDRF_NEWFONT = 0x00000002;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
// Bits of uItemState.
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_FOCUS = 0x0010;
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;
// Begins with NMCUSTOMDRAW, which begins with NMHDR, so one LPARAM reads as any of the three.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

// The header control: a list view's column titles as a child window of its own (LVM_GETHEADER),
// which a program may subclass and paint. Its height follows its font (the text's height and 4
// pixels); a tap on an item tells its parent with HDN_ITEMCLICK.
inline constexpr UINT HDM_FIRST = 0x1200;
// Header messages are offsets from 0x1200, listed out of order: INSERTITEM (+ 10) comes after
// GETITEM (+ 11).
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
inline constexpr UINT HDM_GETITEM = HDM_FIRST + 11;
inline constexpr UINT HDM_SETITEM = HDM_FIRST + 12;
inline constexpr UINT HDM_INSERTITEM = HDM_FIRST + 10;
// Bits of HDITEM's mask, saying which of its fields are meant.
inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_LPARAM = 0x0008;
struct HDITEM {
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
};
using LPHDITEM = HDITEM*;
struct NMHEADER {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEM* pitem;
};
using LPNMHEADER = NMHEADER*;

// The system's window classes.
#define WC_BUTTON u"BUTTON"
#define WC_STATIC u"STATIC"
#define WC_EDIT u"EDIT"
#define WC_LISTBOX u"LISTBOX"
#define PROGRESS_CLASS u"msctls_progress32"
#define WC_LISTVIEW u"SysListView32"
#define WC_HEADER u"SysHeader32"
#define WC_DIALOG u"Dialog"

// Classes
ATOM RegisterClass(const WNDCLASS*);
// Takes the class name and the instance that the WNDCLASS given to RegisterClass carried.
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE);
BOOL GetClassInfo(HINSTANCE, LPCWSTR class_name, LPWNDCLASS);

// Windows
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE, LPVOID parameter);
// Takes CreateWindowEx's parameters without ex_style.
HWND CreateWindow(LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
    HMENU menu, HINSTANCE, LPVOID parameter);
BOOL DestroyWindow(HWND);
BOOL IsWindow(HWND);
BOOL IsWindowVisible(HWND);
BOOL IsWindowEnabled(HWND);
BOOL EnableWindow(HWND, BOOL enable);
BOOL ShowWindow(HWND, int command);
BOOL SetWindowPos(HWND, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND);
BOOL GetWindowRect(HWND, LPRECT);
BOOL GetClientRect(HWND, LPRECT);
BOOL ClientToScreen(HWND, LPPOINT);
BOOL ScreenToClient(HWND, LPPOINT);
// Converts count points from the coordinates of from into those of to.
int MapWindowPoints(HWND from, HWND to, LPPOINT, UINT count);
BOOL SetWindowText(HWND, LPCWSTR);
// max_count bounds what is written into the buffer.
int GetWindowText(HWND, LPWSTR, int max_count);
int GetWindowTextLength(HWND);
int GetClassName(HWND, LPWSTR, int max_count);
HWND FindWindow(LPCWSTR class_name, LPCWSTR title);
HWND GetParent(HWND);
HWND SetParent(HWND child, HWND new_parent);
HWND GetWindow(HWND, UINT relation);
HWND GetDlgItem(HWND, int id);
int GetDlgCtrlID(HWND);
HWND WindowFromPoint(POINT);
HWND ChildWindowFromPoint(HWND parent, POINT);
BOOL IsChild(HWND parent, HWND);
// GetWindowLong and SetWindowLong hold a LONG, and the Ptr forms hold a LONG_PTR. A pointer stored
// under GWL_WNDPROC or GWL_USERDATA needs the Ptr forms wherever a pointer is wider than a LONG.
LONG GetWindowLong(HWND, int index);
LONG SetWindowLong(HWND, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND, int index);
LONG_PTR SetWindowLongPtr(HWND, int index, LONG_PTR value);
DWORD GetWindowThreadProcessId(HWND, LPDWORD process_id);
HWND SetForegroundWindow(HWND);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND);
HWND GetActiveWindow();
HWND SetFocus(HWND);
HWND GetFocus();
HWND SetCapture(HWND);
BOOL ReleaseCapture();
HWND GetCapture();
HICON SetIcon(HWND, WPARAM kind, HICON);
HWND GetDesktopWindow();

// Messages
UINT RegisterWindowMessage(LPCWSTR name);
// PostMessage and PostThreadMessage put the message in a queue and return. SendMessage waits for
// the window procedure's answer.
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM);
BOOL PostThreadMessage(DWORD thread_id, UINT, WPARAM, LPARAM);
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
// The answer is written through result. The flags are SMTO_ values.
LRESULT SendMessageTimeout(HWND, UINT, WPARAM, LPARAM, UINT flags, UINT timeout, PDWORD_PTR result);
BOOL SendNotifyMessage(HWND, UINT, WPARAM, LPARAM);
BOOL GetMessage(LPMSG, HWND, UINT filter_min, UINT filter_max);
// remove takes PM_REMOVE or PM_NOREMOVE.
BOOL PeekMessage(LPMSG, HWND, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG*);
LRESULT DispatchMessage(const MSG*);
void PostQuitMessage(int exit_code);
BOOL InSendMessage();
DWORD GetMessagePos();
LONG GetMessageTime();
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM);
// Waits for the objects (as WaitForMultipleObjects, count 0 included) or for a message of the
// mask's kinds in the calling thread's queue: a sent message waiting to be answered, or one of
// the other kinds that arrived since the thread last looked at its queue (GetMessage,
// PeekMessage). Answers WAIT_OBJECT_0 + count for the message; serving it is the caller's
// (PeekMessage answers sent messages).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds, DWORD wake_mask);
// Hands a message to the given WNDPROC, as a subclassing procedure does with the one it replaced
// under GWL_WNDPROC.
LRESULT CallWindowProc(WNDPROC, HWND, UINT, WPARAM, LPARAM);

// Timers
UINT_PTR SetTimer(HWND, UINT_PTR id, UINT elapse, TIMERPROC);
// Takes the same window and id that were given to SetTimer.
BOOL KillTimer(HWND, UINT_PTR id);

// Painting
BOOL InvalidateRect(HWND, const RECT*, BOOL erase);
BOOL ValidateRect(HWND, const RECT*);
BOOL UpdateWindow(HWND);
// Takes a rectangle or a region together with RDW_ flags.
BOOL RedrawWindow(HWND, const RECT*, HRGN, UINT flags);
BOOL GetUpdateRect(HWND, LPRECT, BOOL erase);
// A window's region (window coordinates): the window shows, and takes touches, only inside it,
// and what lies under the rest of its rectangle shows through. The window system owns the region
// from then on (its handle is deleted); null gives the window its whole rectangle again.
int SetWindowRgn(HWND, HRGN, BOOL redraw);
// Copies the window's region into an existing one: the region's kind, or RGN_ERROR when the
// window has none.
int GetWindowRgn(HWND, HRGN);

// Scroll bars
int SetScrollInfo(HWND, int bar, LPCSCROLLINFO, BOOL redraw);
// Fills only the fields that the structure's fMask names.
BOOL GetScrollInfo(HWND, int bar, LPSCROLLINFO);
int SetScrollPos(HWND, int bar, int position, BOOL redraw);
int GetScrollPos(HWND, int bar);
BOOL SetScrollRange(HWND, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND, int bar, LPINT minimum, LPINT maximum);

// Input and the cursor
HCURSOR LoadCursor(HINSTANCE, LPCWSTR name);
HCURSOR SetCursor(HCURSOR);
HCURSOR GetCursor();
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(LPPOINT);
UINT GetDoubleClickTime();

// Message boxes and beeps
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL MessageBeep(UINT type);

// Screen
int GetSystemMetrics(int index);

// Rectangles
BOOL SetRect(LPRECT, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT);
BOOL CopyRect(LPRECT, const RECT*);
BOOL IsRectEmpty(const RECT*);
BOOL PtInRect(const RECT*, POINT);
BOOL OffsetRect(LPRECT, int dx, int dy);
BOOL InflateRect(LPRECT, int dx, int dy);
// Writes the overlap of the second and third rectangles into the first.
BOOL IntersectRect(LPRECT, const RECT*, const RECT*);
BOOL UnionRect(LPRECT, const RECT*, const RECT*);
BOOL EqualRect(const RECT*, const RECT*);
