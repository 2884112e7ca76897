/*
 * Runs the device's home page. It draws the icons, clock, battery and phone-link indicator, starts
 * or brings forward the program behind each icon, and turns the notify codes and driver messages
 * it receives into broadcasts, warning windows and window placements. Running programs are tracked
 * two ways: as a bit per app id in the shared running mask, which shutdown waits on, and as window
 * handles per icon, refreshed by title when a tap is accepted. Timers drive the clock, the delayed
 * card check, the phone-link search and call-state requests, the watch on a started navigation and
 * the power-off deadline. The warning windows are made in the constructor and destroyed before the
 * page's own members go.
 */
#include "shell/hubscreen/CHubscreenDlg.h"

#include "phone/app/LinkProtocol.h"
#include "shell/hubscreen/COneKeySelectDlg.h"
#include "shell/hubscreen/HubscreenState.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// This is the number of extra 500 ms tries that card_check gives a present card whose format does
// not check out, before it posts the not-FAT reason.
constexpr int card_check_retries = 11;
// The largest dial block passed on.
constexpr DWORD max_dial_bytes = 520;
constexpr const char16_t* card_store = u"SD Memory Card";
// The phone link's poll: every 500 ms until the page is subscribed, then a call-state request
// every 5000 ms.
constexpr UINT link_first_poll_ms = 100;
constexpr UINT link_search_ms = 500;
constexpr UINT link_request_ms = 5000;
constexpr const char16_t* phone_link_image = u"\\NAND\\App\\BT\\Voxlane.exe";
// The phone link's start mode that shows its panel and hides it on OK.
constexpr const char16_t* phone_link_shown = u"-type:2";

// The program table, by icon index.
struct Program {
    const char16_t* title;
    const char16_t* image;
    int app_id;
    bool needs_card;
};
// Rows follow the Icon order below, since one icon index selects the row here, in
// blocking_windows, in icon_rects and in the bitmap tables. The titles are what FindWindow matches
// to learn which programs run.
constexpr Program programs[icon_count] = {
    { NAVI_WINDOW_TITLE, u"\\SDMMC\\KivoNavi\\Corvane-RXM.exe", APPID_NAVI, true },
    { u"Telvix", u"\\NAND\\App\\Telvix.exe", APPID_TV, false },
    { PHONELINK_WINDOW_TITLE, phone_link_image, APPID_PHONELINK, false },
    { u"audio", u"\\NAND\\App\\Melodo.exe", APPID_AUDIO, true },
    { u"video", u"\\NAND\\App\\Flickro.exe", APPID_VIDEO, true },
    { u"photo", u"\\NAND\\App\\Glimmo.exe", APPID_PHOTO, true },
    { u"setting", u"\\NAND\\App\\setting.exe", APPID_SETTING, false },
};
enum Icon { navi_icon,
    tv_icon,
    phone_icon,
    audio_icon,
    video_icon,
    photo_icon,
    setting_icon };

// Which running programs' windows make a tap on an icon be ignored, as bits of icon indices.
constexpr unsigned blocking_windows[icon_count] = {
    1u << navi_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
    1u << tv_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
    0,
    1u << tv_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
    1u << navi_icon | 1u << tv_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
    1u << navi_icon | 1u << tv_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
    1u << navi_icon | 1u << tv_icon | 1u << audio_icon | 1u << video_icon | 1u << setting_icon | 1u << photo_icon,
};

// A linear search that returns -1 for an app id no icon carries; program_closed then leaves the
// window handles alone.
int icon_of_app(LPARAM app_id)
{
    for (int i = 0; i < icon_count; ++i) {
        if (programs[i].app_id == app_id)
            return i;
    }
    return -1;
}

} // namespace

CHubscreenDlg::CHubscreenDlg()
    : CDialog(IDD_HUBSCREEN)
{
    // Made before the page has a window, they have no owner: the page's broadcasts reach them.
    m_insertSd.CreateHidden(u"e c isd dlg\n!!!!!!!!");
    m_usbConnect.CreateHidden(u"e c usb dlg\n!!!!!!!!");
    m_lowBattery.CreateHidden(u"e c lbat dlg\n!!!!!!!!");
    m_hardKey.CreateHidden(u"e c hdk dlg\n!!!!!!!!");
    m_shutdown.CreateHidden(u"e c shdn dlg\n!!!!!!!!");
    m_gpsCheck.CreateHidden(u"e c gpschk dlg\n!!!!!!!!");
    m_key_click_on.LoadBitmap(IDB_KEYCLICK_ON);
    m_key_click_off.LoadBitmap(IDB_KEYCLICK_OFF);
    m_top_bar.LoadBitmap(IDB_TOP_BAR);
    m_clock_background.LoadBitmap(IDB_CLOCK_BACKGROUND);
    m_link_background.LoadBitmap(IDB_LINK_BACKGROUND);
    // Read here so that tap_ignored and LaunchProgram have a card state before the delayed card
    // check runs.
    hubscreen_state().card_present = DAPI_IsSdCardInserted() ? 1 : 0;
}

CHubscreenDlg::~CHubscreenDlg()
{
    // A warning window going away may activate the page, which then paints with the members it
    // still has only here.
    destroy_warnings();
    if (m_icon)
        DestroyIcon(m_icon);
}

BOOL CHubscreenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Other programs find this page by this title to post their codes to it.
    SetWindowText(HOME_WINDOW_TITLE);
    m_icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_HUBSCREEN));
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    // No program counts as running at start; shutdown waits on this shared mask.
    hubscreen_state().running_mask = 0;
    CenterWindow();
    m_background.LoadBitmap(IDB_BACKGROUND);
    m_bHasTuner = DAPI_HasTvTuner() ? TRUE : FALSE;
    start_clock_alignment();
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The first phone-link search comes 100 ms after start, and OnTimer re-arms the timer after
    // that.
    SetTimer(phone_link_timer, link_first_poll_ms);
    m_battery = std::make_unique<CBatteryIcon>(this, battery_blink_timer, IDB_BATTERY_FIRST, IDB_BATTERY_FIRST + 1,
        IDB_BATTERY_FIRST + 2, IDB_BATTERY_FIRST + 3, IDB_BATTERY_FIRST + 4, IDB_BATTERY_FIRST + 5, IDB_TOP_BAR, 412, 7,
        420, 15);
    // Only the state is set here; the full repaint draws the icon.
    set_battery(DAPI_GetBatteryLevel(), false);
    SetTimer(card_check_timer, 37);
    DAPI_SetBrightLevel(hubscreen_state().setting[0]);
    // With the last tap at 0 and a 1000 ms interval, a tap is refused only while GetTickCount is
    // still below 1000.
    m_dwLastTap = 0;
    m_dwTapInterval = 1000;
    return TRUE;
}

void CHubscreenDlg::start_clock_alignment()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Fires at the next whole minute: at 10:15:45 it waits 60000 - 45000 = 15000 ms. Milliseconds
    // are not counted.
    SetTimer(clock_align_timer, 60000 - 1000 * now.wSecond);
}

UINT CHubscreenDlg::icon_bitmap(int index, bool selected) const
{
    // Index 1 is the TV icon, which shows the no-tuner bitmap, selected or not, when the device
    // has no tuner.
    if (index == 1 && !m_bHasTuner)
        return IDB_NO_TUNER;
    return selected ? icon_selected_bitmaps[index] : icon_normal_bitmaps[index];
}

void CHubscreenDlg::draw_icon(int index, bool selected)
{
    CBitmap picture;
    picture.LoadBitmap(icon_bitmap(index, selected));
    CAppUtil().DrawBitmap(this, icon_rects[index].left, icon_rects[index].top, 0, 0, 0, 0, &picture);
}

void CHubscreenDlg::draw_icons(bool all_normal_first)
{
    for (int i = 0; i < icon_count; ++i)
        draw_icon(i, !all_normal_first && i == m_nSelectedIcon);
    // Drawing the selected icon last puts it over its neighbours. The range check covers -1,
    // meaning no selection.
    if (all_normal_first && m_nSelectedIcon >= 0 && m_nSelectedIcon < icon_count)
        draw_icon(m_nSelectedIcon, true);
}

void CHubscreenDlg::draw_clock()
{
    CAppUtil painter;
    // The background bitmap clears the old text before the new time is drawn over it.
    painter.DrawBitmap(this, 130, 8, 200, 35, 0, 0, &m_clock_background);
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString text;
    text.Format(u"%04d/%02d/%02d      %02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    painter.DrawText(this, 130, 12, 200, 30, text, DT_LEFT, RGB(255, 255, 255), 0, 24);
}

void CHubscreenDlg::draw_key_click()
{
    CBitmap* picture = hubscreen_state().setting[3] == 1 ? &m_key_click_on : &m_key_click_off;
    CAppUtil().DrawBitmap(this, 8, 8, 0, 0, 0, 0, picture);
}

void CHubscreenDlg::draw_link_background()
{
    CAppUtil().DrawBitmap(this, 370, 8, 25, 35, 0, 0, &m_link_background);
}

void CHubscreenDlg::draw_link_indicator()
{
    draw_link_background();
    m_linkIcon.Redraw();
}

BOOL CHubscreenDlg::PollLink()
{
    auto& state = hubscreen_state();
    DWORD now = GetTickCount();
    if (!state.first_link_poll)
        state.first_link_poll = now;
    HWND link = FindWindow(nullptr, PHONELINK_WINDOW_TITLE);
    if (!link) {
        if (!state.phone_link_started) {
            // Hidden: the phone link keeps the phone connected in the background until a tap on
            // its icon shows it. A failed start is tried again at the next poll.
            PROCESS_INFORMATION info {};
            WCHAR command_line[] = u"-h";
            if (CreateProcess(phone_link_image, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
                CloseHandle(info.hThread);
                CloseHandle(info.hProcess);
                state.phone_link_started = 1;
            }
        }
        return FALSE;
    }
    state.link_found = now;
    NKDbgPrintfW(u"hbq found bt window %x, %u ms after the first poll\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(link)),
        static_cast<unsigned>(state.link_found - *state.first_link_poll));
    // The three link messages are registered only once the link's window is found. Until then they
    // are 0, which OnCallStatus and LaunchProgram test for.
    state.msg_show_hide_phone_line = RegisterWindowMessage(std::u16string(LinkMessageName(LinkMessage::ShowHidePhoneLine)).c_str());
    state.msg_get_call_status = RegisterWindowMessage(std::u16string(LinkMessageName(LinkMessage::GetCallStatus)).c_str());
    state.msg_call_status = RegisterWindowMessage(std::u16string(LinkMessageName(LinkMessage::CallStatus)).c_str());
    subscribe_to_link(link);
    return TRUE;
}

void CHubscreenDlg::subscribe_to_link(HWND link)
{
    _tagZOL_MSGOUT_WND record {};
    std::u16string_view title = HOME_WINDOW_TITLE;
    title.copy(record.title, title.size());
    // The record is zero-initialised, so the title, copied without its terminator, is still
    // followed by zeros.
    COPYDATASTRUCT block { COPYDATA_REGISTERWND, sizeof(record), &record };
    // Sent, so the record only has to live through the call.
    ::SendMessage(link, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    m_hLinkWnd = link;
    // The phone link counts as running from its subscription on.
    SetRunning(APPID_PHONELINK);
}

void CHubscreenDlg::request_call_status()
{
    HWND link = FindWindow(nullptr, PHONELINK_WINDOW_TITLE);
    if (!link) {
        // The phone link has ended and no state will come: the indicator shows that there is no
        // link, as its state 0 does, rather than the last state heard.
        if (m_linkIcon.GetState() != 0) {
            draw_link_background();
            m_linkIcon.SetState(0);
        }
        return;
    }
    // Another window is another copy of the phone link (restarted by its watchdog or by a tap),
    // which knows no subscriber. The same window is not subscribed twice: the phone link keeps
    // duplicates and would send everything twice.
    if (link != m_hLinkWnd) {
        OutputDebugString(u"hbq: bt window changed, subscribing again\n");
        subscribe_to_link(link);
    }
    ::PostMessage(link, hubscreen_state().msg_get_call_status, 0, 0);
}

void CHubscreenDlg::OnCallStatus(UINT message, WPARAM state)
{
    auto& shared = hubscreen_state();
    // OnCallStatus sees every message the page gets. The 0 test stops message 0 from matching
    // while msg_call_status is still unregistered and therefore 0.
    if (!m_bLinkSubscribed || message == 0 || message != shared.msg_call_status)
        return;
    // States 0 to 4 each clear the indicator's place before setting it; any other state is
    // ignored.
    switch (state) {
    case 0:
    case 1:
        draw_link_background();
        m_linkIcon.SetState(static_cast<int>(state));
        // Losing the phone during a call resumes nothing: the media wait for the next idle.
        if (state == 1 && shared.paused_for_call) {
            shared.paused_for_call = 0;
            broadcast(APP_MEDIA_RUN, 0);
        }
        break;
    case 2:
    case 3:
        // A call rings or is dialled: the indicator's place stays blank until the next repaint,
        // and the media pause once for the whole call.
        draw_link_background();
        m_linkIcon.SetState(static_cast<int>(state));
        // paused_for_call makes a second ringing or dialling report pause nothing more.
        if (!shared.paused_for_call) {
            shared.paused_for_call = 1;
            broadcast(APP_MEDIA_PAUSE, 0);
        }
        break;
    case 4:
        draw_link_background();
        m_linkIcon.SetState(4);
        break;
    default:
        break;
    }
}

void CHubscreenDlg::set_battery(int state, bool draw)
{
    m_battery->SetState(state, draw ? 1 : 0);
    // The icon's own state is stored, not the requested one, and battery_charging and the shared
    // battery state rely on it.
    hubscreen_state().battery_state = m_battery->GetState();
}

bool CHubscreenDlg::battery_charging() const
{
    return ::battery_charging(m_battery->GetState());
}

void CHubscreenDlg::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    const RECT& dirty = paint.rcPaint;
    // A dirty area smaller than the full 480x272 screen gets only the page colour and the icons,
    // with the selected icon drawn selected. A full-screen area gets every part of the page.
    if (dirty.right - dirty.left < 480 || dirty.bottom - dirty.top < 272) {
        HBRUSH brush = CreateSolidBrush(page_background);
        FillRect(dc, &dirty, brush);
        DeleteObject(brush);
        draw_icons(false);
    } else {
        CAppUtil painter;
        painter.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_background);
        painter.DrawBitmap(this, 8, 8, 0, 0, 0, 0, &m_top_bar);
        draw_key_click();
        draw_icons(true);
        draw_clock();
        m_battery->Draw(1);
        if (m_bLinkSubscribed)
            draw_link_indicator();
    }
    EndPaint(m_hWnd, &paint);
}

void CHubscreenDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case clock_align_timer:
        // The align timer fires once at the minute, hands over to a 60000 ms clock timer and then
        // kills itself. The link indicator is redrawn only on the regular ticks.
        SetTimer(clock_timer, 60000);
        [[fallthrough]];
    case clock_timer: {
        draw_clock();
        if (id == clock_timer && m_bLinkSubscribed)
            draw_link_indicator();
        if (id == clock_align_timer)
            KillTimer(clock_align_timer);
        break;
    }
    case card_check_timer:
        card_check();
        break;
    case navigation_poll_timer:
        poll_navigation();
        break;
    case power_off_timer:
        // The programs were given 3000 ms to report their close; the device powers off anyway.
        OutputDebugString(u"hbq wait app close event time-out\n");
        KillTimer(power_off_timer);
        power_off();
        break;
    case usb_picture_timer:
        // The one-second USB picture timer ends the busy picture, just as an idle message would.
        OnDriverMessage(WM_USB_IDLE);
        break;
    case phone_link_timer:
        // Once the page is subscribed, each tick only asks for the call state. Before that, the
        // timer is killed and re-armed at 500 ms until PollLink finds the link, then at 5000 ms.
        if (m_bLinkSubscribed) {
            request_call_status();
            break;
        }
        KillTimer(phone_link_timer);
        m_bLinkSubscribed = PollLink();
        SetTimer(phone_link_timer, m_bLinkSubscribed ? link_request_ms : link_search_ms);
        break;
    default:
        CDialog::OnTimer(id);
        break;
    }
}

void CHubscreenDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Losing activation starts a 1000 ms span in which taps are refused.
    if (state == WA_INACTIVE) {
        m_dwTapInterval = 1000;
        m_dwLastTap = GetTickCount();
        return;
    }
    // An activation by a click skips the settings reload, the key click, the clock realignment and
    // the tap-interval reset below.
    if (state == WA_CLICKACTIVE)
        return;
    if (m_bSettingClosed)
        take_new_settings();
    apply_key_click();
    start_clock_alignment();
    // Any other activation, such as a program closing, leaves 500 ms before a tap counts.
    m_dwTapInterval = 500;
    m_dwLastTap = GetTickCount();
}

void CHubscreenDlg::take_new_settings()
{
    ReloadSettings();
    m_setting_holder.ReadSetting();
    // The brightness is applied after the reload, from setting[0].
    DAPI_SetBrightLevel(hubscreen_state().setting[0]);
    m_bSettingClosed = FALSE;
}

void CHubscreenDlg::apply_key_click()
{
    // The key-click volume is applied only while the navigation does not count as running; the
    // key-click picture is redrawn either way.
    if (hubscreen_state().setting[3] == 1 && !IsRunning(APPID_NAVI))
        waveOutSetVolume(nullptr, key_click_volume);
    draw_key_click();
}

void CHubscreenDlg::OnDestroy()
{
    // When the page goes, a known TV window is reached by a close broadcast with the home-page
    // reason.
    if (m_hProgramWnd[tv_icon])
        ::PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, CLOSE_BY_HOME_PAGE);
    destroy_warnings();
    m_battery.reset();
    CDialog::OnDestroy();
}

void CHubscreenDlg::destroy_warnings()
{
    for (CWarningDlg* warning : std::initializer_list<CWarningDlg*> { &m_insertSd, &m_usbConnect, &m_lowBattery, &m_hardKey, &m_shutdown, &m_gpsCheck }) {
        // Only windows that still exist are destroyed, so the destructor's call after OnDestroy
        // destroys nothing twice.
        if (warning->m_hWnd)
            warning->DestroyWindow();
    }
}

BOOL CHubscreenDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(wparam) == hidden_exit_command) {
        // Ends the modal page with IDOK, which returns control to InitInstance.
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wparam, lparam);
}

BOOL CHubscreenDlg::IsRunning(int app_id) const
{
    // The mask has 16 bits. App ids outside 0 to 15 never count as running, and SetRunning ignores
    // them.
    return app_id >= 0 && app_id < 16 && (hubscreen_state().running_mask & (1u << app_id)) != 0;
}

void CHubscreenDlg::SetRunning(int app_id)
{
    if (app_id >= 0 && app_id < 16)
        hubscreen_state().running_mask = static_cast<WORD>(hubscreen_state().running_mask | (1u << app_id));
}

LRESULT CHubscreenDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KIVO_NOTIFY:
        OnKivoNotify(wparam, lparam);
        break;
    case WM_APP + 1:
    case WM_APP + 2:
    case WM_SD_INSERTED:
    case WM_SD_REMOVED:
    case WM_USB_BUSY:
    case WM_USB_IDLE:
    case WM_APP + 23:
    case WM_APP + 24:
        OnDriverMessage(message);
        break;
    case MSG_SHUTDOWN:
        shut_down();
        break;
    case MSG_TV_READY:
        // The TV window is taken only if it is found now; otherwise neither the handle nor the
        // running bit is set.
        if (HWND tv = FindWindow(nullptr, u"Telvix")) {
            m_hProgramWnd[tv_icon] = tv;
            SetRunning(APPID_TV);
        }
        break;
    // A freshly started program whose window did not exist at the single search after its start
    // still gets its bit, so a shutdown waits for it to save.
    case MSG_AUDIO_READY:
        SetRunning(APPID_AUDIO);
        break;
    case MSG_VIDEO_READY:
        SetRunning(APPID_VIDEO);
        break;
    case MSG_PHOTO_READY:
        SetRunning(APPID_PHOTO);
        break;
    case MSG_SETTING_READY:
        SetRunning(APPID_SETTING);
        break;
    default:
        break;
    }
    // Every message, not only the cases above, is offered to OnCallStatus before the base
    // procedure sees it.
    OnCallStatus(message, wparam);
    return CDialog::WindowProc(message, wparam, lparam);
}

void CHubscreenDlg::OnKivoNotify(WPARAM code, LPARAM value)
{
    // Codes outside the home page's range are dropped before the switch.
    if (code < APP_NAVI_VOICE || code > APP_GET_KEYSOUND)
        return;
    switch (code) {
    case APP_NAVI_VOICE:
    case APP_NAVI_ROUTE:
        NKDbgPrintfW(code == APP_NAVI_VOICE ? u"hbq recv WM_KIVO_NOTIFY.APP_NAVI_VOICE(%x)\n" : u"hbq recv WM_KIVO_NOTIFY.APP_NAVI_ROUTE(%x)\n",
            static_cast<unsigned>(value));
        // Value 0 pauses the media and 1 resumes them; other values are only logged.
        if (value == 0)
            ::PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_MEDIA_PAUSE, 0);
        else if (value == 1)
            ::PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_MEDIA_RUN, 0);
        break;
    case APP_SWITCH_TV:
    case APP_SWITCH_AUDIO:
        // switch_to takes 1 for the TV and 3 for the audio program.
        switch_to(code == APP_SWITCH_TV ? 1 : 3);
        break;
    case DRV_SD_INSERT:
        hubscreen_state().card_check_done = 1;
        hubscreen_state().card_present = 1;
        // The insert-card window is told that the card is ready. The check counts as done, so card
        // programs are no longer held back by tap_ignored.
        post_to(m_insertSd, WM_KIVO_NOTIFY, APP_SD_READY, 0);
        break;
    case DRV_SD_RMV:
        // A removal reported by notify code never resets the device, unlike the WM_SD_REMOVED
        // driver message.
        card_removed(false);
        break;
    case DRV_SD_FORMAT_NOTSUPPORT2FMTNOSUPPORT:
        OutputDebugString(u"hbq recv DRV_SD_FORMAT_NOTSUPPORT2FMTNOSUPPORT\n");
        broadcast(DRV_SD_RMV2, SD_REASON_NOT_FAT);
        break;
    case DRV_SD_NONE2NOSD:
        OutputDebugString(u"hbq recv DRV_SD_NONE2NOSD\n");
        m_insertSd.m_nReason = SD_REASON_NOT_FAT;
        if (m_insertSd.m_hWnd)
            ::SetWindowPos(m_insertSd.m_hWnd, HWND_TOPMOST, 0, 0, 480, 272, SWP_NOMOVE | SWP_NOACTIVATE);
        broadcast(APP_SD_NONE, 0);
        break;
    case DRV_POWER_OFF:
        shut_down();
        break;
    case DRV_HARDKEY:
        // While USB is connected the hard-key code is not passed on, so the keys-locked popup
        // stays hidden.
        if (!hubscreen_state().usb_connected)
            broadcast(APP_HARDKEY, 0);
        break;
    case DRV_AC_CHANGE: {
        // The state before this event's change, as the indicator remembers it.
        int previous = m_battery->GetPrevState();
        // AC power shows battery state 7 and stops the auto power-off; losing AC re-enables the
        // auto-off.
        if (value == 1) {
            set_battery(7, true);
            DAPI_EnableAutoOff(0);
        } else {
            DAPI_EnableAutoOff(1);
        }
        // The close broadcast and the USB screen follow only a change to AC while USB is
        // connected, not a repeat report with the battery already at 7. Both one-time battery
        // flags are cleared on every AC change.
        if (previous != 7 && hubscreen_state().usb_connected && value == 1) {
            broadcast(APP_CLOSE, CLOSE_BY_SYSTEM);
            post_to(m_usbConnect, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 7);
        }
        broadcast(DRV_BATT_AC_CHANGE, value);
        m_bCountdownSent = FALSE;
        m_bUsbLowBatteryShown = FALSE;
        break;
    }
    case DRV_BATT_CHANGE:
        set_battery(static_cast<int>(value), true);
        if (value == 1) {
            // At level 1 the countdown and the critical broadcast go out once, until a level other
            // than 1 clears the flag.
            if (!m_bCountdownSent) {
                post_to(m_lowBattery, MSG_LOWBAT_COUNTDOWN, 0, 0);
                ::PostMessage(HWND_BROADCAST, MSG_BATT_CRITICAL, 0, 0);
                m_bCountdownSent = TRUE;
            }
        } else {
            m_bCountdownSent = FALSE;
            // With USB connected, levels 3 and below show both warnings once; only an AC change
            // clears that flag.
            if (hubscreen_state().usb_connected && value <= 3 && !m_bUsbLowBatteryShown) {
                post_to(m_lowBattery, WM_KIVO_NOTIFY, APP_USB_CONNECTED, value);
                post_to(m_usbConnect, WM_KIVO_NOTIFY, APP_USB_CONNECTED, value);
                m_bUsbLowBatteryShown = TRUE;
            }
        }
        broadcast(DRV_BATT_LEVEL, value);
        break;
    case DRV_USB_CONNECT:
        // A navigation that has already ended is closed first, so its stale running bit does not
        // trigger the reset below.
        close_crashed_navigation();
        hubscreen_state().usb_connected = 1;
        // No USB broadcast goes out while the low-battery countdown runs.
        if (!m_bCountdownSent)
            broadcast(APP_USB_CONNECTED, m_battery->GetState());
        if (IsRunning(APPID_NAVI)) {
            // The navigation runs from the card, which the computer is about to take over.
            DAPI_PreparePowerOff();
            DAPI_Reset();
        }
        DAPI_EnableBacklightOff(0);
        break;
    case DRV_USB_REMOVE:
        hubscreen_state().usb_connected = 0;
        broadcast(APP_USB_REMOVED, 0);
        DAPI_EnableBacklightOff(1);
        break;
    case APP_NAVI_DIAL:
        NKDbgPrintfW(u"hbq recv WM_KIVO_NOTIFY.APP_NAVI_DIAL(%x)\n", static_cast<unsigned>(value));
        forward_dial(value);
        break;
    case APP_SHOW_NAVI:
        // A navigation window the page knows of loses topmost before SwitchProgram raises it
        // again.
        if (m_hProgramWnd[navi_icon])
            lower_navigation();
        home_down();
        SwitchProgram(0);
        break;
    case APP_CLOSED:
        program_closed(value);
        break;
    case APP_GET_KEYSOUND:
        ::PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_KEYSOUND, hubscreen_state().setting[3]);
        break;
    default:
        break;
    }
}

void CHubscreenDlg::forward_dial(LPARAM value)
{
    // lParam is an address in the navigation's memory, which it may change or free at any time,
    // and any program may post code 17 with any value: the header and then the data are copied
    // at once through the checked read, within the stated size, and the copy is sent, since a
    // posted WM_COPYDATA would hand the other programs a pointer they cannot read safely. The
    // device's processes share one address space, so the address is read as it stands.
    COPYDATASTRUCT dial {};
    BYTE data[max_dial_bytes] = {};
    HANDLE memory = GetCurrentProcess();
    DWORD read = 0;
    // The data is read only when the header read worked and the size is at most 520 bytes. A
    // 24-byte block is read whole, a 521-byte one is refused, and a size of 0 reads no data.
    bool readable = ReadProcessMemory(memory, reinterpret_cast<LPCVOID>(value), &dial, sizeof(dial), &read)
        && dial.cbData <= max_dial_bytes && (dial.cbData == 0 || ReadProcessMemory(memory, dial.lpData, data, dial.cbData, &read));
    if (!readable) {
        OutputDebugString(u"hbq: navigation dial block refused\n");
        return;
    }
    // The copy points at the local buffer, which lives until the last send returns.
    COPYDATASTRUCT copy { dial.dwData, dial.cbData, data };
    std::vector<HWND> windows;
    DWORD own_process = GetCurrentProcessId();
    // Walks the windows from the first one at the page's level. Windows of this process, the page
    // and its warnings, are left out.
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDFIRST); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != own_process)
            windows.push_back(window);
    }
    // The list is complete before any send, and each window gets at most 1000 ms to answer.
    for (HWND window : windows) {
        DWORD_PTR result = 0;
        SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 1000, &result);
    }
}

int CHubscreenDlg::HitTestIcon(int x, int y) const
{
    for (int i = 0; i < icon_count; ++i) {
        if (i == tv_icon && !m_bHasTuner)
            continue;
        const RECT& r = icon_rects[i];
        // Edges count, so a point on the right or bottom edge still hits.
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return i;
    }
    return -1;
}

void CHubscreenDlg::RefreshWindows()
{
    for (int i = 0; i < icon_count; ++i)
        m_hProgramWnd[i] = FindWindow(nullptr, programs[i].title);
}

bool CHubscreenDlg::tap_ignored(int icon) const
{
    auto& state = hubscreen_state();
    // A card program is held back while a present card has not yet passed its check. A missing
    // card is not held back here; LaunchProgram reports it instead.
    if (programs[icon].needs_card && state.card_present && !state.card_check_done)
        return true;
    // blocking_windows[icon] holds, as bits, the programs whose open windows block this tap. A
    // navigation tap is blocked by a navigation, audio, video, setting or photo window but never
    // by the TV or the phone link. The phone row is 0, so no window blocks a phone tap.
    for (int i = 0; i < icon_count; ++i) {
        if ((blocking_windows[icon] & (1u << i)) && m_hProgramWnd[i])
            return true;
    }
    return false;
}

void CHubscreenDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CDialog::OnLButtonDown(flags, point);
    DWORD now = GetTickCount();
    // The unsigned difference still measures the elapsed time when the tick count wraps.
    if (now - m_dwLastTap < m_dwTapInterval)
        return;
    m_dwLastTap = now;
    // Further taps are held off for 10000 ms while this one is handled.
    m_dwTapInterval = 10000;
    RefreshWindows();
    int icon = HitTestIcon(point.x, point.y);
    // A miss, or a tap during shutdown, leaves 500 ms before the next tap counts; a blocked tap
    // below leaves 1000 ms.
    if (icon == -1 || m_bShuttingDown) {
        m_dwLastTap = GetTickCount();
        m_dwTapInterval = 500;
        return;
    }
    if (tap_ignored(icon)) {
        m_dwLastTap = GetTickCount();
        m_dwTapInterval = 1000;
        return;
    }
    m_setting_holder.ClickWithBacklight();
    m_nPendingIcon = icon;
    if (m_nSelectedIcon >= 0)
        draw_icon(m_nSelectedIcon, false);
    draw_icon(icon, true);
    int started = LaunchProgram(icon);
    // A result of 1, which includes every case that counts as handled, holds taps for 10000 ms; a
    // failed start leaves 500 ms.
    m_dwTapInterval = started ? 10000 : 500;
    m_dwLastTap = GetTickCount();
    m_nSelectedIcon = icon;
}

bool CHubscreenDlg::start_process(int icon, bool keep_navigation_process, const char16_t* arguments)
{
    PROCESS_INFORMATION info {};
    // CreateProcess takes a writable command line, so the arguments are copied first. Null
    // arguments pass no command line.
    std::u16string command_line = arguments ? arguments : u"";
    if (!CreateProcess(programs[icon].image, arguments ? command_line.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        return false;
    CloseHandle(info.hThread);
    // The thread handle is always closed. A kept navigation handle replaces, and first closes, one
    // from an earlier start.
    if (keep_navigation_process) {
        if (m_naviProcess.hProcess)
            CloseHandle(m_naviProcess.hProcess);
        m_naviProcess = info;
        m_naviProcess.hThread = nullptr;
    } else {
        CloseHandle(info.hProcess);
    }
    return true;
}

int CHubscreenDlg::LaunchProgram(int icon)
{
    if (icon == navi_icon) {
        // A failed card check or a missing image shows its warning and returns 1, so the tap still
        // counts as handled.
        if (!check_card_for_navigation())
            return 1;
        if (GetFileAttributes(programs[navi_icon].image) == INVALID_FILE_ATTRIBUTES) {
            if (m_gpsCheck.m_hWnd)
                m_gpsCheck.ShowWarning();
            return 1;
        }
        DAPI_EnableBacklightOff(0);
    } else if (programs[icon].needs_card) {
        if (!check_card_present())
            return 1;
        // A card that is present but not yet checked holds back the audio, video and photo
        // programs.
        if (!hubscreen_state().card_check_done)
            return 1;
    }
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    if (icon == phone_icon) {
        if (HWND link = FindWindow(nullptr, PHONELINK_WINDOW_TITLE)) {
            // The show message is registered at the subscription: before it nothing is posted.
            if (UINT show = hubscreen_state().msg_show_hide_phone_line)
                ::PostMessage(link, show, 1, 0);
            return 1;
        }
        OutputDebugString(u"-------- clk hbq not found bt, start bt\n");
        // Shown, as the tap asks, and hidden again by its close: without a command line the
        // phone link would start hidden and the tap would show nothing.
        return start_process(icon, false, phone_link_shown) ? 1 : 0;
    }
    if (icon == navi_icon) {
        // A running TV is paused before the navigation comes forward.
        if (HWND tv = FindWindow(nullptr, programs[tv_icon].title))
            ::PostMessage(tv, WM_KIVO_NOTIFY, APP_MEDIA_PAUSE, 0);
        if (HWND navigation = FindWindow(nullptr, NAVI_WINDOW_TITLE)) {
            ::PostMessage(navigation, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
            place_full_screen_top(navigation);
            home_down();
            return 1;
        }
        // The navigation's process handle is kept, so the 3000 ms poll can notice a navigation
        // that ends without reporting its close.
        bool started = start_process(navi_icon, true);
        if (started) {
            DAPI_EnableBacklightOff(0);
            DAPI_EnableAutoOff(0);
            SetRunning(APPID_NAVI);
            SetTimer(navigation_poll_timer, 3000);
        }
        // The home page goes to the bottom whether or not the start worked.
        home_down();
        return started ? 1 : 0;
    }
    bool started = start_process(icon, false);
    // There is one search right after the start; a window that appears later is counted through
    // its ready message in WindowProc.
    if (HWND window = FindWindow(nullptr, programs[icon].title)) {
        m_hProgramWnd[icon] = window;
        SetRunning(programs[icon].app_id);
        return 1;
    }
    if (icon == tv_icon)
        OutputDebugString(u"[hubscreen] run dtv, find it yet\n");
    return started ? 1 : 0;
}

bool CHubscreenDlg::navigation_ended()
{
    // A zero-timeout wait. It returns true only once per process, since the handle is closed and
    // cleared when it is signalled.
    if (!m_naviProcess.hProcess || WaitForSingleObject(m_naviProcess.hProcess, 0) != WAIT_OBJECT_0)
        return false;
    CloseHandle(m_naviProcess.hProcess);
    m_naviProcess = {};
    return true;
}

void CHubscreenDlg::poll_navigation()
{
    KillTimer(navigation_poll_timer);
    // A navigation that ended without reporting its close (a crash) is closed here, once, so its
    // bit and the backlight and power-off holds of its start do not stay for ever.
    if (navigation_ended()) {
        if (IsRunning(APPID_NAVI)) {
            OutputDebugString(u"hbq: navigation ended without closing\n");
            program_closed(APPID_NAVI);
        }
        return;
    }
    // Polling goes on every 3000 ms only until the navigation window exists. After that, an
    // unreported end is caught by close_crashed_navigation on a USB connection or a card removal.
    if (!FindWindow(nullptr, NAVI_WINDOW_TITLE))
        SetTimer(navigation_poll_timer, 3000);
}

void CHubscreenDlg::place_full_screen_top(HWND window)
{
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 480, 272, SWP_SHOWWINDOW);
    ::ShowWindow(window, SW_SHOW);
}

void CHubscreenDlg::lower_navigation()
{
    if (m_hProgramWnd[navi_icon])
        ::SetWindowPos(m_hProgramWnd[navi_icon], HWND_NOTOPMOST, 0, 0, 480, 272, SWP_SHOWWINDOW);
}

void CHubscreenDlg::home_down()
{
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int CHubscreenDlg::SwitchProgram(int which)
{
    if (which == 0) {
        if (HWND navigation = FindWindow(nullptr, NAVI_WINDOW_TITLE)) {
            // A running navigation keeps auto-off disabled and is told to show itself before it is
            // raised over the screen.
            DAPI_EnableAutoOff(0);
            ::PostMessage(navigation, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
            place_full_screen_top(navigation);
        } else if (start_process(navi_icon, true)) {
            DAPI_EnableBacklightOff(0);
            DAPI_EnableAutoOff(0);
            SetRunning(APPID_NAVI);
            SetTimer(navigation_poll_timer, 3000);
        }
        return 0;
    }
    int icon = which == 1 ? tv_icon : audio_icon;
    HWND window = FindWindow(nullptr, programs[icon].title);
    if (window) {
        ::PostMessage(window, WM_KIVO_NOTIFY, which == 1 ? APP_SWITCH_TV : APP_SWITCH_AUDIO, 0);
    } else {
        // The start's result is not checked. A single window search decides, and without a window
        // nothing more happens.
        start_process(icon, false);
        window = FindWindow(nullptr, programs[icon].title);
        if (!window)
            return 0;
        SetRunning(programs[icon].app_id);
    }
    ::SetForegroundWindow(window);
    return 0;
}

void CHubscreenDlg::program_closed(LPARAM app_id)
{
    auto& state = hubscreen_state();
    // Ids outside 0 to 15 change no bit but still run the steps below.
    if (app_id >= 0 && app_id < 16)
        state.running_mask = static_cast<WORD>(state.running_mask & ~(1u << app_id));
    if (int icon = icon_of_app(app_id); icon >= 0)
        m_hProgramWnd[icon] = nullptr;
    if (app_id == APPID_TV || app_id == APPID_NAVI)
        DAPI_SetBrightLevel(state.setting[0]);
    if (app_id == APPID_SETTING) {
        m_bSettingClosed = TRUE;
        // The settings program hides its page before it reports its close, so the home page may
        // have been activated already, with the settings as they were: it takes them now.
        if (::GetForegroundWindow() == m_hWnd) {
            take_new_settings();
            apply_key_click();
        }
    }
    // During shutdown, the last close powers off at once, ahead of the 3000 ms deadline, and no
    // program is brought forward.
    if (m_bShuttingDown) {
        if (state.running_mask == 0) {
            KillTimer(power_off_timer);
            power_off();
        }
        return;
    }
    if (app_id == APPID_NAVI) {
        // After the navigation closes, a TV window takes over through APP_SWITCH_TV with value 1.
        // With no TV, the backlight and auto-off holds from the navigation's start are released.
        // An audio window is then told to close.
        if (m_hProgramWnd[tv_icon]) {
            ::PostMessage(m_hProgramWnd[tv_icon], WM_KIVO_NOTIFY, APP_SWITCH_TV, 1);
        } else {
            DAPI_EnableBacklightOff(1);
            DAPI_EnableAutoOff(1);
        }
        if (m_hProgramWnd[audio_icon])
            ::PostMessage(m_hProgramWnd[audio_icon], WM_KIVO_NOTIFY, APP_CLOSE, CLOSE_AUDIO_AFTER_NAVI);
    } else if (app_id == APPID_TV) {
        // A TV closing over a running navigation, with no audio program open, brings the
        // navigation back.
        if (m_hProgramWnd[navi_icon] && !m_hProgramWnd[audio_icon]) {
            lower_navigation();
            home_down();
            SwitchProgram(0);
        }
    } else if (app_id == APPID_AUDIO && m_hProgramWnd[navi_icon]) {
        // An audio program closing over the navigation brings up a TV window if one exists, and
        // otherwise the navigation.
        HWND tv = FindWindow(nullptr, programs[tv_icon].title);
        lower_navigation();
        home_down();
        if (tv)
            place_full_screen_top(tv);
        else
            SwitchProgram(0);
    }
}

void CHubscreenDlg::post_to_insert_card_window(LPARAM reason)
{
    post_to(m_insertSd, WM_KIVO_NOTIFY, DRV_SD_RMV2, reason);
}

void CHubscreenDlg::post_to(CWnd& window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window.m_hWnd)
        ::PostMessage(window.m_hWnd, message, wparam, lparam);
}

void CHubscreenDlg::broadcast(WPARAM code, LPARAM value)
{
    ::PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, value);
}

LPARAM CHubscreenDlg::card_reason() const
{
    // An open audio, video or photo window makes the removal reason media-lost rather than
    // card-missing.
    bool media = FindWindow(nullptr, u"audio") || FindWindow(nullptr, u"video") || FindWindow(nullptr, u"photo");
    return media ? SD_REASON_MEDIA_LOST : SD_REASON_MISSING;
}

void CHubscreenDlg::card_removed(bool may_reset)
{
    auto& state = hubscreen_state();
    state.card_present = 0;
    state.card_check_done = 1;
    if (may_reset) {
        close_crashed_navigation();
        // Either the running bit or an existing navigation window triggers the reset, and the
        // reset path broadcasts nothing.
        if (IsRunning(APPID_NAVI) || FindWindow(nullptr, NAVI_WINDOW_TITLE)) {
            // The navigation runs from the card that has gone: only a restart recovers.
            DAPI_PreparePowerOff();
            DAPI_Reset();
            return;
        }
    }
    broadcast(DRV_SD_RMV2, card_reason());
}

void CHubscreenDlg::close_crashed_navigation()
{
    if (navigation_ended() && IsRunning(APPID_NAVI)) {
        OutputDebugString(u"hbq: navigation ended without closing\n");
        program_closed(APPID_NAVI);
    }
}

void CHubscreenDlg::OnDriverMessage(UINT message)
{
    auto& state = hubscreen_state();
    switch (message) {
    case WM_SD_INSERTED:
        state.card_present = 1;
        state.card_check_done = 1;
        broadcast(APP_SD_READY, 0);
        break;
    case WM_SD_REMOVED:
        card_removed(true);
        break;
    case WM_USB_BUSY:
        // The busy picture is shown only while charging. The timer turns it back to idle 1000 ms
        // after the last busy message.
        if (battery_charging()) {
            post_to(m_usbConnect, WM_KIVO_NOTIFY, APP_USB_BUSY, 0);
            SetTimer(usb_picture_timer, 1000);
        }
        break;
    case WM_USB_IDLE:
        KillTimer(usb_picture_timer);
        // The timer is killed in every case; idle is shown only while USB is connected and the
        // battery is charging.
        if (state.usb_connected && battery_charging())
            post_to(m_usbConnect, WM_KIVO_NOTIFY, APP_USB_IDLE, 0);
        break;
    default:
        break;
    }
}

void CHubscreenDlg::shut_down()
{
    // A second shutdown request while one is under way does nothing.
    if (m_bShuttingDown)
        return;
    // The screen is on the display before the pause, so the user sees it while the device waits.
    if (m_shutdown.m_hWnd) {
        m_shutdown.ShowWarning();
        ::SetForegroundWindow(m_shutdown.m_hWnd);
        m_shutdown.UpdateWindow();
    }
    // Blocks the page's thread for one second after the shutdown screen is drawn.
    Sleep(1000);
    m_bShuttingDown = TRUE;
    broadcast(APP_CLOSE, CLOSE_BY_SYSTEM);
    // With nothing running, the device powers off at once; otherwise program_closed or the 3000 ms
    // timer powers it off.
    if (hubscreen_state().running_mask == 0) {
        power_off();
        return;
    }
    SetTimer(power_off_timer, 3000);
}

void CHubscreenDlg::power_off()
{
    DAPI_PreparePowerOff();
    GwesPowerOffSystem();
}

void CHubscreenDlg::switch_to(int which)
{
    bool tv = which == 1;
    // An audio request sends the page to the bottom first; a TV request without a tuner goes to
    // the navigation instead.
    if (!tv)
        home_down();
    if (tv && !m_bHasTuner) {
        home_down();
        lower_navigation();
        SwitchProgram(0);
        return;
    }
    // other is the program being replaced: the audio window when the TV is asked for, and the TV
    // window when audio is.
    HWND other = FindWindow(nullptr, tv ? u"audio" : programs[tv_icon].title);
    if (!other) {
        lower_navigation();
        home_down();
        SwitchProgram(which);
        return;
    }
    COneKeySelectDlg question(tv ? IDB_ASK_START_TV : IDB_ASK_START_AUDIO);
    INT_PTR answer = question.DoModal();
    // OK switches and then asks the replaced program to close, Cancel returns to the navigation,
    // and any other answer changes nothing.
    if (answer == IDOK) {
        lower_navigation();
        home_down();
        SwitchProgram(which);
        ::PostMessage(other, WM_KIVO_NOTIFY, APP_CLOSE, CLOSE_BY_SYSTEM);
    } else if (answer == IDCANCEL) {
        lower_navigation();
        home_down();
        SwitchProgram(0);
    }
}

bool CHubscreenDlg::check_card_present()
{
    if (hubscreen_state().card_present)
        return true;
    OutputDebugString(u"show insert sd 2 start\n");
    post_to_insert_card_window(SD_REASON_MISSING);
    return false;
}

bool CHubscreenDlg::check_card_for_navigation()
{
    auto& state = hubscreen_state();
    if (!check_card_present())
        return false;
    CAppUtil util;
    // Each failed store check posts its reason to the insert-card window and refuses the start;
    // passing both marks the card check done.
    if (util.IsStoreReadOnly(card_store) == 0) {
        OutputDebugString(u"show sd wp\n");
        post_to_insert_card_window(SD_REASON_WRITE_PROTECTED);
        return false;
    }
    if (util.CheckStoreFormat(card_store) != 0) {
        OutputDebugString(u"show sd fat\n");
        post_to_insert_card_window(SD_REASON_NOT_FAT);
        return false;
    }
    state.card_check_done = 1;
    return true;
}

void CHubscreenDlg::card_check()
{
    KillTimer(card_check_timer);
    auto& state = hubscreen_state();
    bool detected = false;
    // The driver's detection is tried up to three times, and a working free-space query on the
    // card's root also counts as present.
    for (int i = 0; i < 3 && !detected; ++i)
        detected = DAPI_IsSdCardInserted() != 0;
    ULARGE_INTEGER free_bytes {};
    state.card_present = GetDiskFreeSpaceEx(u"\\SDMMC\\", &free_bytes, nullptr, nullptr) || detected ? 1 : 0;
    if (!state.card_present) {
        post_to_insert_card_window(SD_REASON_MISSING);
    } else if (state.card_check_done || CAppUtil().CheckStoreFormat(card_store) == 0) {
        state.card_check_done = 1;
    } else if (m_card_check_retries++ < card_check_retries) {
        SetTimer(card_check_timer, 500);
    } else {
        post_to_insert_card_window(SD_REASON_NOT_FAT);
        state.card_check_done = 1;
    }
    // With USB connected, every run of the check, retries included, shows the USB-connected
    // picture.
    if (state.usb_connected && m_usbConnect.m_hWnd) {
        m_usbConnect.m_nPicture = IDB_USB_CONNECTED;
        m_usbConnect.ShowWarning();
    }
}
