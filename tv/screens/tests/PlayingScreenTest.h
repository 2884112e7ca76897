#pragma once

// The program playing from one multiplex of the broadcast test kit on channel 24, with the menu and
// the screens a test names run as built: TV services with one, three and five sound tracks, one
// with a name longer than any field, and a radio service. The screens are opened with the menu's
// buttons and tapped through the touch screen; what they show is read from the draw log.

#include "tv/core/tests/TelvixTest.h"

#include "dvbt/cTransportStream.h"
#include "dvbt/tests/DefaultMultiplexScan.h"
#include "platform/gwes/TouchInput.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/CSearchAreaDlg.h"

#include <string>

namespace telvix_test {

inline constexpr uint32_t SOUNDS_CHANNEL = 24;
inline constexpr WORD SINGLE_SOUND = 101;
inline constexpr WORD THREE_SOUNDS = 102;
inline constexpr WORD FIVE_SOUNDS = 103;
inline constexpr WORD LONG_NAME = 104;
inline constexpr const char* LONG_NAME_TEXT = "The Long Named Television Service Of The Northern Coast And Its Many Islands";
// The audio PIDs of the three-track service, in the order of its PMT.
inline constexpr USHORT THREE_SOUND_PIDS[] = { 0x112, 0x113, 0x114 };

// The screens' answers as the runner hands them back, in order.
struct RecordedAnswer {
    TvScreen screen;
    ScreenAnswer answer;
};
inline std::vector<RecordedAnswer> g_answers;

class RecordingRunner : public ScriptedScreens {
public:
    ScreenAnswer Run(CTelvixDlg& dialog, const ScreenRequest& request) override
    {
        ScreenAnswer answer = ScriptedScreens::Run(dialog, request);
        g_answers.push_back({ request.screen, answer });
        return answer;
    }
};

inline std::string sounds_multiplex()
{
    auto service = [](int id, const char* type, int pmt, const std::string& name, const std::string& video,
                       const std::vector<std::string>& sounds) {
        std::string streams;
        int pid = pmt + 1;
        if (!video.empty())
            streams += R"({"type": "video", "pid": )" + std::to_string(pid++) + R"(, "component_tag": 1, "file": ")" + video + R"("})";
        int tag = 2;
        for (auto& sound : sounds) {
            streams += std::string(streams.empty() ? "" : ", ") + R"({"type": "audio", "pid": )" + std::to_string(pid++) + R"(, "component_tag": )" + std::to_string(tag++) + R"(, "language": "chi", "file": ")" + sound + R"("})";
        }
        return R"({"service_id": )" + std::to_string(id) + R"(, "type": ")" + type + R"(", "pmt_pid": )" + std::to_string(pmt) + R"(, "name": ")" + name + R"(", "provider": "Kivo", "streams": [)" + streams + R"(], "rota": []})";
    };
    std::string services = service(SINGLE_SOUND, "tv", 0x110 - 0x10, "Single Sound", "ocean-tv.m2v", { "ocean-tv.mp2" }) + ", " + service(THREE_SOUNDS, "tv", 0x110, "Three Sounds", "mountain-news.m2v", { "mountain-news.mp2", "city-sports.mp2", "kids-garden.mp2" }) + ", " + service(FIVE_SOUNDS, "tv", 0x120, "Five Sounds", "city-sports.m2v", { "family-drama.mp2", "music-wave.mp2", "finance-daily.mp2", "kids-garden.mp2", "ocean-tv.mp2" }) + ", " + service(LONG_NAME, "tv", 0x130, LONG_NAME_TEXT, "kids-garden.m2v", { "kids-garden.mp2" }) + ", " + service(105, "radio", 0x140, "Sound Radio", "", { "radio-cafe.mp2" });
    return R"({"bits_per_second": 8000000, "transport_stream_id": 24, "original_network_id": 8350, "network_id": 12289,
        "network_name": "Kivo Test", "frequency_khz": )"
        + std::to_string(kivo::test::RadioTestKit::frequency_of(SOUNDS_CHANNEL)) + R"(, "bandwidth_khz": 6000, "country": "TWN", "local_time_offset_minutes": 480, "services": [)" + services + "]}";
}

// The channel list of the first scan, so later runs start from it.
inline std::string g_sounds_list;

class PlayingScreen : public TelvixTest {
public:
    // Where the menu's buttons are tapped.
    static constexpr POINT AUDIO_BUTTON { 174, 234 };
    static constexpr POINT PAGE_BUTTON { 369, 234 };
    static constexpr POINT PROGRAM_INFO_BUTTON { 239, 234 };
    static constexpr POINT SCREEN_OK { 446, 238 };

    PlayingScreen()
    {
        g_answers.clear();
        kivo::register_program(*device, telvix_image_path, [](std::u16string_view command_line) {
            InstallScreenRunner(std::make_unique<RecordingRunner>());
            return TelvixMain(command_line);
        });
        for (uint32_t channel : kivo::default_multiplex_channels)
            EXPECT_FALSE(radio.set_multiplex(kivo::test::RadioTestKit::frequency_of(channel), ""));
        std::string description = sounds_multiplex();
        kit.put(SOUNDS_CHANNEL, "sounds-24.json", std::vector<uint8_t>(description.begin(), description.end()));
    }

    // Starts in the language with the channel list of the multiplex (scanned the first time), the
    // menu and the given screens run as built; the first TV service plays.
    void start_playing(int language, std::set<TvScreen> real)
    {
        g_screens = {};
        DtvParm parm = DtvParm::defaults();
        parm.language = language;
        write_parm(parm);
        DeleteFile(cInformation::mpszInformationFileName);
        if (!g_sounds_list.empty()) {
            write_file(cInformation::mpszInformationFileName, g_sounds_list);
            start(2000);
        } else {
            g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
            g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
            g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog); };
            start_and_scan();
            g_screens.scan = nullptr;
            g_sounds_list = read_file(cInformation::mpszInformationFileName);
        }
        main = dialog();
        ASSERT_NE(main, nullptr);
        real.insert(TvScreen::Menu);
        g_screens.real = real;
        g_screens.opened.clear();
        g_answers.clear();
    }

    cService* service_of(WORD id)
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices) {
            if (service->m_wServiceId == id)
                return service;
        }
        return nullptr;
    }
    // Tunes the service as the channel list does and lets it start.
    void play(WORD id)
    {
        cService* service = service_of(id);
        ASSERT_NE(service, nullptr);
        in_program([&] { main->m_Info.ChannelSelect(service); });
        pass(1500);
    }

    void tap(POINT point)
    {
        device->component<kivo::TouchInput>().tap(point.x, point.y);
        for (int step = 0; step < 5; ++step)
            pass(100);
    }
    // The press alone, then its release: what shows between the two.
    void press(POINT point)
    {
        device->component<kivo::TouchInput>().press(point.x, point.y);
        device->run_until_idle();
    }
    void release(POINT point)
    {
        device->component<kivo::TouchInput>().release(point.x, point.y);
        device->run_until_idle();
    }

    bool is_open(TvScreen screen) const
    {
        size_t opened = 0, answered = 0;
        for (auto& request : g_screens.opened)
            opened += request.screen == screen ? 1 : 0;
        for (auto& answer : g_answers)
            answered += answer.screen == screen ? 1 : 0;
        return opened > answered;
    }
    // Opens the menu and, from it, the screen on page 1 or page 2.
    void open_from_menu(TvScreen screen)
    {
        // The menu command, as the main dialog's button gives it (the controls may be hidden).
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        pass(500);
        ASSERT_TRUE(is_open(TvScreen::Menu));
        if (screen == TvScreen::ProgramInfo) {
            tap(PAGE_BUTTON);
            tap(PROGRAM_INFO_BUTTON);
        } else {
            tap(AUDIO_BUTTON);
        }
        ASSERT_TRUE(is_open(screen));
    }
    void close_menu()
    {
        if (!is_open(TvScreen::Menu))
            return;
        tap({ 441, 234 });
        ASSERT_FALSE(is_open(TvScreen::Menu));
    }
    // Closes the menu and then the program, which leaves the home screen's close to an open menu.
    void finish()
    {
        close_menu();
        close();
    }
    // The screen's answer, once it closed.
    std::optional<ScreenAnswer> answer_of(TvScreen screen) const
    {
        for (auto& answer : g_answers) {
            if (answer.screen == screen)
                return answer.answer;
        }
        return std::nullopt;
    }

    kivo::DrawLog& log() { return device->component<kivo::Gdi>().draw_log(); }
    // The last text written with its rectangle's corner at the point, or none.
    std::optional<kivo::DrawLog::Entry> text_at(LONG left, LONG top)
    {
        std::optional<kivo::DrawLog::Entry> found;
        for (auto& entry : log().entries()) {
            if (!entry.text.empty() && entry.painted && entry.rect.left == left && entry.rect.top == top)
                found = entry;
        }
        return found;
    }
    std::u16string shown_at(LONG left, LONG top)
    {
        auto entry = text_at(left, top);
        return entry ? entry->text : u"";
    }

    CTelvixDlg* main = nullptr;
};

} // namespace telvix_test
