/*
 * Runs the dial pad. The user builds a number on the display from the twelve keys, backspace and
 * "+", then calls, redials, hangs up, mutes or moves the audio. OnButtonClick dispatches by button
 * name, and a dial goes through LockKeysForCall, the manager's dial, then TakeDialResult. The
 * manager's state reports reach OnCallUpdate, which sets the call toggle, the two button groups,
 * the speaker controls and m_callHere. m_callHere decides whether a key is typed or sent as a
 * tone. m_volume keeps the user's stored volume so that the idle report writes it back, and Close
 * hands a call under way to the call-out screen before the pad ends.
 */
#include "phone/app/CDailPadDlg.h"

#include "phone/app/CCallOutDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckResources.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"

#include <string>

namespace {

constexpr int MAX_VOLUME = 10;
constexpr int DEFAULT_VOLUME = 5;

// The key buttons must carry exactly these names; group B enables and disables this list.
constexpr const WCHAR* KEYS[] = { u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0", u"*", u"#" };

std::u16string DialPadSkinFile()
{
    return SkinFilePath(u"PhoneBook", u"DialPad.ini");
}

int StoredVolume()
{
    int volume = DEFAULT_VOLUME;
    // volume starts at DEFAULT_VOLUME, the same default that is passed to the read.
    al_GetRegSettingInt(u"Volume", u"CurrentVolume", DEFAULT_VOLUME, &volume);
    return volume;
}

// What the dialog class does by itself: closing the pad is cancelling it.
LRESULT CALLBACK DialPadClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CLOSE) {
        ::PostMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

void RegisterDialPadClass()
{
    WNDCLASS windowClass {};
    // CS_DBLCLKS makes a quick second tap arrive as WM_LBUTTONDBLCLK, which WindowProc turns back
    // into a press.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DialPadClassProc;
    windowClass.hInstance = AfxGetResourceHandle();
    windowClass.lpszClassName = DIAL_PAD_CLASS;
    // A second pad of the process finds the class there already.
    RegisterClass(&windowClass);
}

} // namespace

CDailPadDlg::CDailPadDlg(CWnd* owner)
    : CPhoneScreen(IDD_DIAL_PAD, owner)
{
    add_dialdeck_resources();
    RegisterDialPadClass();
    TakeMouse({ &m_layout, &m_buttons });
}

BOOL CDailPadDlg::OnInitDialog()
{
    CPhoneScreen::OnInitDialog();
    SetForegroundWindow();
    CDialdeckApp& app = CDialdeckApp::Get();
    // The user's volume, so that the call's reports store it back unchanged.
    m_volume = StoredVolume();

    std::u16string file = DialPadSkinFile();
    PlaceFromSkin(file.c_str());
    GetStaticCtlInfoFromSetting(m_title, u"st_Title", file.c_str());
    GetStaticCtlInfoFromSetting(m_callNo, u"st_CallNo", file.c_str());
    WCHAR titleFile[260] = {};
    // The title band comes from a separate file whose name the pad's skin gives; the name is
    // joined to the skin folder.
    al_GetSettingString(u"Title_layout", u"file", file.c_str(), titleFile, 260);
    std::u16string titlePath = app.m_skinFolder + titleFile;
    m_layout.InitLayout(titlePath.c_str(), u"layout", m_hWnd);
    m_buttons.InitLayout(file.c_str(), u"Button_layout", m_hWnd);
    // The idle start: "call" stays off until a digit is typed, there is no hang-up, and the
    // speaker and transfer toggles are disabled but show value 1.
    Enable(u"call", false);
    SetCallToggle(0);
    Enable(u"Hangup", false);
    Enable(u"Mute", false);
    SetValue(u"Mute", 1);
    Enable(u"TransferAudio", false);
    SetValue(u"TransferAudio", 1);
    RefreshVolumeButtons();

    ShowWindow(SW_SHOW);
    SetWindowPos(&wndTopMost, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
    ShowWindow(SW_SHOW);
    UpdateWindow();

    int state = app.GetCallState();
    // The buttons follow a call that is already under way.
    PostMessage(WM_PHONE_CALLUPDATE, static_cast<WPARAM>(state), 0);
    // During a call the display shows the app's call number without enabling "call".
    if (state != 0)
        SetDisplay(app.GetCallNumber().c_str(), false);
    return TRUE;
}

LRESULT CDailPadDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        return OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
    case WM_LBUTTONDBLCLK:
        // A quick second tap on a key is a second press.
        OnLButtonDown(static_cast<UINT>(wparam), CPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_PHONE_CALLUPDATE:
        OnCallUpdate(wparam);
        return 1;
    case WM_PHONE_CLOSE:
        Close();
        return 1;
    case WM_PHONE_SHOWHIDE:
        // wparam carries the show command.
        ShowWindow(static_cast<int>(wparam));
        return 1;
    case WM_PHONE_LANGCHANGED:
        // Language changes are acknowledged, but the pad keeps its texts.
        return 1;
    default:
        return CPhoneScreen::WindowProc(message, wparam, lparam);
    }
}

void CDailPadDlg::SetDisplay(const CString& text, bool updateCall)
{
    m_callNo.text = text;
    // Only the display rectangle is redrawn at once: first the button layout under it, then the
    // text.
    if (CDC* dc = GetDC()) {
        m_buttons.DrawLayout(*dc, m_callNo.rect);
        DrawStaticText(*dc, m_callNo, 1);
        ReleaseDC(dc);
    }
    if (updateCall)
        Enable(u"call", !text.IsEmpty());
}

LRESULT CDailPadDlg::OnButtonClick(const CLayoutBtn& button)
{
    LPCWSTR name = button.m_strName;
    // The keys are matched before any other name, case-insensitively.
    for (LPCWSTR key : KEYS) {
        if (_wcsicmp(name, key) == 0) {
            OnKey(key);
            return 1;
        }
    }
    if (_wcsicmp(name, u"backspace") == 0) {
        CString text = m_callNo.text;
        // Backspace on an empty display keeps it empty, and then "call" goes off.
        if (!text.IsEmpty())
            text = text.Left(text.GetLength() - 1);
        SetDisplay(text, true);
    } else if (_wcsicmp(name, u"+") == 0) {
        // "+" replaces the whole display rather than appending, so it can only start a number.
        SetDisplay(u"+", true);
    } else if (_wcsicmp(name, u"call") == 0) {
        OnCall();
    } else if (_wcsicmp(name, u"Hangup") == 0) {
        OnHangUp();
    } else if (_wcsicmp(name, u"ReDail") == 0) {
        OnRedial();
    } else if (_wcsicmp(name, u"Mute") == 0) {
        OnMute();
    } else if (_wcsicmp(name, u"TransferAudio") == 0) {
        OnTransferAudio();
    } else if (_wcsicmp(name, u"exit") == 0) {
        Close();
        // exit answers 0 because Close has already ended and destroyed the pad.
        return 0;
    }
    return 1;
}

void CDailPadDlg::OnKey(const CString& key)
{
    CString text = m_callNo.text + key;
    // During an active call (2) a key goes to the manager as a tone and is shown without touching
    // "call"; otherwise it only extends the number. For example, display "12" and key "3" while
    // active sends "3" and shows "123".
    if (m_callHere == 2) {
        CDialdeckApp::Get().m_manager.DialDTMF(key);
        SetDisplay(text, false);
    } else {
        SetDisplay(text, true);
    }
}

void CDailPadDlg::OnCall()
{
    CLayoutBtn* call = FindButton(u"call");
    // The call button is a toggle: value 1 means a call is up, so a tap hangs up instead of
    // dialling.
    if (call && call->m_nValue == 1) {
        OnHangUp();
        SetCallToggle(0);
        return;
    }
    CDialdeckApp& app = CDialdeckApp::Get();
    LockKeysForCall();
    m_redialing = false;
    std::u16string number = static_cast<LPCWSTR>(m_callNo.text);
    WCHAR dialled[260] = {};
    number.copy(dialled, 259);
    int result = app.m_manager.Dial(dialled);
    // Stored as the last dialled number whether or not the dial succeeded.
    app.SetLastDialled(number);
    // Only the manager's answer 1 counts as placed, and only that turns the toggle to its end-call
    // text.
    SetCallToggle(TakeDialResult(result) ? 1 : 0);
}

void CDailPadDlg::LockKeysForCall()
{
    EnableGroupA(false);
    EnableGroupB(false);
    // The speaker toggle is offered only while the audio is on the device.
    if (CDialdeckApp::Get().AudioOnDevice()) {
        Enable(u"Mute", true);
        SetValue(u"Mute", 1);
        RefreshVolumeButtons();
    }
}

bool CDailPadDlg::TakeDialResult(int result)
{
    bool placed = result == 1;
    if (placed) {
        m_callHere = 1;
        // The call is up for everyone from now on, so that leaving the pad before the phone's
        // report opens a call-out screen that does not dial the number again.
        CDialdeckApp::Get().SetCallState(3);
    }
    // A placed call keeps group A and the keys off, which turns "Hangup" on; a failure turns them
    // back on.
    EnableGroupA(!placed);
    EnableGroupB(!placed);
    return placed;
}

void CDailPadDlg::OnHangUp()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // A failed hang-up leaves the keys in the call's state until the idle report.
    if (app.m_manager.HangupCall() == 1) {
        m_callHere = 0;
        EnableGroupA(true);
        SetDisplay(u"", true);
        EnableGroupB(true);
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Mute goes off only when the manager answers the volume request with non-zero; "more" and
    // "less" are switched off, then judged again by RefreshVolumeButtons.
    if (app.m_manager.SetDeviceVol(0, 1) != 0) {
        Enable(u"Mute", false);
        SetValue(u"Mute", 1);
    }
    Enable(u"more", false);
    Enable(u"less", false);
    RefreshVolumeButtons();
}

void CDailPadDlg::OnRedial()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    SetDisplay(u"", true);
    LockKeysForCall();
    // Set before the dial so that the reports of this call show the last dialled number on the
    // display.
    m_redialing = true;
    // A failed redial clears the flag, so later reports leave the display alone.
    if (!TakeDialResult(app.m_manager.ReDial()))
        m_redialing = false;
}

void CDailPadDlg::OnMute()
{
    CLayoutBtn* mute = FindButton(u"Mute");
    if (!mute)
        return;
    int value = 0;
    int level = 0;
    // Value 0 means muted. A tap then reads the stored volume again and asks for that level with
    // value 1, while a tap on an unmuted button asks for level 0 with value 0. For example, with
    // stored volume 7 and mute at 0, the request is SetDeviceVol(1, 7) and the button becomes 1.
    if (mute->m_nValue == 0) {
        m_volume = StoredVolume();
        value = 1;
        level = m_volume;
    }
    // A refused volume leaves the button as it was.
    if (CDialdeckApp::Get().m_manager.SetDeviceVol(1, level) != 0)
        mute->SetValue(value);
    RefreshVolumeButtons();
}

void CDailPadDlg::OnTransferAudio()
{
    CLayoutBtn* transfer = FindButton(u"TransferAudio");
    if (!transfer)
        return;
    CDialdeckApp::Get().ToggleAudioTransfer(*transfer, this);
}

void CDailPadDlg::OnCallUpdate(WPARAM state)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    CLayoutBtn* call = FindButton(u"call");
    CLayoutBtn* mute = FindButton(u"Mute");
    // States follow CallHere's meaning: 0 idle, 1 dialling or ringing, 2 active, 3 outgoing; any
    // other value is only stored.
    switch (state) {
    case 0:
        // Only a pad whose toggle shows a call resets its display and keys, so an idle report with
        // no call leaves a typed number in place.
        if (call && call->m_nValue == 1) {
            SetDisplay(u"", true);
            m_redialing = false;
            EnableGroupA(true);
            SetCallToggle(0);
            Enable(u"call", false);
            EnableGroupB(true);
        }
        // The speaker is switched off and the user's volume written back only if Mute was enabled
        // during the call.
        if (CDialdeckApp::Get().AudioOnDevice() && mute && !mute->m_bDisabled) {
            Enable(u"Mute", false);
            app.m_manager.SetDeviceVol(0, 1);
            SetValue(u"Mute", 1);
            al_SetRegSettingInt(u"Volume", u"CurrentVolume", m_volume);
            RefreshVolumeButtons();
        }
        m_callHere = 0;
        // A pad that saw the call become active closes itself at the call's end; one that only
        // dialled stays open.
        if (m_wasActive)
            EndDialog(IDOK);
        return;
    case 1:
    case 3:
        EnableGroupA(false);
        SetCallToggle(1);
        Enable(u"call", true);
        EnableGroupB(false);
        // The speaker is turned on again only while Mute is still disabled, so a mute the user set
        // during the call is kept.
        if (CDialdeckApp::Get().AudioOnDevice() && mute && mute->m_bDisabled)
            UnmuteForCall();
        if (m_redialing) {
            std::u16string last = app.GetLastDialled();
            if (!last.empty())
                SetDisplay(last.c_str(), false);
        }
        // 1 and 3 are stored as reported.
        m_callHere = static_cast<int>(state);
        return;
    case 2:
        EnableGroupA(false);
        SetCallToggle(1);
        Enable(u"call", true);
        // The keys send tones now.
        EnableGroupB(true);
        m_wasActive = true;
        if (CDialdeckApp::Get().AudioOnDevice()) {
            if (mute && mute->m_bDisabled)
                UnmuteForCall();
            // The transfer toggle is offered once the call is active, starting at value 1.
            if (CLayoutBtn* transfer = FindButton(u"TransferAudio"); transfer && transfer->m_bDisabled) {
                Enable(u"TransferAudio", true);
                SetValue(u"TransferAudio", 1);
            }
        }
        m_callHere = 2;
        return;
    default:
        m_callHere = static_cast<int>(state);
        return;
    }
}

void CDailPadDlg::UnmuteForCall()
{
    Enable(u"Mute", true);
    // This is the same volume request that the hang-up and idle paths make.
    CDialdeckApp::Get().m_manager.SetDeviceVol(0, 1);
    SetValue(u"Mute", 1);
    al_SetRegSettingInt(u"Volume", u"CurrentVolume", m_volume);
    RefreshVolumeButtons();
}

void CDailPadDlg::Close()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    // A non-zero m_callHere means the pad last saw a call. An open call screen is brought forward;
    // otherwise a modal one runs here with the display's number, or the unknown-number text when
    // the display is empty.
    if (m_callHere != 0) {
        if (HWND open = app.WindowOf(WindowRef::CallScreen)) {
            ::ShowWindow(open, SW_SHOW);
            ::SetForegroundWindow(open);
        } else {
            CCallOutDlg screen(this);
            std::u16string number = static_cast<LPCWSTR>(m_callNo.text);
            screen.SetNameNumber(LanguageText(TEXT_UNKNOWN_NAME),
                number.empty() ? LanguageText(TEXT_UNKNOWN_NUMBER) : number);
            // The reference is set for the length of the modal loop so the call-status callback
            // can reach the screen, and cleared once it returns.
            app.SetWindowRef(WindowRef::CallScreen, &screen);
            screen.DoModal();
            app.SetWindowRef(WindowRef::CallScreen, nullptr);
        }
    }
    // Reached only after any modal call screen has closed, so the pad ends behind it.
    EndDialog(IDOK);
    DestroyWindow();
}

void CDailPadDlg::EnableGroupA(bool enable)
{
    for (LPCWSTR name : { u"backspace", u"+", u"ReDail" })
        Enable(name, enable);
    Enable(u"Hangup", !enable);
}

void CDailPadDlg::EnableGroupB(bool enable)
{
    for (LPCWSTR key : KEYS)
        Enable(key, enable);
}

void CDailPadDlg::RefreshVolumeButtons()
{
    CLayoutBtn* mute = FindButton(u"Mute");
    // "more" and "less" need Mute enabled with a non-zero value; then each end of the range
    // disables one of them. For example, volume 10 leaves only "less".
    bool speakerOn = mute && mute->m_nValue != 0 && !mute->m_bDisabled;
    Enable(u"more", speakerOn && m_volume != MAX_VOLUME);
    Enable(u"less", speakerOn && m_volume != 0);
}

void CDailPadDlg::SetCallToggle(int value)
{
    // 0 shows the dial text, 1 the end-call text.
    SetToggleButton(FindButton(u"call"), value, TEXT_DIAL_CALL, TEXT_DIAL_END_CALL);
}

void CDailPadDlg::Enable(LPCWSTR name, bool enable)
{
    // Buttons the skin lacks are skipped.
    if (CLayoutBtn* button = FindButton(name))
        button->EnableWindow(enable);
}

void CDailPadDlg::SetValue(LPCWSTR name, int value)
{
    if (CLayoutBtn* button = FindButton(name))
        button->SetValue(value);
}

void CDailPadDlg::OnPaint()
{
    PaintOffScreen([&](CDC& dc) {
        m_layout.DrawLayout(dc);
        m_buttons.DrawLayout(dc);
        DrawStaticText2(dc, m_title);
        // As typed: a number too long for the display keeps its end in view.
        DrawStaticText(dc, m_callNo, 1);
    });
}

void CDailPadDlg::OnDestroy()
{
    // The call-status callback must find no window of the pad from now on.
    CDialdeckApp& app = CDialdeckApp::Get();
    // The reference is compared first, so one set for another pad is kept.
    if (app.GetWindowRef(WindowRef::DialPad) == this)
        app.SetWindowRef(WindowRef::DialPad, nullptr);
    CPhoneScreen::OnDestroy();
}
