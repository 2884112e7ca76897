// The TV menu as the program runs it over the default multiplexes: its two pages of buttons over
// the picture, the choices that end it and the setup screens that keep it open, the values it copies
// back, the TV/radio switch with the radio background, and the ways it ends the program.

#include "tv/core/tests/TelvixTest.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gwes/TouchInput.h"
#include "tv/core/TvTables.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/MenuPictures.h"
#include "tv/screens/ScreenPictures.h"

#include <cstring>
#include <optional>

namespace telvix_test {
namespace {

// The channel lists of the first scans, by the service type kept (0 every service), so later
// runs start from them without scanning again.
std::map<int, std::string> g_channel_lists;

// Where the menu's buttons are tapped, left to right, and where their pictures are drawn.
constexpr POINT button_tap[CMenuDlg::BUTTON_COUNT] = { { 44, 234 }, { 109, 234 }, { 174, 234 }, { 239, 234 }, { 304, 234 },
    { 369, 234 }, { 441, 234 } };
constexpr POINT button_place[CMenuDlg::BUTTON_COUNT] = { { 12, 208 }, { 77, 208 }, { 142, 208 }, { 207, 208 }, { 272, 208 },
    { 337, 208 }, { 415, 208 } };
enum Button { channel_list_or_brightness,
    preview_or_location,
    audio_or_time_zone,
    tv_radio_or_program_info,
    language_or_scan,
    page,
    close_button };

class Menu : public TelvixTest {
public:
    // Starts in the mode and language with the channel list of the services of `list_type` (0 all,
    // 1 TV only), or without a list (-1: the program then has no service and declines the search).
    void start_with(int mode, int language, int list_type)
    {
        // A run before on the same device leaves nothing in the script.
        g_screens = {};
        g_screens.real = { TvScreen::Menu };
        DtvParm parm = DtvParm::defaults();
        parm.mode = mode;
        parm.language = language;
        write_parm(parm);
        // A list left by an earlier run on the device goes first.
        DeleteFile(cInformation::mpszInformationFileName);
        if (list_type < 0) {
            start(2000);
        } else if (auto cached = g_channel_lists.find(list_type); cached != g_channel_lists.end()) {
            write_file(cInformation::mpszInformationFileName, cached->second);
            start(2000);
        } else {
            g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
            g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
            g_screens.scan = [list_type](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog, list_type); };
            start_and_scan();
            g_screens.scan = nullptr;
            g_channel_lists[list_type] = read_whole(cInformation::mpszInformationFileName);
        }
        main = dialog();
        ASSERT_NE(main, nullptr);
        g_screens.opened.clear();
    }

    // Opens the menu by the main dialog's menu command.
    void open_menu()
    {
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        device->run_until([&] { return menu_open(); }, 2000);
        ASSERT_TRUE(menu_open());
        in_program([&] { menu = &CMenuDlg::ProcessMenu(); });
    }
    bool menu_open() const
    {
        HWND found = FindWindow(nullptr, CMenuDlg::WINDOW_TITLE);
        return found && IsWindowVisible(found);
    }
    // A tap on one of the menu's buttons; what it starts (tuning, a screen) has time to run.
    void tap(Button button)
    {
        device->component<kivo::TouchInput>().tap(button_tap[button].x, button_tap[button].y);
        for (int step = 0; step < 10; ++step)
            pass(100);
    }

    // The picture last drawn on the screen at a button's place.
    UINT shown_at(Button button) const
    {
        auto entries = device->component<kivo::Gdi>().draw_log().entries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->bitmap_id && entry->painted && entry->rect.left == button_place[button].x && entry->rect.top == button_place[button].y)
                return entry->bitmap_id;
        }
        return 0;
    }
    std::vector<UINT> page_shown() const
    {
        std::vector<UINT> shown;
        for (int button = 0; button < CMenuDlg::BUTTON_COUNT; ++button)
            shown.push_back(shown_at(static_cast<Button>(button)));
        return shown;
    }
    // The texts shown (with pixels on the screen) since the draw log was last cleared.
    std::vector<std::u16string> texts_shown_at(LONG left, LONG top) const
    {
        std::vector<std::u16string> found;
        for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
            if (!entry.text.empty() && entry.painted && entry.rect.left == left && entry.rect.top == top)
                found.push_back(entry.text);
        }
        return found;
    }
    void clear_draw_log() { device->component<kivo::Gdi>().draw_log().clear(); }
    uint16_t pixel(int x, int y) { return device->component<kivo::FrameBuffer>().pixel(x, y); }

    std::string read_whole(const WCHAR* path)
    {
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        bytes.resize(got);
        return bytes;
    }
    // The channel-list file's last lines: the current, remembered TV and remembered radio services
    // as "TSID, service id", then the mode.
    std::vector<std::u16string> list_file_tail()
    {
        std::string bytes = read_whole(cInformation::mpszInformationFileName);
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        std::vector<std::u16string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size())
            lines.push_back(text.substr(start));
        if (lines.size() < 4)
            return {};
        return { lines.end() - 4, lines.end() };
    }
    static std::u16string pair_of(const cService* service)
    {
        if (!service)
            return u"0, 0";
        std::string text = std::to_string(service->m_pTransportStream->m_wTsid) + ", " + std::to_string(service->m_wServiceId);
        return { text.begin(), text.end() };
    }

    cService* current()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService;
    }
    std::pair<cService*, cService*> remembered()
    {
        cInformation::Lock lock(main->m_Info);
        return { main->m_Info.m_pRememberedTvService, main->m_Info.m_pRememberedRadioService };
    }
    int state()
    {
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
    // How old the player's last audio sample is now.
    DWORD audio_age()
    {
        DWORD audio = 0;
        in_program([&] { main->m_Player.GetLastAudioReceiveTickCount(&audio); });
        return GetTickCount() - audio;
    }
    // Taps the TV/radio switch and lets its handler run to its end, which it marks by setting the
    // playback state; the clock stands at that moment.
    void switch_mode()
    {
        auto switches = [&] {
            size_t count = 0;
            for (auto& line : kivo::test::debug_lines(*device))
                count += line.find("MenuTvRadio") != std::string::npos ? 1 : 0;
            return count;
        };
        const size_t before = switches();
        device->component<kivo::TouchInput>().tap(button_tap[tv_radio_or_program_info].x, button_tap[tv_radio_or_program_info].y);
        device->run_until([&] { return switches() > before; }, 5000);
        ASSERT_EQ(switches(), before + 1);
    }

    CTelvixDlg* main = nullptr;
    CMenuDlg* menu = nullptr;
};

const std::vector<UINT> page_1_tv = { IDB_MENU_CHANNEL_LIST_UP, IDB_MENU_PREVIEW_UP, IDB_MENU_AUDIO_UP, IDB_MENU_TV_UP,
    IDB_MENU_LANGUAGE_UP, IDB_MENU_NEXT_PAGE_UP, IDB_CLOSE_UP };
const std::vector<UINT> page_2 = { IDB_MENU_BRIGHTNESS_UP, IDB_MENU_LOCATION_UP, IDB_MENU_TIME_ZONE_UP, IDB_MENU_PROGRAM_INFO_UP,
    IDB_MENU_SCAN_UP, IDB_MENU_PREVIOUS_PAGE_UP, IDB_CLOSE_UP };

TEST_F(Menu, PageOneShowsOverThePlayingPictureAndThePageButtonReloadsSixButtons)
{
    start_with(CTelvixDlg::SERVICE_TV, 1, 0);
    ASSERT_EQ(state(), 4);
    clear_draw_log();
    open_menu();
    EXPECT_EQ(page_shown(), page_1_tv);
    // Between and above the buttons the picture goes on showing.
    EXPECT_EQ(pixel(240, 100), kivo::Gdi::video_key_565);
    EXPECT_EQ(pixel(10, 230), kivo::Gdi::video_key_565);
    EXPECT_EQ(pixel(406, 230), kivo::Gdi::video_key_565);
    EXPECT_EQ(state(), 4);
    EXPECT_LT(audio_age(), 1000u) << "the service plays on under the menu";

    tap(page);
    EXPECT_EQ(page_shown(), page_2);
    EXPECT_EQ(menu->m_bPage2, 1);
    tap(page);
    EXPECT_EQ(page_shown(), page_1_tv);

    // Closed on page 2, it opens on page 1 again.
    tap(page);
    tap(close_button);
    EXPECT_FALSE(menu_open());
    clear_draw_log();
    open_menu();
    EXPECT_EQ(menu->m_bPage2, 0);
    EXPECT_EQ(page_shown(), page_1_tv);
    tap(close_button);
    close();
}

TEST_F(Menu, TheChoicesThatLeadElsewhereEndItAndTheSetupScreensKeepItOpen)
{
    start_with(CTelvixDlg::SERVICE_TV, 1, 0);
    struct Case {
        bool page2;
        Button button;
        int selection;
        // The screen the menu or, once the menu ended, the main dialog opens.
        std::optional<TvScreen> opened;
        bool ends;
    };
    const Case cases[] = {
        { false, channel_list_or_brightness, CMenuDlg::MENU_CHANNEL_LIST, TvScreen::ProgramList, true },
        { false, preview_or_location, CMenuDlg::MENU_PREVIEW, TvScreen::Preview, true },
        { false, audio_or_time_zone, CMenuDlg::MENU_AUDIO, TvScreen::Audio, false },
        { false, language_or_scan, CMenuDlg::MENU_LANGUAGE, TvScreen::Language, false },
        { true, channel_list_or_brightness, CMenuDlg::MENU_BRIGHTNESS, TvScreen::Brightness, false },
        { true, preview_or_location, CMenuDlg::MENU_LOCATION, TvScreen::Location, false },
        { true, audio_or_time_zone, CMenuDlg::MENU_TIME_ZONE, TvScreen::TimeZone, false },
        { true, tv_radio_or_program_info, CMenuDlg::MENU_PROGRAM_INFO, TvScreen::ProgramInfo, false },
        { true, language_or_scan, CMenuDlg::MENU_SCAN, TvScreen::SearchArea, true },
        { false, close_button, CMenuDlg::MENU_EXIT, std::nullopt, true },
        { true, close_button, CMenuDlg::MENU_EXIT, std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << (c.page2 ? 2 : 1) << " button " << c.button);
        open_menu();
        if (c.page2)
            tap(page);
        g_screens.opened.clear();
        tap(c.button);
        device->run_until([] { return !g_screens.opened.empty(); }, 3000);
        EXPECT_EQ(menu_open(), !c.ends);
        EXPECT_EQ(menu->m_nSelection, c.selection);
        if (c.opened) {
            ASSERT_FALSE(g_screens.opened.empty());
            EXPECT_EQ(g_screens.opened.front().screen, *c.opened);
        } else {
            EXPECT_TRUE(g_screens.opened.empty());
        }
        if (!c.ends) {
            tap(close_button);
            ASSERT_FALSE(menu_open());
        }
        // The main dialog's follow-up (tuning again after the scan's area) settles.
        pass(2000);
        ASSERT_TRUE(running());
    }
    close();
}

TEST_F(Menu, TheSetupScreensStartFromTheSettingsAndTheirValuesAreCopiedBack)
{
    start_with(CTelvixDlg::SERVICE_TV, 0, -1);
    struct Case {
        const char* name;
        bool page2;
        Button button;
        TvScreen screen;
        int DtvParm::*field;
        int DtvParm::*second; // the antenna beside the audio mode
        int answered;
    };
    const Case cases[] = {
        { "brightness", true, channel_list_or_brightness, TvScreen::Brightness, &DtvParm::brightness, nullptr, 5 },
        { "area", true, preview_or_location, TvScreen::Location, &DtvParm::area, nullptr, 16 },
        { "time zone", true, audio_or_time_zone, TvScreen::TimeZone, &DtvParm::timeZone, nullptr, 4 },
        { "audio and antenna", false, audio_or_time_zone, TvScreen::Audio, &DtvParm::audioChannelMode, &DtvParm::antenna, 2 },
    };
    open_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = main->m_DtvParm.*c.field;
        ASSERT_NE(before, c.answered);
        g_screens.answers[c.screen] = { { IDCANCEL, 0, nullptr, c.answered, 1 } };
        g_screens.opened.clear();
        if (menu->m_bPage2 != (c.page2 ? 1 : 0))
            tap(page);
        tap(c.button);
        ASSERT_EQ(g_screens.opened.size(), 1u);
        EXPECT_EQ(g_screens.opened[0].screen, c.screen);
        EXPECT_EQ(g_screens.opened[0].value, before) << "the screen starts from the setting";
        EXPECT_EQ(main->m_DtvParm.*c.field, c.answered);
        if (c.second) {
            EXPECT_EQ(g_screens.opened[0].antenna, 0);
            EXPECT_EQ(main->m_DtvParm.*c.second, 1);
        }
        EXPECT_TRUE(menu_open());
    }
    EXPECT_EQ(main->m_Info.m_nLocalOffset, TimeZoneTable[4].offsetMinutes) << "the time zone's offset reaches the engine";

    // An index outside the table is not taken.
    g_screens.answers[TvScreen::TimeZone] = { { IDCANCEL, 0, nullptr, static_cast<int>(TimeZoneTable.size()), 0 } };
    tap(page);
    tap(audio_or_time_zone);
    EXPECT_EQ(main->m_DtvParm.timeZone, 4);
    EXPECT_EQ(main->m_Info.m_nLocalOffset, TimeZoneTable[4].offsetMinutes);

    // The language screen switches the program's language; the menu keeps it in the settings.
    g_screens.during = [](CTelvixDlg&, const ScreenRequest& request) {
        if (request.screen == TvScreen::Language)
            g_nDtvLanguage() = 1;
    };
    tap(page);
    tap(language_or_scan);
    EXPECT_EQ(main->m_DtvParm.language, 1);
    tap(close_button);
    close();
    EXPECT_EQ(read_parm().language, 1) << "saved when the program ends";
}

TEST_F(Menu, MsgExitFromAnySetupScreenEndsTheMenuAndTheProgramAfterTheValueIsCopied)
{
    struct Case {
        const char* name;
        bool page2;
        Button button;
        TvScreen screen;
        int DtvParm::*field;
        int answered;
    };
    const Case cases[] = {
        { "brightness", true, channel_list_or_brightness, TvScreen::Brightness, &DtvParm::brightness, 1 },
        { "area", true, preview_or_location, TvScreen::Location, &DtvParm::area, 3 },
        { "time zone", true, audio_or_time_zone, TvScreen::TimeZone, &DtvParm::timeZone, 20 },
        { "programme information", true, tv_radio_or_program_info, TvScreen::ProgramInfo, nullptr, 0 },
        { "audio", false, audio_or_time_zone, TvScreen::Audio, &DtvParm::audioChannelMode, 1 },
        { "language", false, language_or_scan, TvScreen::Language, &DtvParm::language, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program starts again on the same device.
        start_with(CTelvixDlg::SERVICE_TV, 0, -1);
        open_menu();
        g_screens.answers[c.screen] = { { MSG_EXIT, 0, nullptr, c.answered, 0 } };
        g_screens.during = [](CTelvixDlg&, const ScreenRequest& request) {
            if (request.screen == TvScreen::Language)
                g_nDtvLanguage() = 1;
        };
        if (c.page2)
            tap(page);
        tap(c.button);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        if (c.field) {
            EXPECT_EQ(read_parm().*c.field, c.answered) << "copied before the menu ended";
        }
    }
}

TEST_F(Menu, TheHomeScreensCloseCodesEndItWithMsgExitAndWmCloseWithItsWParam)
{
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool program_ends;
    };
    const Case cases[] = {
        { WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0, true },
        { WM_KIVO_NOTIFY, APP_CLOSE, 0, true },
        { WM_KIVO_NOTIFY, APP_CLOSE, 1, true },
        { WM_CLOSE, MSG_EXIT, 0, true },
        // Another result is the menu's ordinary end: the program plays on.
        { WM_CLOSE, IDOK, 0, false },
        { WM_KIVO_NOTIFY, 6, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.wparam << " " << c.lparam);
        start_with(CTelvixDlg::SERVICE_TV, 0, -1);
        open_menu();
        // Only the menu is told: the main dialog leaves the close codes to an open screen.
        PostMessage(FindWindow(nullptr, CMenuDlg::WINDOW_TITLE), c.message, c.wparam, c.lparam);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_EQ(running(), !c.program_ends);
        if (running()) {
            EXPECT_EQ(menu_open(), c.message == WM_KIVO_NOTIFY) << "a code of no concern leaves it open";
            if (menu_open())
                tap(close_button);
            close();
        }
    }
}

TEST_F(Menu, TheTvRadioSwitchPlaysTheRememberedOrFirstServiceOfTheNewModeOrPauses)
{
    enum Target { remembered_radio,
        first_radio,
        none };
    struct Case {
        const char* name;
        int list_type;
        bool remember_second_radio;
        bool none_counted; // the main dialog's count of radio services is 0
        int language;
        Target target;
        // What the menu writes over the radio background (cut to 105 pixels).
        std::u16string caption;
    };
    const Case cases[] = {
        { "a remembered radio service", 0, true, false, 1, remembered_radio, u"2803 Radio Caf..." },
        { "a remembered one with no radio service counted", 0, true, true, 0, none, u"無頻道" },
        { "no radio service", CTelvixDlg::SERVICE_TV, false, false, 1, none, u"No program" },
        { "no remembered radio service", 0, false, false, 0, first_radio, u"2603 港都廣播..." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(CTelvixDlg::SERVICE_TV, c.language, c.list_type);
        ASSERT_EQ(state(), 4);
        cService* before = current();
        ASSERT_TRUE(before && before->m_byType == CTelvixDlg::SERVICE_TV);
        cService* second_radio = main->GetNthServiceOfType(1, CTelvixDlg::SERVICE_RADIO);
        {
            cInformation::Lock lock(main->m_Info);
            main->m_Info.m_pRememberedRadioService = c.remember_second_radio ? second_radio : nullptr;
        }
        if (c.none_counted)
            main->m_nRadioCount = 0;
        cService* target = c.target == remembered_radio ? second_radio
            : c.target == first_radio                   ? main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_RADIO)
                                                        : nullptr;
        // The new service sends no sound, so the first check of the signal finds it weak.
        if (target) {
            cInformation::Lock lock(main->m_Info);
            kit.withhold(target->m_pTransportStream->m_dwChannel, target->AudioPID());
        }
        open_menu();
        clear_draw_log();

        switch_mode();
        const DWORD switched = GetTickCount();
        EXPECT_TRUE(menu_open());
        EXPECT_EQ(menu->m_nSelection, CMenuDlg::MENU_TV_RADIO);
        EXPECT_EQ(main->m_DtvParm.mode, CTelvixDlg::SERVICE_RADIO);
        EXPECT_EQ(main->m_Info.m_dwMode, DWORD(CTelvixDlg::SERVICE_RADIO));
        EXPECT_EQ(main->m_ModeLabel.m_nMode, CTelvixDlg::SERVICE_RADIO);
        EXPECT_EQ(shown_at(tv_radio_or_program_info), IDB_MENU_RADIO_UP);
        EXPECT_EQ(remembered().first, before) << "the TV service left is remembered";
        EXPECT_EQ(remembered().second, c.remember_second_radio ? second_radio : nullptr);
        EXPECT_EQ(list_file_tail(),
            (std::vector<std::u16string> { pair_of(target ? target : before), pair_of(before),
                pair_of(c.remember_second_radio ? second_radio : nullptr), u"2" }));

        // The radio background with the service's caption, or the word that there is none.
        EXPECT_NE(pixel(240, 100), kivo::Gdi::video_key_565);
        EXPECT_TRUE(device->component<kivo::Gdi>().draw_log().last_bitmap(IDB_RADIO_BACKGROUND)) << "the radio background";
        EXPECT_EQ(texts_shown_at(205, 99), std::vector<std::u16string> { c.caption });

        if (target) {
            EXPECT_EQ(current(), target);
            EXPECT_EQ(state(), 4);
            // The signal monitor runs again at its normal period.
            device->advance(switched + 2900 - GetTickCount());
            EXPECT_EQ(main->m_bWeak, 0);
            pass(200);
            EXPECT_EQ(main->m_bWeak, 1);
        } else {
            EXPECT_EQ(current(), before);
            EXPECT_EQ(state(), 1);
            pass(2000);
            EXPECT_GT(audio_age(), 1000u) << "paused";
        }
        tap(close_button);
        EXPECT_FALSE(menu_open());
        close();
    }
}

TEST_F(Menu, SwitchingBackToTvPlaysTheTvServiceLeftAndRemembersTheRadioOne)
{
    start_with(CTelvixDlg::SERVICE_TV, 1, 0);
    cService* tv = current();
    cService* radio = main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_RADIO);
    open_menu();
    tap(tv_radio_or_program_info);
    ASSERT_EQ(current(), radio);
    {
        cInformation::Lock lock(main->m_Info);
        kit.withhold(tv->m_pTransportStream->m_dwChannel, tv->VideoPID());
    }
    clear_draw_log();
    switch_mode();
    const DWORD switched = GetTickCount();
    EXPECT_EQ(main->m_DtvParm.mode, CTelvixDlg::SERVICE_TV);
    EXPECT_EQ(main->m_Info.m_dwMode, DWORD(CTelvixDlg::SERVICE_TV));
    EXPECT_EQ(main->m_ModeLabel.m_nMode, CTelvixDlg::SERVICE_TV);
    EXPECT_EQ(shown_at(tv_radio_or_program_info), IDB_MENU_TV_UP);
    EXPECT_EQ(current(), tv);
    EXPECT_EQ(remembered().second, radio);
    EXPECT_EQ(list_file_tail(), (std::vector<std::u16string> { pair_of(tv), pair_of(tv), pair_of(radio), u"1" }));
    EXPECT_EQ(state(), 4);
    // The picture shows again around the buttons.
    EXPECT_EQ(pixel(240, 100), kivo::Gdi::video_key_565);
    EXPECT_TRUE(texts_shown_at(205, 99).empty());
    device->advance(switched + 2900 - GetTickCount());
    EXPECT_EQ(main->m_bWeak, 0);
    pass(200);
    EXPECT_EQ(main->m_bWeak, 1) << "the pictures are judged again at the normal period";

    tap(close_button);
    EXPECT_EQ(main->m_Stepper.Mode(), CTelvixDlg::SERVICE_TV);
    close();
}

TEST_F(Menu, TheTvRadioSwitchWithoutServicesChangesNothing)
{
    start_with(CTelvixDlg::SERVICE_TV, 0, -1);
    const int state_before = state();
    open_menu();
    clear_draw_log();
    tap(tv_radio_or_program_info);
    EXPECT_TRUE(menu_open());
    EXPECT_EQ(menu->m_nSelection, CMenuDlg::MENU_NOTHING);
    EXPECT_EQ(main->m_DtvParm.mode, CTelvixDlg::SERVICE_TV);
    EXPECT_EQ(main->m_Info.m_dwMode, DWORD(CTelvixDlg::SERVICE_TV));
    EXPECT_EQ(main->m_ModeLabel.m_nMode, CTelvixDlg::SERVICE_TV);
    EXPECT_EQ(state(), state_before);
    EXPECT_EQ(read_file(cInformation::mpszInformationFileName), "(missing)") << "no list written";
    EXPECT_NE(shown_at(tv_radio_or_program_info), IDB_MENU_RADIO_UP);
    tap(close_button);
    close();
}

} // namespace
} // namespace telvix_test
