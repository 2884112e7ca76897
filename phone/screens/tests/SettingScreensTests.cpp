// The settings screen and its option pages over the running phone link: the phone's name and the
// version, the connection toggle and the panel's connection, the search and pair-list roads, a
// call, closing the program, the language; the option pages' switches and their settings.

#include "phone/screens/tests/ScreensTest.h"

#include "phone/app/LinkProtocol.h"
#include "phone/screens/SetInfoDlg.h"
#include "phone/screens/SettingDlg.h"
#include "platform/bluetooth/PhoneData.h"
#include "platform/include/kernel/WideText.h"

#include <optional>

using namespace dialdeck::test;

namespace {

// The default phone's IMEI: a settings file naming another phone is one the manager brings in line
// with the default phone at its start.
std::string dana_imei()
{
    // Returns only the "IMEI=..." text with no line ending, so every caller appends "\r\n" itself.
    // A settings file carrying it names the same phone the manager starts with, so the file's name
    // fields are kept rather than brought in line.
    return "IMEI=" + kivo::to_utf8(kivo::preset_paired_phone().imei);
}

} // namespace

namespace {

// Ends in a backslash so that keep_skin_file can append a bare file name to it.
constexpr const char16_t* skin_folder = u"\\NAND\\App\\BT\\skin\\default\\Mainskin\\";

// Reads an integer setting with -1 as the default. The tests use -1 to mean "never written", which
// keeps it apart from the 0 and 1 that toggles store.
int stored(const char16_t* section, const char16_t* key)
{
    int value = -1;
    al_GetRegSettingInt(section, key, -1, &value);
    return value;
}

// A skin file of "Mainskin", written before the install so that it is kept.
void keep_skin_file(const char16_t* name, const std::string& text)
{
    // The parts are added one at a time because CreateDirectory makes only the last folder of a
    // path. Calls for folders that already exist fail, and those failures are ignored.
    std::u16string path;
    for (const char16_t* part : { u"\\NAND\\App", u"\\BT", u"\\skin", u"\\default", u"\\Mainskin" }) {
        path += part;
        CreateDirectory(path.c_str(), nullptr);
    }
    // CREATE_ALWAYS replaces any file already there, so each case that calls this gets exactly its
    // own skin text.
    HANDLE file = CreateFile((std::u16string(skin_folder) + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Inside a void helper, ASSERT returns only from this helper. The failure is recorded, but the
    // caller keeps running.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The std::string's bytes are written as they are, with no byte-order mark and no conversion
    // to wide characters.
    EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
}

// A settings skin whose toggle is "connect" rather than "disconnect", with the screen's statics.
constexpr const char* connect_toggle_skin = "[panel]\nrect=0,0,480,272\n"
                                            "[st_Title]\nrect=60,4,420,36\nTextId=30600\n"
                                            "[st_Mobile]\nrect=48,48,464,74\n[st_BTVersion]\nrect=48,74,464,96\n"
                                            "[btn_layout]\nrect=0,0,480,272\ncount=2\nButton1=link\nButton2=back\n"
                                            "[link]\nname=connect\nrect=20,120,220,170\nValues=2\nTextId=30009\n"
                                            "[back]\nname=exit\nrect=260,120,460,170\nTextId=30606\n";

} // namespace

// Unlike RunningLinkTest, it defines no SetUp of its own. Each test, or each case of a table,
// calls begin itself with what must be written before the install.
class SettingTest : public ScreensTest {
public:
    // Replaced by each begin call, so a table of cases gets a fresh device and process per case.
    std::shared_ptr<kivo::Process> process;

    // start_over runs before_install ahead of the install, then start_shown launches "-type:2" and
    // settles. The default english keeps the texts the tests compare in English.
    void begin(const std::function<void()>& before_install = english)
    {
        start_over(before_install);
        process = start_shown();
    }
    // Taps the panel's "Setting" button. It uses EXPECT rather than ASSERT so that it can still
    // return a value; callers stop on a null result with ASSERT_NE.
    CSettingDlg* open_settings()
    {
        tap_panel(*process, u"Setting");
        auto* settings = front_as<CSettingDlg>();
        EXPECT_NE(settings, nullptr);
        return settings;
    }
    // Taps the named button on the front screen and takes the option page that comes to the front.
    // The button's name is streamed into the failure message.
    CSetInfoDlg* open_page(const char16_t* button)
    {
        tap_button(button);
        auto* page = front_as<CSetInfoDlg>();
        EXPECT_NE(page, nullptr) << kivo::to_utf8(button);
        return page;
    }
    // "(none)" stands for a missing button, so a comparison fails with a readable value instead of
    // dereferencing null.
    std::u16string caption(const char16_t* name)
    {
        CLayoutBtn* found = button(name);
        return found ? found->GetCaption() : u"(none)";
    }
    // -1 for a missing button keeps that case apart from a toggle's 0 or 1.
    int value(const char16_t* name)
    {
        CLayoutBtn* found = button(name);
        return found ? found->m_nValue : -1;
    }
    // Counts the recorded calls of one entry. Tests take this count before and after an action and
    // compare the difference.
    size_t calls_of(const char* entry) { return device->component<kivo::ZolRecord>().calls_of(entry).size(); }
    std::optional<kivo::PhoneAddress> connected() { return phones().connected_phone(); }
    // RegisterWindowMessage returns the same id for the same name in every process, so a message
    // posted to the panel under this id reaches the link's handler for that name.
    UINT link_message(LinkMessage message) { return RegisterWindowMessage(std::u16string(LinkMessageName(message)).c_str()); }
    // The entries the phone link called from the n-th call of its record on.
    std::vector<std::string> entries_since(size_t first)
    {
        // With first at or past the record's size, the result is empty.
        std::vector<std::string> entries;
        auto calls = manager_calls(*process);
        for (size_t i = first; i < calls.size(); ++i)
            entries.push_back(calls[i].substr(0, calls[i].find('(')));
        return entries;
    }
};

// Each case installs anew. A displayname wins over name, a lost link shows the no-phone text, and
// names in the code page, in UTF-8 with its mark, and with accents all come out as the same wide
// text.
TEST_F(SettingTest, ItShowsTheConnectedPhonesNameElseNoPhoneAndAlwaysTheVersion)
{
    struct Case {
        const char* what;
        std::function<void()> before_install;
        bool out_of_range;
        const char16_t* shown;
    };
    const Case cases[] = {
        { "the name the user gave", [] {
             english();
             write_settings("[mobile]\r\nname=Dana's Lumo\r\ndisplayname=Dana at work\r\nphone=Lumo\r\ncompany=Maker\r\n" + dana_imei() + "\r\n");
         },
            false, u"Dana at work" },
        { "the phone's own name", english, false, u"Dana's Lumo" },
        { "no phone connected", english, true, u"No phone connected" },
        // The settings file as the manager writes it: in the code page (Big5) while it holds the
        // name, else in UTF-8 behind the UTF-8 mark.
        { "a name of the code page", [] {
             english();
             write_settings("[mobile]\r\nname=\xA4\xFD\xA4\x70\xA9\xFA\xAA\xBA\xA4\xE2\xBE\xF7\r\n" + dana_imei() + "\r\n");
         },
            false, u"王小明的手機" },
        { "a simplified Chinese name", [] {
             english();
             write_settings("\xEF\xBB\xBF\r\n[mobile]\r\nname=\xE5\xBC\xA0\xE4\xBC\x9F\xE7\x9A\x84\xE6\x89\x8B\xE6\x9C\xBA\r\n" + dana_imei() + "\r\n");
         },
            false, u"张伟的手机" },
        { "a Latin name with an accent", [] {
             english();
             // The literal is split after "\xA9" because 'e' is a hex digit, and "\xA9e" would be
             // read as a single escape. Adjacent literals end the escape and are then joined.
             write_settings("\xEF\xBB\xBF\r\n[mobile]\r\nname=Ren\xC3\xA9"
                            "e\r\n"
                 + dana_imei() + "\r\n");
         },
            false, u"Renée" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.before_install);
        // The phone is taken out of range and the link is left to settle before the screen opens,
        // so the screen starts in the no-phone state.
        if (c.out_of_range) {
            phones().set_in_range(dana, false);
            settle();
        }
        CSettingDlg* settings = open_settings();
        ASSERT_NE(settings, nullptr);
        // PhoneText checks the text the screen holds, while shown checks that it was actually
        // drawn. The version string is expected in every case, connected or not.
        EXPECT_EQ(text_of(settings->PhoneText()), c.shown);
        EXPECT_TRUE(shown(c.shown));
        EXPECT_TRUE(shown(u"V01.09.01.10"));
    }
}

TEST_F(SettingTest, TheToggleOpensWithTheConnectionSettingAndOnlyForAPhoneEverConnected)
{
    struct Case {
        const char* what;
        bool phone_known;
        int connect; // "Phone" "bConnect" before the start
        bool enabled;
        int value;
        const char16_t* caption;
    };
    const Case cases[] = {
        { "a known phone to be connected", true, 1, true, 1, u"Connect on" },
        { "a known phone left alone", true, 0, true, 0, u"Connect off" },
        { "no phone ever connected", false, 0, false, 0, u"Connect off" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // bConnect is written before the install, so the link reads it at its start. An empty IMEI
        // in the settings file is the "no phone ever connected" case.
        begin([&] {
            english();
            set_setting(u"Phone", u"bConnect", c.connect);
            if (!c.phone_known)
                write_settings("[mobile]\r\nIMEI=\r\n");
        });
        ASSERT_NE(open_settings(), nullptr);
        EXPECT_EQ(enabled(u"disconnect"), c.enabled);
        EXPECT_EQ(value(u"disconnect"), c.value);
        EXPECT_EQ(caption(u"disconnect"), c.caption);
        // One button under both names.
        EXPECT_EQ(button(u"Connect"), button(u"disconnect"));
    }
}

TEST_F(SettingTest, ACallDisablesTheButtonsThatWouldDropItWhileItLasts)
{
    begin();
    // Dialing on the phone and then advancing 500 ms gives the link time to mark the call busy.
    // ASSERT inside the lambda returns only from the lambda, which is why each use is wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    auto call = [&] {
        ASSERT_EQ(phones().dial(dana, u"10086"), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_TRUE(app(*process).IsCallBusy());
    };
    auto hang_up = [&] {
        ASSERT_EQ(phones().hang_up(dana), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_FALSE(app(*process).IsCallBusy());
    };
    // The first list must follow the call, disabled while it lasts, and the second must stay
    // enabled throughout.
    const std::vector<const char16_t*> dropping = { u"PhoneManager", u"Pairlist", u"disconnect" };
    const std::vector<const char16_t*> others = { u"PhonebookSet", u"SMSSet", u"HFSet", u"closeap", u"exit" };
    CSettingDlg* settings = nullptr;
    // A call placed on the phone brings its call-out screen over the settings screen.
    auto expect_buttons = [&](bool dropping_enabled) {
        for (auto name : dropping) {
            CLayoutBtn* found = settings->FindScreenButton(name);
            ASSERT_NE(found, nullptr) << kivo::to_utf8(name);
            EXPECT_EQ(!found->m_bDisabled, dropping_enabled) << kivo::to_utf8(name);
        }
        for (auto name : others) {
            CLayoutBtn* found = settings->FindScreenButton(name);
            ASSERT_NE(found, nullptr) << kivo::to_utf8(name);
            EXPECT_FALSE(found->m_bDisabled) << kivo::to_utf8(name);
        }
    };
    // Opened during a call (the panel's "Setting" is off then: the request opens it).
    ASSERT_NO_FATAL_FAILURE(call());
    // Posted with wParam 1 because the panel's "Setting" button is off during a call.
    // run_until_idle lets the panel handle the request and open the screen.
    PostMessage(panel_window(), link_message(LinkMessage::ShowHideSetting), 1, 0);
    device->run_until_idle();
    settings = front_as<CSettingDlg>();
    ASSERT_NE(settings, nullptr);
    expect_buttons(false);
    ASSERT_NO_FATAL_FAILURE(hang_up());
    // Hanging up re-enables the buttons, and a second call disables them again on the same open
    // screen.
    expect_buttons(true);
    ASSERT_NO_FATAL_FAILURE(call());
    expect_buttons(false);
}

TEST_F(SettingTest, APhoneConnectingWhileItIsOpenShowsItsNameAndTheToggleOn)
{
    begin();
    phones().set_in_range(dana, false);
    settle();
    CSettingDlg* settings = open_settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(text_of(settings->PhoneText()), u"No phone connected");
    // Back in range, the panel connects it (as it does after a screen closed).
    phones().set_in_range(dana, true);
    // Posting WM_PHONE_CONNECT to the panel makes it connect the phone that is back in range. The
    // open screen must then pick up the name and the toggle without being reopened.
    PostMessage(panel_window(), WM_PHONE_CONNECT, 0, 0);
    settle();
    // ASSERT stops here because the checks that follow only make sense once the link is up.
    ASSERT_EQ(connected(), dana);
    EXPECT_EQ(text_of(settings->PhoneText()), u"Dana's Lumo");
    EXPECT_TRUE(shown(u"Dana's Lumo"));
    EXPECT_EQ(value(u"disconnect"), 1);
    EXPECT_EQ(caption(u"disconnect"), u"Connect on");
    // And the link lost again.
    phones().set_in_range(dana, false);
    settle();
    EXPECT_EQ(text_of(settings->PhoneText()), u"No phone connected");
    EXPECT_EQ(value(u"disconnect"), 0);
    EXPECT_EQ(caption(u"disconnect"), u"Connect off");
}

TEST_F(SettingTest, TheDisconnectButtonDropsThePhoneOrHasThePanelConnectIt)
{
    struct Case {
        const char* what;
        int connect; // "Phone" "bConnect" before the start
        bool refused;
        bool notice;
        bool screen_stays;
        bool linked; // afterwards
        int connect_after;
    };
    const Case cases[] = {
        // The phone dropped as the connection toggle drops it: the panel learns of it at once.
        { "a phone to be connected", 1, false, true, true, false, 0 },
        { "the disconnection refused", 1, true, false, true, true, 1 },
        // Nothing was to be connected: the screen closes and the panel connects.
        { "no phone to be connected", 0, false, false, false, true, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        begin([&] {
            english();
            set_setting(u"Phone", u"bConnect", c.connect);
        });
        // Precondition: the link is up at start exactly when bConnect was 1.
        ASSERT_EQ(connected().has_value(), c.connect == 1);
        // Makes the manager's disconnect fail with that code, for the "refused" case.
        if (c.refused)
            device->component<kivo::ZolRecord>().fail("ZOL_DisconnectMobile", 2015);
        ASSERT_NE(open_settings(), nullptr);
        tap_button(u"disconnect");
        // The connectinfo notice comes up only when a disconnect really happened. Before it is
        // dismissed, the panel already reports itself unconnected.
        EXPECT_EQ(asking(u"connectinfo.ini"), c.notice);
        if (c.notice) {
            EXPECT_FALSE(panel(*process).IsConnected());
            EXPECT_EQ(panel(*process).ReportedStatus(), 0);
            tap_button(u"OK");
        }
        settle();
        // Uses find_screen rather than front_as, because a dialog may still sit over the settings
        // screen.
        auto* settings = find_screen<CSettingDlg>();
        EXPECT_EQ(settings != nullptr, c.screen_stays);
        EXPECT_EQ(connected().has_value(), c.linked);
        EXPECT_EQ(panel(*process).IsConnected(), c.linked);
        EXPECT_EQ(app(*process).m_connectWanted, c.linked);
        // bConnect after the tap: 0 once the phone was dropped, and 1 when the drop was refused or
        // the panel connected.
        EXPECT_EQ(stored(u"Phone", u"bConnect"), c.connect_after);
        if (settings) {
            EXPECT_EQ(value(u"disconnect"), c.linked ? 1 : 0);
            EXPECT_EQ(text_of(settings->PhoneText()), c.linked ? u"Dana's Lumo" : u"No phone connected");
        }
    }
}

TEST_F(SettingTest, AConnectToggleConnectsThroughTheManagerAndDisconnects)
{
    // The skin file is written inside the before-install step so that the install keeps it, giving
    // a settings screen whose toggle is named "connect".
    begin([] {
        english();
        set_setting(u"Phone", u"bConnect", 0);
        keep_skin_file(u"setting.ini", connect_toggle_skin);
    });
    ASSERT_FALSE(connected());
    CSettingDlg* settings = open_settings();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(value(u"connect"), 0);

    // The manager refuses first: its error is shown, the toggle stays off and the setting asks
    // for the phone.
    device->component<kivo::ZolRecord>().fail("ZOL_ConnectMobile", 2011, 1);
    tap_button(u"connect");
    ASSERT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    EXPECT_EQ(value(u"connect"), 0);
    EXPECT_EQ(stored(u"Phone", u"bConnect"), 1);

    // Index of the first manager call made by the second tap; entries_since and the element check
    // below both count from it.
    size_t first = manager_calls(*process).size();
    tap_button(u"connect");
    // The connection takes the manager 1.5 s, then its report comes.
    settle();
    auto entries = entries_since(first);
    // Cuts the list to at most four, so only the opening order is compared. std::min keeps resize
    // from padding with empty strings when fewer than four calls came.
    entries.resize(std::min<size_t>(entries.size(), 4));
    EXPECT_EQ(entries,
        (std::vector<std::string> { "ZOL_HFAudioConnect", "ZOL_SetConnectStatusCallBack", "ZOL_ConnectMobile", "ZOL_SetIncomingframeCallBack" }));
    // The first call of the sequence carries the argument 1.
    EXPECT_EQ(manager_calls(*process)[first], "ZOL_HFAudioConnect(1)");
    EXPECT_EQ(value(u"connect"), 1);
    EXPECT_EQ(caption(u"connect"), u"Connect on");
    EXPECT_TRUE(app(*process).m_connectWanted);
    EXPECT_EQ(connected(), dana);
    EXPECT_EQ(text_of(settings->PhoneText()), u"Dana's Lumo");

    // A second tap on the now-on toggle disconnects. Afterwards the phone, the panel, the app's
    // wish to connect, the setting and the screen all read off.
    tap_button(u"connect");
    settle();
    EXPECT_FALSE(connected());
    EXPECT_FALSE(panel(*process).IsConnected());
    EXPECT_FALSE(app(*process).m_connectWanted);
    EXPECT_EQ(stored(u"Phone", u"bConnect"), 0);
    EXPECT_EQ(value(u"connect"), 0);
    EXPECT_EQ(caption(u"connect"), u"Connect off");
    EXPECT_EQ(text_of(settings->PhoneText()), u"No phone connected");
}

TEST_F(SettingTest, TheSearchAndThePairListEndTheScreenOnlyForANewPhone)
{
    // The three ways into a search from the settings screen, and how the device manager ends (or
    // is never reached).
    enum class Road { Search,
        PairListSearch,
        PairListExit };
    enum class End { Paired,
        ManagerLeft,
        None };
    struct Case {
        const char* what;
        Road road;
        End end;
        int connect; // "Phone" "bConnect" before the road
        bool screen_stays;
        int connects; // ZOL_ConnectMobile calls the road brings
        std::optional<kivo::PhoneAddress> linked;
    };
    const Case cases[] = {
        // The screen ends with the phone changed: the panel connects the new phone.
        { "the search, a phone paired", Road::Search, End::Paired, 0, false, 1, kestrel },
        { "the pair list's search, a phone paired", Road::PairListSearch, End::Paired, 0, false, 1, kestrel },
        // The search dropped the phone: the panel brings it back while the setting asks for it.
        { "the device manager left", Road::Search, End::ManagerLeft, 1, true, 1, dana },
        { "the device manager left, no phone wanted", Road::Search, End::ManagerLeft, 0, true, 0, std::nullopt },
        { "the pair list left", Road::PairListExit, End::None, 1, true, 1, dana },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        begin();
        set_setting(u"Phone", u"bConnect", c.connect);
        ASSERT_NE(open_settings(), nullptr);
        // Baseline taken after the screen opens, so only the connect calls brought by the road are
        // counted.
        size_t connects = calls_of("ZOL_ConnectMobile");
        if (c.road == Road::Search) {
            tap_button(u"PhoneManager");
        } else {
            tap_button(u"Pairlist");
            ASSERT_NE(front_as<CPairListDlg>(), nullptr);
            tap_button(c.road == Road::PairListExit ? u"exit" : u"Search");
        }
        // End::None is the pair list left by "exit", which never asks the search question.
        if (c.end != End::None) {
            ASSERT_TRUE(asking(u"Search.ini"));
            tap_button(u"OK");
            // Advancing 3000 ms lets the search run under its progress dialog until the device
            // manager is in front.
            device->advance(3000);
            ASSERT_NE(front_as<CPhoneManagerDlg>(), nullptr);
            if (c.end == End::Paired) {
                // Picks the second "data" row of the manager's list, pairs it with "OK", and
                // dismisses the info.ini notice that follows.
                tap_button(u"data", 2);
                tap_button(u"OK");
                device->advance(3000);
                ASSERT_TRUE(asking(u"info.ini"));
                tap_button(u"OK");
            } else {
                tap_button(u"exit");
            }
        }
        settle();
        EXPECT_EQ(front_as<CSettingDlg>() != nullptr, c.screen_stays);
        if (!c.screen_stays) {
            // When the screen ended, the panel itself is in front, not some other dialog.
            EXPECT_EQ(front(), panel_window());
        }
        EXPECT_EQ(calls_of("ZOL_ConnectMobile") - connects, static_cast<size_t>(c.connects));
        EXPECT_EQ(connected(), c.linked);
        // Pairing stores 1; every other road leaves the value that was set before it.
        EXPECT_EQ(stored(u"Phone", u"bConnect"), c.end == End::Paired ? 1 : c.connect);
    }
}

TEST_F(SettingTest, BluetoothSwitchedOffUnderTheSearchQuestionClosesTheScreenWithoutAConnection)
{
    begin();
    ASSERT_NE(open_settings(), nullptr);
    tap_button(u"PhoneManager");
    ASSERT_TRUE(asking(u"Search.ini"));
    // Counted while the search question is up, so any connect brought by the power change is
    // caught.
    size_t connects = calls_of("ZOL_ConnectMobile");
    // SendMessage is handled before it returns; settle then lets the screen close.
    SendMessage(panel_window(), link_message(LinkMessage::BTPower), 0, 0);
    settle();
    EXPECT_EQ(find_screen<CSettingDlg>(), nullptr);
    // A connection asked for now would fail on the radio switched off and show its error.
    EXPECT_EQ(calls_of("ZOL_ConnectMobile"), connects);
    EXPECT_EQ(front(), panel_window());
}

TEST_F(SettingTest, CloseapEndsTheScreenAndThePanelHidesOrEndsAsItsOkDoes)
{
    struct Case {
        const char16_t* mode;
        bool ends;
    };
    // "-type:2" and "-type:1" are the two start modes compared here. The first keeps the process
    // with its panel hidden, and the second ends the process.
    for (auto c : { Case { u"-type:2", false }, Case { u"-type:1", true } }) {
        SCOPED_TRACE(kivo::to_utf8(c.mode));
        // Starts by hand rather than through begin, because begin always starts "-type:2".
        start_over(english);
        process = start(c.mode);
        settle();
        ASSERT_NE(open_settings(), nullptr);
        tap_button(u"closeap");
        EXPECT_EQ(find_screen<CSettingDlg>(), nullptr);
        EXPECT_EQ(process->ended(), c.ends);
        if (!c.ends) {
            EXPECT_FALSE(IsWindowVisible(panel_window()));
            // Beyond hiding the panel, the app must drop its reference to the closed settings
            // screen.
            EXPECT_EQ(app(*process).GetWindowRef(WindowRef::SettingsScreen), nullptr);
        }
    }
}

TEST_F(SettingTest, ALanguageChangeRelabelsTheScreenAndItsOpenPage)
{
    // An empty set-up writes no language setting, so the first captions come in the language the
    // device starts with, not English.
    begin({});
    ASSERT_NE(open_settings(), nullptr);
    EXPECT_EQ(caption(u"disconnect"), u"連線 開");
    ASSERT_NE(open_page(u"SMSSet"), nullptr);
    EXPECT_TRUE(shown(u"簡訊設定"));
    // 0x0409 is the English LCID, the same value english() writes. It is sent to the panel, which
    // relabels the open page and the screen beneath it.
    SendMessage(panel_window(), link_message(LinkMessage::ChangeLang), 0x0409, 0);
    device->run_until_idle();
    EXPECT_TRUE(shown(u"Message options"));
    EXPECT_EQ(caption(u"SaveMemory"), u"Keep on the card");
    // Leaving the page shows the settings screen already relabelled, with no reopening needed.
    tap_button(u"exit");
    ASSERT_NE(front_as<CSettingDlg>(), nullptr);
    EXPECT_EQ(caption(u"disconnect"), u"Connect on");
    EXPECT_EQ(caption(u"PhoneManager"), u"Search");
    EXPECT_TRUE(shown(u"Phone link settings"));
}

// The option pages.

TEST_F(SettingTest, EachPageShowsItsSettingsAndWritesAFlipAtOnce)
{
    // reader_default is the value the option shows when nothing has been written for its key.
    struct Switch {
        const char16_t* key;
        int reader_default;
    };
    struct Page {
        const char16_t* button;
        // The section as the options' readers name it: "Phonebook" written is "PhoneBook" read.
        const char16_t* read_section;
        std::vector<Switch> switches;
    };
    const Page pages[] = {
        { u"PhonebookSet", u"PhoneBook", { { u"SaveMemory", 1 }, { u"LoadWhenLanuch", 0 } } },
        { u"SMSSet", u"SMS", { { u"SaveMemory", 1 }, { u"LoadWhenLanuch", 0 }, { u"ImcomingSMS", 1 } } },
        { u"HFSet", u"HF", { { u"OnWhenLanuch", 1 } } },
    };
    // Started once for all three pages. Each pass ends back on the panel, so the next pass opens
    // the settings screen again.
    begin();
    for (const auto& page : pages) {
        SCOPED_TRACE(kivo::to_utf8(page.button));
        ASSERT_NE(open_settings(), nullptr);
        ASSERT_NE(open_page(page.button), nullptr);
        // Nothing written yet: each option shows what its reader takes.
        for (const auto& s : page.switches)
            EXPECT_EQ(value(s.key), s.reader_default) << kivo::to_utf8(s.key);
        // A tap writes the opposite at once; a second writes the first value again, whatever the
        // setting held meanwhile.
        const Switch& first = page.switches.front();
        tap_button(first.key);
        // 1 - d flips between 0 and 1: a default of 1 gives 0, and a default of 0 gives 1.
        EXPECT_EQ(value(first.key), 1 - first.reader_default);
        EXPECT_EQ(stored(page.read_section, first.key), 1 - first.reader_default);
        // Stores 7, neither 0 nor 1. The second tap still writes the reader's default, because a
        // tap flips the value shown, not the value stored.
        set_setting(page.read_section, first.key, 7);
        tap_button(first.key);
        EXPECT_EQ(value(first.key), first.reader_default);
        EXPECT_EQ(stored(page.read_section, first.key), first.reader_default);
        tap_button(u"exit");
        ASSERT_NE(front_as<CSettingDlg>(), nullptr);
        // Stored settings show as they are.
        for (const auto& s : page.switches)
            set_setting(page.read_section, s.key, 1 - s.reader_default);
        ASSERT_NE(open_page(page.button), nullptr);
        for (const auto& s : page.switches)
            EXPECT_EQ(value(s.key), 1 - s.reader_default) << kivo::to_utf8(s.key);
        // The first exit leaves the page and the second leaves the settings screen, which brings
        // the panel to the front.
        tap_button(u"exit");
        tap_button(u"exit");
        ASSERT_EQ(front(), panel_window());
    }
}

TEST_F(SettingTest, ASwitchStartsFromItsSkinElseFromItsReadersDefault)
{
    // A messages page of switches with and without "initVal", one not a switch, one without a name.
    begin([] {
        english();
        keep_skin_file(u"SMSSet.ini",
            "[panel]\nrect=0,0,480,272\n[st_Title]\nrect=60,4,420,36\n[st_Mobile]\nrect=48,48,464,82\n"
            "[btn_layout]\nrect=0,0,480,272\ncount=7\nButton1=save\nButton2=incoming\nButton3=load\nButton4=own\n"
            "Button5=plain\nButton6=nameless\nButton7=back\n"
            "[save]\nname=SaveMemory\nKind=1\ninitVal=0\nrect=0,40,100,80\nValues=2\n"
            "[incoming]\nname=ImcomingSMS\nKind=1\nrect=0,80,100,120\nValues=2\n"
            "[load]\nname=LoadWhenLanuch\nKind=1\nrect=0,120,100,160\nValues=2\n"
            "[own]\nname=Own\nKind=1\nrect=0,160,100,200\nValues=2\n"
            "[plain]\nname=Plain\nValue=1\nrect=0,200,100,240\nValues=2\n"
            "[nameless]\nname=\nKind=1\nValue=1\nrect=200,40,300,80\nValues=2\n"
            "[back]\nname=exit\nrect=440,4,472,36\n");
        // Plain is stored as 0, yet it shows 1 below, because a button without Kind=1 keeps its
        // skin's value.
        set_setting(u"SMS", u"Plain", 0);
    });
    ASSERT_NE(open_settings(), nullptr);
    CSetInfoDlg* page = open_page(u"SMSSet");
    ASSERT_NE(page, nullptr);
    const std::pair<const char16_t*, int> shown_values[] = {
        { u"SaveMemory", 0 },  // the skin's start, though the reader takes 1
        { u"ImcomingSMS", 1 }, // no start in the skin: the reader's 1
        { u"LoadWhenLanuch", 0 },
        { u"Own", 0 },   // nobody reads it
        { u"Plain", 1 }, // no switch: the skin's value stays
    };
    for (auto [name, shown_value] : shown_values)
        EXPECT_EQ(value(name), shown_value) << kivo::to_utf8(name);
    // Only showing the page has happened so far, so each switch must still read -1 from the store.
    for (auto name : { u"SaveMemory", u"ImcomingSMS", u"LoadWhenLanuch", u"Own" })
        EXPECT_EQ(stored(u"SMS", name), -1) << "written by showing it: " << kivo::to_utf8(name);
    // The nameless switch keeps its skin's value and takes no tap.
    CLayoutBtn* nameless = page->FindScreenButton(u"");
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->m_nValue, 1);
    // (250, 60) is the centre of the nameless button's rect 200,40,300,80: (200+300)/2 = 250 and
    // (40+80)/2 = 60.
    tap_at({ 250, 60 });
    EXPECT_EQ(front_as<CSetInfoDlg>(), page);
    EXPECT_EQ(nameless->m_nValue, 1);
    EXPECT_EQ(stored(u"SMS", u""), -1);
}

TEST_F(SettingTest, APageEndsWithOkByExitOrACloseRequest)
{
    for (bool by_exit : { true, false }) {
        SCOPED_TRACE(by_exit ? "exit" : "WM_PHONE_CLOSE");
        begin();
        // Stays empty until DoModal returns, so the final check proves both that the page ended
        // and how it ended.
        std::optional<INT_PTR> ended;
        run_on_panel_thread([&] {
            CSetInfoDlg page;
            // The skin file and the section are given before DoModal, so the page builds from
            // HFSet.ini and reads its values under "HF".
            page.SetPage(u"HFSet.ini", u"HF");
            ended = page.DoModal();
        });
        ASSERT_NE(front_as<CSetInfoDlg>(), nullptr);
        if (by_exit)
            tap_button(u"exit");
        else
            SendMessage(front(), WM_PHONE_CLOSE, 0, 0);
        device->run_until_idle();
        EXPECT_EQ(ended, IDOK);
    }
}

TEST_F(SettingTest, APageFollowsTheConnectionThroughTheSettingsScreen)
{
    begin();
    ASSERT_NE(open_settings(), nullptr);
    // The page paints the name when it opens, not only when it changes.
    uint64_t from = draw_log().entries().size();
    CSetInfoDlg* page = open_page(u"PhonebookSet");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text_of(page->PhoneText()), u"Dana's Lumo");
    EXPECT_TRUE(shown(u"Dana's Lumo", from));
    // Reset before each change, so each check sees only the repaint caused by that change.
    from = draw_log().entries().size();
    phones().set_in_range(dana, false);
    settle();
    EXPECT_EQ(text_of(page->PhoneText()), u"No phone connected");
    EXPECT_TRUE(shown(u"No phone connected", from));
    from = draw_log().entries().size();
    phones().set_in_range(dana, true);
    // As with the settings screen, the panel is asked to connect. The page must follow through its
    // settings screen without being reopened.
    PostMessage(panel_window(), WM_PHONE_CONNECT, 0, 0);
    settle();
    EXPECT_EQ(text_of(page->PhoneText()), u"Dana's Lumo");
    EXPECT_TRUE(shown(u"Dana's Lumo", from));
}
