// The call road: a ring and its screen, the answered call's screen, the missed calls, a call placed
// on the phone, the call status the subscribed programs hear and an incoming message stored on
// the card.

#include "phone/app/tests/DialdeckTest.h"
#include "phone/app/tests/LinkClient.h"

#include "libraries/skinkit/SkinBoxes.h"
#include "phone/app/CCallOutDlg.h"
#include "phone/app/CIncomingCallDlg.h"
#include "phone/core/Contacts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/StoredFiles.h"
#include "platform/audio/SoundDevice.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Volumes.h"

#include <cstring>

using namespace dialdeck::test;

namespace {

// Where the skins put the buttons the tests tap.
constexpr POINT reject_button { 350, 226 };
constexpr POINT close_cross { 456, 20 };
// The call screen's hang-up button, tapped once the phone's second placed call is up. The tap ends
// the call on the phone rather than only closing the screen.
constexpr POINT hang_up_button { 240, 226 };

// Each test drives one started program through its panel, its app object and the device's
// simulated components. Every helper but tap, sounds_of and notices reads through process, so
// start_connected must run first, and again after each start_over.
class CallRoadTest : public DialdeckTest {
public:
    // Set only by start_connected. After start_over it still points at the earlier program until
    // start_connected replaces it.
    std::shared_ptr<kivo::Process> process;

    // g_notes collects what the subscribed window hears and is not tied to one fixture. Clearing
    // it here keeps an earlier test's notices out of this one's counts.
    CallRoadTest() { g_notes.clear(); }

    // The phone link connected, with a program's window subscribed to its notifications.
    void start_connected()
    {
        // Cleared again because the case loops reuse one fixture. Without this, the second case's
        // notices("...") would also hold the first case's, and the exact vectors compared below
        // would fail.
        g_notes.clear();
        process = start(u"-type:2");
        // Lets the start-up connection finish, so IsConnected is read after the link is up rather
        // than while it is still forming.
        settle();
        ASSERT_TRUE(panel(*process).IsConnected());
        start_link_client(*device, u"VoxlaneMsgWnd");
        // The record is built for the window started just above. The name passed must match, or
        // the panel would register a window that does not exist.
        _tagZOL_MSGOUT_WND record = subscriber(u"VoxlaneMsgWnd");
        COPYDATASTRUCT block { COPYDATA_REGISTERWND, sizeof(record), &record };
        // SendMessage returns only after the panel has handled WM_COPYDATA, so the stack record
        // and block stay valid for the whole call. run_until_idle then drains whatever the
        // registration posted.
        SendMessage(panel_window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
        device->run_until_idle();
    }

    // Null whenever the panel holds no ring screen. The tests compare it to nullptr to tell that a
    // ring's screen has gone.
    CIncomingCallDlg* incoming() { return static_cast<CIncomingCallDlg*>(panel(*process).IncomingScreen()); }
    CCallOutDlg* call_screen()
    {
        // WindowOf is checked first, so the result is null when the app has no call screen. Tests
        // rely on that to see a call's end.
        return app(*process).WindowOf(WindowRef::CallScreen)
            ? static_cast<CCallOutDlg*>(app(*process).GetWindowRef(WindowRef::CallScreen))
            : nullptr;
    }

    // Puts the front window (a popup, a message dialog) away.
    void close_front()
    {
        // Whatever window is in front gets IDOK, so callers close a message box before the popup
        // under it, one call each. run_until_idle lets the close be handled before the next check.
        PostMessage(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
        device->run_until_idle();
    }

    void tap(POINT at)
    {
        // The tap goes in at screen coordinates. run_until_idle makes its handling finish before
        // the helper returns, unlike a direct TouchInput tap.
        device->component<kivo::TouchInput>().tap(at.x, at.y);
        device->run_until_idle();
    }

    std::vector<kivo::SoundDevice::Sound> sounds_of(const char16_t* file)
    {
        std::vector<kivo::SoundDevice::Sound> found;
        // Matches on the end of the file path, so the folder does not matter. Every play is kept
        // in the order recorded, so size() counts how often the file was started.
        for (auto& sound : device->component<kivo::SoundDevice>().sounds())
            if (sound.file.ends_with(file))
                found.push_back(sound);
        return found;
    }

    // What the subscribed window got of one notification, in order.
    std::vector<WPARAM> notices(const std::string& name)
    {
        // Only the wparam of each matching note is kept, in arrival order. Tests compare whole
        // sequences, such as {2, 1}, so duplicates and order both count.
        std::vector<WPARAM> found;
        for (auto& note : g_notes)
            if (note.name == name)
                found.push_back(note.wparam);
        return found;
    }

    // A contact of the current phone stored on the card, as the phonebook screen keeps them.
    void store_contact(const char16_t* name, const char16_t* number)
    {
        // Zero-initialised so the copied texts, which are copied without their terminator, still
        // end in the zeros left after them.
        PhonebookEntry entry {};
        entry.memoryType = 1;
        std::strcpy(entry.location, "SM:1");
        entry.fieldCount = 2;
        entry.fields[0].type = 15;
        std::char_traits<char16_t>::copy(entry.fields[0].text, name, std::char_traits<char16_t>::length(name));
        entry.fields[1].type = 1;
        std::char_traits<char16_t>::copy(entry.fields[1].text, number, std::char_traits<char16_t>::length(number));
        // Sized as one unpacked entry, the room PackContact is given; a result above zero is taken
        // as a packed length.
        std::vector<BYTE> packed(sizeof(PhonebookEntry));
        // A failed ASSERT in this void helper returns from the helper only. The calling test goes
        // on.
        ASSERT_GT(PackContact(&entry, packed.data()), 0);
        std::u16string folder;
        ASSERT_TRUE(GetStorageCardFolder(&folder));
        // The contacts file is saved for the IMEI set here, so it must be the running app's m_imei
        // for the ring to find the contact.
        SetCurrentIMEI(app(*process).m_imei);
        ASSERT_TRUE(SaveContactsFile(folder + u"Contacts", ContactList { packed.data() }));
    }
};

} // namespace

TEST_F(CallRoadTest, ARingShowsTheCallersNameAndLoopsTheRing)
{
    // Traced: the second case gives no name from the phone but stores Boss for the same number, so
    // the screen must show Boss. The third case has neither, so the screen falls back to its own
    // text.
    struct Case {
        const char* what;
        const char16_t* number;
        const char16_t* name_given; // by the phone
        bool stored;                // a contact of that number on the card
        const char16_t* shown;
    };
    const Case cases[] = {
        { "the phone's name", u"0955123456", u"Mum", false, u"Mum" },
        { "the stored contact's name", u"0955123456", u"", true, u"Boss" },
        { "a caller nobody knows", u"0955000000", u"", false, u"未知" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh device and program. store_contact must follow start_connected
        // because it reads process.
        start_over();
        start_connected();
        if (c.stored)
            store_contact(u"Boss", u"0955123456");
        // 500 ms of device clock gives the ring report time to reach the panel and open the
        // screen.
        ASSERT_EQ(phones().ring(dana, c.number, c.name_given), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_NE(incoming(), nullptr);
        EXPECT_TRUE(IsWindowVisible(incoming()->m_hWnd));
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(incoming()->ShownName())), c.shown);
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(incoming()->ShownNumber())), c.number);
        EXPECT_EQ(app(*process).m_callerNumber, c.number);
        auto calls = manager_calls(*process);
        // The volume call is looked for among all the manager calls made, not at a fixed place in
        // the list.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "ZOL_SetDeviceVol(1, 5)"), calls.end());
        auto rings = sounds_of(u"ringin.wav");
        // One ringin play for the whole ring. It loops, and no stop time is set while the screen
        // is still up.
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_TRUE(rings[0].looping);
        EXPECT_FALSE(rings[0].stop_ms.has_value());
    }
    // Taken after the loop, so it shows the last case's screen.
    shot("dialdeck-incoming-call");
}

TEST_F(CallRoadTest, AnAnsweredCallOpensTheCallScreenAndCountsNoMissedCall)
{
    struct Case {
        const char* what;
        std::function<void(CallRoadTest&)> answer;
    };
    // Both ways of answering must end in the same screen and state. The lambda gets the fixture,
    // so it can tap or drive the simulated phone.
    const Case cases[] = {
        { "answered here", [](CallRoadTest& t) { t.tap(answer_button); } },
        { "answered on the phone", [](CallRoadTest& t) { t.phones().answer(dana); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        start_connected();
        phones().ring(dana, u"0955123456", u"Mum");
        device->advance(500);
        ASSERT_NE(incoming(), nullptr);
        c.answer(*this);
        device->advance(500);
        // Answering must free the ring screen as well as open the call screen.
        EXPECT_EQ(incoming(), nullptr);
        ASSERT_NE(call_screen(), nullptr);
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->Title())), u"已接聽來電");
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->StateLine())), u"通話中");
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->ShownName())), u"Mum");
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->ShownNumber())), u"0955123456");
        // State 2 while talking; 0 is checked below once the phone hangs up.
        EXPECT_EQ(app(*process).GetCallState(), 2);
        EXPECT_EQ(app(*process).m_missedCalls, 0);
        EXPECT_TRUE(notices("WM_ZOLBT_OUTMSG_MISSCALL").empty());
        // at(0) assumes the ring played. The answer must have given that play a stop time.
        EXPECT_TRUE(sounds_of(u"ringin.wav").at(0).stop_ms.has_value());
        if (c.what == std::string("answered here"))
            shot("dialdeck-call-active");

        // The hang-up comes from the phone in both cases. The app must clear its caller number and
        // close the screen on its own.
        phones().hang_up(dana);
        device->advance(500);
        EXPECT_EQ(call_screen(), nullptr);
        EXPECT_EQ(app(*process).GetCallState(), 0);
        EXPECT_TRUE(app(*process).m_callerNumber.empty());
        EXPECT_EQ(phones().world().at(dana).call.state, kivo::CallState::Idle);
    }
}

TEST_F(CallRoadTest, ARingNotAnsweredCountsOneMissedCall)
{
    struct Case {
        const char* what;
        std::function<void(CallRoadTest&)> end;
        bool link_lost;
        bool hung_up_here;
    };
    // hung_up_here is true only for the two taps on the ring screen. There the panel itself asks
    // the manager to hang up once; in the other two cases the call ended elsewhere.
    const Case cases[] = {
        { "rejected", [](CallRoadTest& t) { t.tap(reject_button); }, false, true },
        { "closed", [](CallRoadTest& t) { t.tap(close_cross); }, false, true },
        { "ended by the caller", [](CallRoadTest& t) { t.phones().hang_up(dana); }, false, false },
        { "the phone out of range", [](CallRoadTest& t) { t.phones().set_in_range(dana, false); }, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        start_connected();
        phones().ring(dana, u"0955123456");
        device->advance(500);
        ASSERT_NE(incoming(), nullptr);
        c.end(*this);
        // 1000 ms, twice the usual wait, so the out-of-range case has time to lose the link before
        // the checks.
        device->advance(1000);
        EXPECT_EQ(incoming(), nullptr);
        EXPECT_EQ(call_screen(), nullptr);
        EXPECT_EQ(app(*process).m_missedCalls, 1);
        // Exactly one missed-call notice, with wparam 1, whichever way the ring ended.
        EXPECT_EQ(notices("WM_ZOLBT_OUTMSG_MISSCALL"), std::vector<WPARAM> { 1 });
        // Ringing, then idle; a lost link, no phone.
        EXPECT_EQ(notices("WM_ZOLBT_OUTMSG_CALLSTATUS"), c.link_lost ? (std::vector<WPARAM> { 2, 1, 0 }) : (std::vector<WPARAM> { 2, 1 }));
        EXPECT_TRUE(sounds_of(u"ringin.wav").at(0).stop_ms.has_value());
        EXPECT_EQ(panel(*process).IsConnected(), !c.link_lost);
        // Out of range, the panel reports status 0; otherwise 1.
        EXPECT_EQ(panel(*process).ReportedStatus(), c.link_lost ? 0 : 1);
        auto calls = manager_calls(*process);
        // Counted, not just found, so a second hang-up request would fail the rejected and closed
        // cases.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZOL_HangupCall()"), c.hung_up_here ? 1 : 0);
    }
}

TEST_F(CallRoadTest, ARepeatedRingUpdatesTheScreenAndTheStatusGoesOutOncePerChange)
{
    start_connected();
    phones().ring(dana, u"0955123456", u"Mum");
    device->advance(500);
    ASSERT_NE(incoming(), nullptr);
    HWND screen = incoming()->m_hWnd;
    // The phone repeats the ring every 5 s.
    device->advance(11000);
    EXPECT_EQ(incoming()->m_hWnd, screen);
    EXPECT_EQ(sounds_of(u"ringin.wav").size(), 1u);
    phones().answer(dana);
    device->advance(500);
    phones().hang_up(dana);
    device->advance(500);
    // Ringing (2), active (4), idle (1): one notice each.
    EXPECT_EQ(notices("WM_ZOLBT_OUTMSG_CALLSTATUS"), (std::vector<WPARAM> { 2, 4, 1 }));
    // The link's loss and its return are told once each too.
    phones().set_in_range(dana, false);
    // settle lets the loss be reported before the phone comes back in range.
    settle();
    phones().set_in_range(dana, true);
    // Asks the panel to connect again. The return must add one notice with 1, after the loss's 0.
    PostMessage(panel_window(), WM_PHONE_CONNECT, 0, 0);
    settle();
    EXPECT_EQ(notices("WM_ZOLBT_OUTMSG_CALLSTATUS"), (std::vector<WPARAM> { 2, 4, 1, 0, 1 }));
}

TEST_F(CallRoadTest, ACallersDetailsChangeOnlyWhenTheyDifferInMoreThanLetterCase)
{
    start_connected();
    phones().ring(dana, u"0955123456", u"Mum");
    device->advance(500);
    ASSERT_NE(incoming(), nullptr);
    // SendMessage is synchronous, so the stack entry outlives the handler's use of it. The screen
    // is read right after each report.
    auto report = [&](const char16_t* name, const char16_t* number) {
        PhonebookEntry party {};
        party.fieldCount = 2;
        party.fields[0].type = 15;
        std::char_traits<char16_t>::copy(party.fields[0].text, name, std::char_traits<char16_t>::length(name));
        party.fields[1].type = 1;
        std::char_traits<char16_t>::copy(party.fields[1].text, number, std::char_traits<char16_t>::length(number));
        SendMessage(incoming()->m_hWnd, WM_PHONE_CALLERINFO, 0, reinterpret_cast<LPARAM>(&party));
    };
    // Same number, and a name that differs only in case: Mum must stay on the screen.
    report(u"MUM", u"0955123456");
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(incoming()->ShownName())), u"Mum");
    // A new name and number both differ, so both replace the shown ones, and the app's caller
    // number follows.
    report(u"Mother", u"0955123457");
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(incoming()->ShownName())), u"Mother");
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(incoming()->ShownNumber())), u"0955123457");
    EXPECT_EQ(app(*process).m_callerNumber, u"0955123457");
    // shot returns the picture. The pixel is compared in 565 form because that is the form
    // pixel_565 gives.
    auto png = shot("dialdeck-incoming-updated");
    // The name was redrawn on the panel's own colour.
    EXPECT_EQ(png.pixel_565(420, 90), kivo::rgb565_of_colorref(RGB(36, 76, 94)));
}

TEST_F(CallRoadTest, ALanguageChangeGivesTheStateLineTheSkinsTextAgain)
{
    start_connected();
    // The call is placed on the phone and answered there, so the state line first holds the
    // talking text.
    phones().dial(dana, u"10086");
    device->advance(500);
    phones().answer(dana);
    device->advance(500);
    ASSERT_NE(call_screen(), nullptr);
    ASSERT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->StateLine())), u"通話中");
    // After the language change, both the state line and the title hold the texts of a placed call
    // before its answer, not the current talking state.
    SendMessage(call_screen()->m_hWnd, WM_PHONE_LANGCHANGED, 0, 0);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->StateLine())), u"撥號中...");
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(call_screen()->Title())), u"撥出電話");
}

TEST_F(CallRoadTest, ACallPlacedOnThePhoneOpensAScreenThatGoesWithTheCall)
{
    start_connected();
    // A number dialled here before must not stand for a call placed on the handset.
    app(*process).SetLastDialled(u"13800138000");
    phones().dial(dana, u"10086");
    device->advance(500);
    EXPECT_EQ(app(*process).GetCallNumber(), u"10086");
    EXPECT_EQ(app(*process).GetLastDialled(), u"10086");
    CCallOutDlg* first = call_screen();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindowVisible(first->m_hWnd));
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(first->StateLine())), u"撥號中...");
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(first->ShownNumber())), u"10086");
    shot("dialdeck-call-calling");
    phones().answer(dana);
    // The same screen object changes its state line on the answer; no new screen is opened.
    device->advance(500);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(first->StateLine())), u"通話中");
    // No screen of the phone's call dials again.
    EXPECT_TRUE(device->component<kivo::ZolRecord>().calls_of("ZOL_Dial").empty());

    phones().hang_up(dana);
    device->advance(500);
    EXPECT_EQ(call_screen(), nullptr);
    // The app's own window reference is cleared too, not just the screen closed.
    EXPECT_EQ(app(*process).GetWindowRef(WindowRef::CallScreen), nullptr);

    // A second call after the first one ended must get a fresh screen with its own number.
    phones().dial(dana, u"10010");
    device->advance(500);
    ASSERT_NE(call_screen(), nullptr);
    EXPECT_EQ(app(*process).GetCallNumber(), u"10010");
    // The screen's hang-up ends the call on the phone; the idle report frees the screen.
    tap(hang_up_button);
    device->advance(500);
    EXPECT_EQ(phones().world().at(dana).call.state, kivo::CallState::Idle);
    EXPECT_EQ(call_screen(), nullptr);
    EXPECT_FALSE(app(*process).IsCallBusy());
}

TEST_F(CallRoadTest, ACallEndedAsSoonAsItStartsLeavesThePanelIdle)
{
    // The manager's thread reports the start and the end of a call; the gap decides whether the
    // panel handles the first report before the second comes (0: both are queued before it runs).
    struct Start {
        // Each start leaves the call at a different point: ringing and answered, dialling, or
        // dialled and answered.
        const char* what;
        std::function<void(CallRoadTest&)> start;
    };
    const Start starts[] = {
        { "answered on the phone",
            [](CallRoadTest& t) {
                t.phones().ring(dana, u"0955123456", u"Mum");
                t.device->advance(500);
                ASSERT_NE(t.incoming(), nullptr);
                t.phones().answer(dana);
            } },
        { "answered here",
            [](CallRoadTest& t) {
                t.phones().ring(dana, u"0955123456", u"Mum");
                t.device->advance(500);
                ASSERT_NE(t.incoming(), nullptr);
                // A direct tap, not t.tap, so nothing runs until idle. With gap 0, the answer's
                // handling is still queued when the hang-up comes.
                t.device->component<kivo::TouchInput>().tap(answer_button.x, answer_button.y);
            } },
        { "placed on the phone", [](CallRoadTest& t) { t.phones().dial(dana, u"10086"); } },
        { "placed on the phone and answered",
            [](CallRoadTest& t) {
                t.phones().dial(dana, u"10086");
                t.device->advance(500);
                t.phones().answer(dana);
            } },
    };
    for (const auto& s : starts) {
        // Four starts times three gaps make twelve runs. Gap 0 skips advance, so both reports
        // queue before the panel runs.
        for (uint64_t gap : { 0, 10, 100 }) {
            SCOPED_TRACE(std::string(s.what) + ", ended " + std::to_string(gap) + " ms later");
            start_over();
            start_connected();
            s.start(*this);
            if (gap)
                device->advance(gap);
            phones().hang_up(dana);
            device->advance(1000);
            EXPECT_EQ(incoming(), nullptr);
            EXPECT_EQ(call_screen(), nullptr);
            EXPECT_EQ(app(*process).GetCallState(), 0);
            EXPECT_FALSE(app(*process).IsCallBusy());
            // The panel's File, Pairlist and Setting buttons must be enabled again once the call
            // has gone.
            for (auto button : { u"File", u"Pairlist", u"Setting" })
                EXPECT_TRUE(enabled(*process, button)) << kivo::to_utf8(button);
            // Whatever notices came before, the last call status must be 1.
            EXPECT_EQ(notices("WM_ZOLBT_OUTMSG_CALLSTATUS").back(), 1u);
            // The answered call's screen never dials the caller back.
            EXPECT_TRUE(device->component<kivo::ZolRecord>().calls_of("ZOL_Dial").empty());
        }
    }
    // The other way round: a call ended and the next one placed at once is up.
    start_over();
    start_connected();
    // The hang-up and the next dial come with no advance between them. The second call's start
    // queues right behind the first one's end, and the second call must survive it.
    phones().dial(dana, u"10086");
    device->advance(500);
    phones().hang_up(dana);
    phones().dial(dana, u"10010");
    device->advance(500);
    EXPECT_NE(call_screen(), nullptr);
    EXPECT_TRUE(app(*process).IsCallBusy());
    // While a call is busy, File stays disabled.
    EXPECT_FALSE(enabled(*process, u"File"));
}

TEST_F(CallRoadTest, ARingDuringAnActiveCallIsLeftAlone)
{
    start_connected();
    phones().dial(dana, u"10086");
    device->advance(500);
    phones().answer(dana);
    device->advance(500);
    ASSERT_EQ(app(*process).GetCallState(), 2);
    // TakeCallReport is called straight on the app during the active call; busy is filled in but
    // not checked.
    bool busy = false;
    // A ring report while in state 2 is refused. It neither changes the state nor opens a ring
    // screen.
    EXPECT_FALSE(app(*process).TakeCallReport(1, u"0955123456", &busy));
    EXPECT_EQ(app(*process).GetCallState(), 2);
    EXPECT_EQ(incoming(), nullptr);
}

TEST_F(CallRoadTest, AnIncomingMessageIsStoredOnlyWithACardAndRoomOnIt)
{
    struct Case {
        const char* what;
        std::function<void(CallRoadTest&)> set_up;
        bool notified;
        bool stored;
        const char16_t* shown; // the message dialog's text, or null
    };
    // The tests set up each case after start_connected, so start_over undoes it for the next case.
    const Case cases[] = {
        { "room on the card", [](CallRoadTest&) {}, true, true, nullptr },
        { "exactly too little room",
            [](CallRoadTest& t) { t.device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Card, 0xFFFFF); },
            true, false, u"記憶卡已滿" },
        { "no card", [](CallRoadTest& t) { t.device->component<kivo::Volumes>().set_card_present(false); }, true, false,
            u"沒有記憶卡" },
        { "messages turned off", [](CallRoadTest&) { set_setting(u"SMS", u"ImcomingSMS", 0); }, false, false, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        start_connected();
        c.set_up(*this);
        phones().receive_sms(dana, u"0955123456", u"See you at eight");
        device->advance(500);
        auto chimes = sounds_of(u"notify.wav");
        // The chime plays once per message and does not loop.
        EXPECT_EQ(chimes.size(), c.notified ? 1u : 0u);
        if (!chimes.empty()) {
            EXPECT_FALSE(chimes[0].looping);
        }
        // The message is stored (or refused) as it arrives; its popup follows.
        EXPECT_EQ(draw_log().find_shown_text(u"記憶卡已滿", 0).has_value(), c.shown && std::u16string(c.shown) == u"記憶卡已滿");
        EXPECT_EQ(draw_log().find_shown_text(u"沒有記憶卡", 0).has_value(), c.shown && std::u16string(c.shown) == u"沒有記憶卡");
        // The refusal box is closed first, then the message popup that follows it.
        if (c.shown)
            close_front();
        if (c.notified) {
            // Fails fast if no popup came up, so close_front would not hit the panel itself.
            ASSERT_NE(GetForegroundWindow(), panel_window());
            close_front();
        }
        // The SMS file is read for this phone's IMEI, as it was stored.
        SetCurrentIMEI(app(*process).m_imei);
        SmsList stored;
        LoadSMSFile(u"\\SDMMC\\My Documents\\SMS", stored);
        // Zero in every refused case: no card, a full card, or messages turned off.
        ASSERT_EQ(stored.size(), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(std::u16string(stored.front()->number), u"0955123456");
            EXPECT_EQ(std::u16string(stored.front()->text), u"See you at eight");
        }
    }
}

TEST_F(CallRoadTest, MessagesAreStoredAsTheyArriveWhileTheFirstPopupStaysOpen)
{
    start_connected();
    const std::u16string numbers[] = { u"0955000001", u"0955000002", u"0955000003", u"0955000004" };
    for (const auto& number : numbers) {
        phones().receive_sms(dana, number, u"One a minute");
        // A minute apart, with no popup closed between them; the first popup stays up the whole
        // time.
        device->advance(60000);
    }
    HWND popup = GetForegroundWindow();
    ASSERT_NE(popup, panel_window());
    // What the card holds now is what a power cut leaves: every message, the newest first.
    auto stored_numbers = [&] {
        SetCurrentIMEI(app(*process).m_imei);
        SmsList stored;
        LoadSMSFile(u"\\SDMMC\\My Documents\\SMS", stored);
        std::vector<std::u16string> found;
        for (const auto& message : stored)
            found.emplace_back(message->number);
        return found;
    };
    const std::vector<std::u16string> newest_first { numbers[3], numbers[2], numbers[1], numbers[0] };
    // Read while the popup is still open, so storing must not wait for the popup to close.
    EXPECT_EQ(stored_numbers(), newest_first);
    close_front();
    // One close shows the panel again, so the later messages did not queue popups of their own.
    EXPECT_EQ(GetForegroundWindow(), panel_window()) << "one popup shows them all";
    // Closing the popup must not change the stored order.
    EXPECT_EQ(stored_numbers(), newest_first);
}

TEST_F(CallRoadTest, AnIncomingMessageThatCannotBeStoredKeepsTheStoredOnes)
{
    const std::u16string path = u"\\SDMMC\\My Documents\\SMS";
    const std::u16string card_full = u"記憶卡已滿";
    const std::u16string not_written = u"檔案複製失敗";
    struct Case {
        const char* what;
        // The file written beforehand holds this many messages; after the refusal it must hold the
        // same count.
        size_t kept; // messages in the stored file beforehand
        std::function<void(CallRoadTest&)> set_up;
        std::u16string shown;            // what the user is told
        const char16_t* owner = nullptr; // the IMEI the file was stored for, when not the phone's
    };
    const Case cases[] = {
        // The file and the new message need more than the 1 MB free that the rule lets through.
        { "the whole file too large for the card", 480,
            [](CallRoadTest& t) { t.device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Card, 0x100000); },
            card_full },
        { "the stored file cannot be read", 2,
            [path](CallRoadTest& t) {
                t.device->component<kivo::FileSystem>().file_faults().fail_read(path, 1, ERROR_GEN_FAILURE);
            },
            not_written },
        { "a write-protected card", 2,
            [](CallRoadTest& t) { t.device->component<kivo::Volumes>().set_card_write_protected(true); }, not_written },
        { "the card fails the write", 2,
            [path](CallRoadTest& t) {
                // The fault is set on the path with .tmp added, not on the stored file, and the
                // case still expects the old messages kept.
                t.device->component<kivo::FileSystem>().file_faults().fail_write(path + u".tmp", 1, ERROR_GEN_FAILURE);
            },
            not_written },
        // A file left by the phone chosen before (a choice cut short, a card from another device):
        // its messages are not the new one's to replace.
        { "the stored file is another phone's", 8, [](CallRoadTest&) {}, not_written, u"990000862471854" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        start_connected();
        // With owner set, the file is saved as another phone's. That is the case the new message
        // must not replace.
        SetCurrentIMEI(c.owner ? std::u16string(c.owner) : app(*process).m_imei);
        std::u16string folder;
        ASSERT_TRUE(GetStorageCardFolder(&folder));
        SmsList kept;
        for (size_t i = 0; i < c.kept; ++i) {
            auto old = std::make_unique<SmsRecord>();
            // Numbers run 0911100000, 0911100001 and on. The first, 0911100000, must still head
            // the file, so the new message did not go in front.
            std::u16string number = u"0911" + kivo::to_utf16(std::to_string(100000 + i));
            std::copy(number.begin(), number.end(), old->number);
            kept.push_back(std::move(old));
        }
        ASSERT_TRUE(SaveSMSFile(path, kept));
        c.set_up(*this);
        phones().receive_sms(dana, u"0955123456", u"See you at eight");
        device->advance(500);
        for (const std::u16string& text : { card_full, not_written })
            EXPECT_EQ(draw_log().find_shown_text(text, 0).has_value(), text == c.shown) << kivo::to_utf8(text);
        // The first close takes the refusal box, the second the message popup behind it.
        close_front();
        ASSERT_NE(GetForegroundWindow(), panel_window()) << "the message's popup follows";
        close_front();
        // Faults and write protection are lifted so the check can read the file back.
        device->component<kivo::FileSystem>().file_faults().clear();
        device->component<kivo::Volumes>().set_card_write_protected(false);
        SmsList stored;
        ASSERT_TRUE(LoadSMSFile(path, stored));
        // The same count as before: the new message was not added and no old one was lost.
        ASSERT_EQ(stored.size(), c.kept);
        SetCurrentIMEI(app(*process).m_imei);
        EXPECT_EQ(std::u16string(stored.front()->number), u"0911100000");
    }
}

TEST_F(CallRoadTest, AReportThePanelsFullQueueRefusesIsFreedAndTheNextOneArrives)
{
    start_connected();
    // The panel's thread waits in a manager call while its queue fills up.
    auto& record = device->component<kivo::ZolRecord>();
    // The hung call keeps the panel's thread inside the manager. Posts to its queue pile up unread
    // until clear.
    record.hang("ZOL_GetPhoneSupportFun");
    app(*process).SetCallState(3);
    // Setting state 3 and posting the active report is what sends the panel's thread into the hung
    // call.
    PostMessage(panel_window(), WM_PHONE_CALLACTIVE, 3, 0);
    device->advance(100);
    int posted = 0;
    // WM_NULL is posted until PostMessage refuses, so the queue is full. posted only shows that it
    // took some posts.
    while (PostMessage(panel_window(), WM_NULL, 0, 0))
        ++posted;
    ASSERT_GT(posted, 0);
    phones().receive_sms(dana, u"0955123456", u"Lost in the crowd");
    device->advance(500);
    // The refused post is logged in the debug output, showing the message report was turned away.
    EXPECT_TRUE(debug_has("PostMessage: message 0x04CB"));
    record.clear("ZOL_GetPhoneSupportFun");
    device->advance(500);
    // The refused message is gone with its copy (the sanitizer run's leak check sees it otherwise).
    EXPECT_TRUE(sounds_of(u"notify.wav").empty());

    // Once the thread is free, the next message takes the normal path.
    phones().receive_sms(dana, u"0955123456", u"See you at eight");
    device->advance(500);
    HWND popup = GetForegroundWindow();
    ASSERT_NE(popup, panel_window());
    PostMessage(popup, WM_COMMAND, IDOK, 0);
    device->run_until_idle();
    SetCurrentIMEI(app(*process).m_imei);
    SmsList stored;
    LoadSMSFile(u"\\SDMMC\\My Documents\\SMS", stored);
    // One message stored, this one; the refused one was never stored.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::u16string(stored.front()->text), u"See you at eight");
}

TEST_F(CallRoadTest, ASuspendDuringARingClosesItsScreenAsMissedAndKeepsBluetoothWanted)
{
    start_connected();
    phones().ring(dana, u"0955123456");
    device->advance(500);
    ASSERT_NE(incoming(), nullptr);
    // The name comes from LinkMessageName, so the registered number is the one the panel also
    // registers.
    UINT resume = RegisterWindowMessage(std::u16string(LinkMessageName(LinkMessage::DogResume)).c_str());
    PostMessage(panel_window(), resume, 0, 0);
    settle();
    // The ring screen is closed and counted as one missed call, as in the unanswered cases.
    EXPECT_EQ(incoming(), nullptr);
    EXPECT_EQ(app(*process).m_missedCalls, 1);
    EXPECT_TRUE(sounds_of(u"ringin.wav").at(0).stop_ms.has_value());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\Skinkit\\BT", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD on = 0;
    DWORD size = sizeof(on);
    // The stored value is read back after the suspend; it must still be 1.
    EXPECT_EQ(RegQueryValueEx(key, u"bON", nullptr, nullptr, reinterpret_cast<BYTE*>(&on), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(on, 1u);
}

TEST_F(CallRoadTest, TheDialUpButtonSwitchesTheLinkAndAsksAgainAfterAnError)
{
    struct Case {
        const char* what;
        int failures;                        // of the first switching on, each with 2012
        std::vector<std::u16string> answers; // to the boxes, in order
        int value;                           // the button's after switching on
        size_t boxes;
    };
    // Traced: "given up after two errors" fails twice. Retry answers the first box and Cancel the
    // second, so two boxes show and the button ends at 0.
    const Case cases[] = {
        { "switched on", 0, {}, 1, 0 },
        { "tried again after an error", 1, { u"Retry" }, 1, 1 },
        { "given up after an error", 1, { u"Cancel" }, 0, 1 },
        { "given up after two errors", 2, { u"Retry", u"Cancel" }, 0, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The default skin has no dial-up button; the handler is tried on one of its own.
        start_over(install_panel_with_every_button);
        start_connected();
        auto answers = std::make_shared<std::vector<std::u16string>>(c.answers);
        // Each shown box takes the next answer; once the list runs out, Cancel is given.
        device->component<kivo::SkinBoxes>().set_responder([answers](const kivo::SkinBoxRecord&) {
            if (answers->empty())
                return std::u16string(u"Cancel");
            auto answer = answers->front();
            answers->erase(answers->begin());
            return answer;
        });
        if (c.failures)
            device->component<kivo::ZolRecord>().fail("ZOL_GPRSConnection", 2012, c.failures);
        CLayoutBtn* gprs = panel(*process).FindButton(u"gprs");
        ASSERT_NE(gprs, nullptr);
        // The button itself goes in lParam; the handler reads and sets its m_nValue.
        PostMessage(panel_window(), WM_PHONE_GPRSBUTTON, 0, reinterpret_cast<LPARAM>(gprs));
        settle();
        EXPECT_EQ(gprs->m_nValue, c.value);
        auto boxes = device->component<kivo::SkinBoxes>().shown();
        ASSERT_EQ(boxes.size(), c.boxes);
        for (auto& box : boxes)
            EXPECT_EQ(box.text, u"手機不支援此功能"); // the text of 2012
        if (c.value == 1) {
            // Switched off again.
            PostMessage(panel_window(), WM_PHONE_GPRSBUTTON, 0, reinterpret_cast<LPARAM>(gprs));
            settle();
            EXPECT_EQ(gprs->m_nValue, 0);
            auto calls = manager_calls(*process);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZOL_GPRSDisconnection()"), 1);
        }
    }
}
