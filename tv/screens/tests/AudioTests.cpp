// The audio and antenna screen over the real program, engine and board: the sound track remapping
// the demultiplexer's audio, the channel mode reaching the audio decoder, the antenna the board's
// switch and the settings record, the settings file written on every close; and the close codes of
// the home screen ending both this screen and the programme information with the whole program.

#include "tv/screens/tests/PlayingScreenTest.h"

#include "platform/chipfilters/ZezMp2AudioDecoder.h"
#include "platform/drivers/Board.h"
#include "platform/gdi/tests/ScreenshotPixels.h"
#include "tv/screens/AudioResources.h"
#include "tv/screens/CAudioDlg.h"

namespace telvix_test {
namespace {

class Audio : public PlayingScreen {
public:
    // Where a row is pressed: its left arrow, its middle and its right arrow.
    static POINT left_arrow(int row) { return { 170, 79 + 50 * row }; }
    static POINT middle(int row) { return { 258, 79 + 50 * row }; }
    static POINT right_arrow(int row) { return { 350, 79 + 50 * row }; }
    static LONG row_top(int row) { return 62 + 50 * row; }

    // The value last written in a row, centred in its box between the arrows.
    std::u16string value_of(int row)
    {
        std::u16string shown;
        for (auto& entry : log().entries()) {
            if (entry.call == "DrawText" && entry.painted && entry.rect.top == row_top(row) + 4 && entry.rect.left >= 144 + CAudioDlg::ARROW_ZONE && entry.rect.right <= 373 - CAudioDlg::ARROW_ZONE + 1)
                shown = entry.text;
        }
        return shown;
    }
    // The row whose selected picture was drawn last.
    int selected_row()
    {
        auto last = log().last_bitmap(IDB_AUDIO_ROW_SELECTED);
        return last ? static_cast<int>((last->rect.top - 62) / 50) : -1;
    }

    // The PID the demultiplexer's audio output carries now.
    ULONG audio_pid()
    {
        ULONG pid = 0;
        in_program([&] {
            IPin* pin = nullptr;
            ASSERT_EQ(main->m_Player.m_pDemux->FindPin(u"Audio", &pin), S_OK);
            IMPEG2PIDMap* map = nullptr;
            ASSERT_EQ(pin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map)), S_OK);
            IEnumPIDMap* maps = nullptr;
            ASSERT_EQ(map->EnumPIDMap(&maps), S_OK);
            PID_MAP entry {};
            ULONG got = 0;
            if (maps->Next(1, &entry, &got) == S_OK && got == 1)
                pid = entry.ulPID;
            maps->Release();
            map->Release();
            pin->Release();
        });
        return pid;
    }
    // The channel settings the audio decoder was given, in order.
    std::vector<uint64_t> decoder_channel_settings()
    {
        auto* decoder = dynamic_cast<kivo::ZezMp2AudioDecoder*>(kivo::Filter::from(main->m_Player.m_pAudioDecoder));
        EXPECT_NE(decoder, nullptr);
        std::vector<uint64_t> values;
        if (!decoder)
            return values;
        for (auto& call : decoder->control().calls_of(kivo::ZezMp2AudioDecoder::Operation::SetAudioSetting)) {
            EXPECT_EQ(call.first, kivo::ZezMp2AudioDecoder::channel_setting);
            values.push_back(call.second);
        }
        return values;
    }
    bool antenna_external() { return device->component<kivo::Board>().antenna_external(); }
    size_t clicks() { return debug_containing("click"); }

    void close_screen()
    {
        tap(SCREEN_OK);
        ASSERT_FALSE(is_open(TvScreen::Audio));
    }
};

TEST_F(Audio, OneSoundTrackOrMoreThanFourOfferOnlyTheMainOneAndTheArrowsLeaveIt)
{
    start_playing(1, { TvScreen::Audio });
    struct Case {
        WORD service;
        int language;
        std::u16string main;
        ULONG pid;
    } cases[] = {
        { SINGLE_SOUND, 1, u"Main", 0x102 },
        { SINGLE_SOUND, 0, u"主語", 0x102 },
        { FIVE_SOUNDS, 1, u"Main", 0x122 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.service);
        in_program([&] { g_nDtvLanguage() = c.language; });
        play(c.service);
        ASSERT_EQ(audio_pid(), c.pid);
        g_answers.clear();
        g_screens.opened.clear();
        log().clear();
        open_from_menu(TvScreen::Audio);
        EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), c.main);
        for (POINT arrow : { left_arrow(CAudioDlg::SOUND_TRACK), right_arrow(CAudioDlg::SOUND_TRACK), right_arrow(CAudioDlg::SOUND_TRACK) }) {
            log().clear();
            tap(arrow);
            EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), c.main);
            EXPECT_EQ(audio_pid(), c.pid);
        }
        close_screen();
        close_menu();
    }
    in_program([&] { g_nDtvLanguage() = 1; });
    finish();
}

TEST_F(Audio, TheSoundTrackStepsThroughTheStreamsOnReleaseAndRemapsTheAudioPid)
{
    start_playing(1, { TvScreen::Audio });
    play(THREE_SOUNDS);
    ASSERT_EQ(audio_pid(), THREE_SOUND_PIDS[0]);
    log().clear();
    open_from_menu(TvScreen::Audio);
    EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), u"Main");
    EXPECT_EQ(selected_row(), CAudioDlg::SOUND_TRACK);

    // Pressed, the arrow shows pressed and the value steps; the stream changes on release.
    log().clear();
    press(right_arrow(CAudioDlg::SOUND_TRACK));
    auto pressed = log().last_bitmap(IDB_AUDIO_RIGHT_PRESSED);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->rect.left, 373 - CAudioDlg::PRESSED_ARROW_WIDTH);
    EXPECT_EQ(pressed->rect.top, row_top(CAudioDlg::SOUND_TRACK));
    EXPECT_EQ(audio_pid(), THREE_SOUND_PIDS[0]);
    release(right_arrow(CAudioDlg::SOUND_TRACK));
    pass(200);
    EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), u"Sub1");
    EXPECT_EQ(audio_pid(), THREE_SOUND_PIDS[1]);

    struct Step {
        bool right;
        std::u16string shown;
        ULONG pid;
    } steps[] = {
        { true, u"Sub2", THREE_SOUND_PIDS[2] },
        { true, u"Main", THREE_SOUND_PIDS[0] },  // past the last it wraps to the first
        { false, u"Sub2", THREE_SOUND_PIDS[2] }, // and back before the first to the last
    };
    for (auto& step : steps) {
        SCOPED_TRACE(std::string(step.shown.begin(), step.shown.end()));
        log().clear();
        tap(step.right ? right_arrow(CAudioDlg::SOUND_TRACK) : left_arrow(CAudioDlg::SOUND_TRACK));
        EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), step.shown);
        EXPECT_EQ(audio_pid(), step.pid);
    }
    close_screen();

    // Opened again, the row starts from the stream the service plays.
    log().clear();
    tap(AUDIO_BUTTON);
    ASSERT_TRUE(is_open(TvScreen::Audio));
    EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), u"Sub2");
    close_screen();
    finish();
}

TEST_F(Audio, ChannelModeReachesTheDecoderAndTheAntennaTheBoardAndTheSettings)
{
    start_playing(1, { TvScreen::Audio });
    ASSERT_FALSE(antenna_external());
    const size_t settings_before = decoder_channel_settings().size();
    open_from_menu(TvScreen::Audio);
    EXPECT_EQ(value_of(CAudioDlg::CHANNEL_MODE), u"Stereo");
    EXPECT_EQ(value_of(CAudioDlg::ANTENNA), u"Internal");

    // A press on another row's middle only selects it; the arrows of a row not selected do nothing.
    log().clear();
    const size_t clicks_before = clicks();
    tap(middle(CAudioDlg::CHANNEL_MODE));
    EXPECT_EQ(selected_row(), CAudioDlg::CHANNEL_MODE);
    EXPECT_TRUE(log().last_bitmap(IDB_AUDIO_ROW)) << "the row left is drawn plain";
    EXPECT_EQ(value_of(CAudioDlg::CHANNEL_MODE), u"Stereo");
    tap(right_arrow(CAudioDlg::ANTENNA));
    EXPECT_EQ(value_of(CAudioDlg::ANTENNA), u"") << "the row is not even drawn again";
    EXPECT_FALSE(antenna_external());
    EXPECT_EQ(decoder_channel_settings().size(), settings_before);
    EXPECT_EQ(clicks(), clicks_before);

    struct Step {
        int row;
        bool right;
        std::u16string shown;
    } steps[] = {
        { CAudioDlg::CHANNEL_MODE, false, u"Right" }, // left on Stereo
        { CAudioDlg::CHANNEL_MODE, true, u"Stereo" },
        { CAudioDlg::CHANNEL_MODE, true, u"Left" },
        { CAudioDlg::ANTENNA, true, u"External" },
        { CAudioDlg::ANTENNA, true, u"Internal" }, // right on External
        { CAudioDlg::ANTENNA, false, u"External" },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(std::string(step.shown.begin(), step.shown.end()));
        if (selected_row() != step.row)
            tap(middle(step.row));
        log().clear();
        tap(step.right ? right_arrow(step.row) : left_arrow(step.row));
        EXPECT_EQ(value_of(step.row), step.shown);
        if (step.row == CAudioDlg::ANTENNA) {
            EXPECT_EQ(antenna_external(), step.shown == u"External");
            EXPECT_EQ(main->m_DtvParm.antenna, step.shown == u"External" ? 1 : 0);
        }
    }
    auto settings = decoder_channel_settings();
    settings.erase(settings.begin(), settings.begin() + static_cast<long>(settings_before));
    EXPECT_EQ(settings, (std::vector<uint64_t> { 2, 0, 1 }));

    // The settings file holds both as the screen closes, before the menu copies them.
    DeleteFile(DTV_PARM_FILE_NAME);
    close_screen();
    DtvParm saved = read_parm();
    EXPECT_EQ(saved.audioChannelMode, 1);
    EXPECT_EQ(saved.antenna, 1);
    ASSERT_TRUE(answer_of(TvScreen::Audio));
    EXPECT_EQ(answer_of(TvScreen::Audio)->result, IDOK);
    EXPECT_EQ(answer_of(TvScreen::Audio)->value, 1);
    EXPECT_EQ(answer_of(TvScreen::Audio)->antenna, 1);
    EXPECT_EQ(main->m_DtvParm.audioChannelMode, 1);
    finish();
}

TEST_F(Audio, ClosingWritesTheSettingsFileEvenWhenNothingChanged)
{
    start_playing(1, { TvScreen::Audio });
    open_from_menu(TvScreen::Audio);
    DeleteFile(DTV_PARM_FILE_NAME);
    ASSERT_EQ(read_file(DTV_PARM_FILE_NAME), "(missing)");
    close_screen();
    DtvParm saved = read_parm();
    EXPECT_EQ(saved.language, 1);
    EXPECT_EQ(saved.mode, 1);
    EXPECT_EQ(saved.audioChannelMode, 0);
    EXPECT_EQ(saved.antenna, 0);
    finish();
}

TEST_F(Audio, TheHomeScreensCloseCodesEndEitherScreenAndTheProgram)
{
    struct Case {
        TvScreen screen;
        WPARAM code;
    } cases[] = {
        { TvScreen::Audio, APP_CLOSE },
        { TvScreen::Audio, APP_USB_CONNECTED },
        { TvScreen::ProgramInfo, APP_CLOSE },
        { TvScreen::ProgramInfo, APP_USB_CONNECTED },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.screen)) + " code " + std::to_string(c.code));
        start_playing(1, { c.screen });
        open_from_menu(c.screen);
        // Beside the panel the screen itself is under the stylus.
        HWND screen = WindowFromPoint({ 400, 150 });
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen, window());
        PostMessage(screen, WM_KIVO_NOTIFY, c.code, 0);
        device->run_until([&] { return !running(); }, 5000);
        ASSERT_FALSE(running());
        ASSERT_TRUE(answer_of(c.screen));
        EXPECT_EQ(answer_of(c.screen)->result, MSG_EXIT);
        ASSERT_TRUE(answer_of(TvScreen::Menu));
        EXPECT_EQ(answer_of(TvScreen::Menu)->result, MSG_EXIT);
    }
}

TEST_F(Audio, ScreenshotsInBothLanguages)
{
    struct Case {
        int language;
        const char* shot;
        std::u16string title, sub1;
    } cases[] = {
        { 0, "telvix-audio", u"系統設定", u"副語1" },
        { 1, "telvix-audio-english", u"System Setup", u"Sub1" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shot);
        start_playing(c.language, { TvScreen::Audio });
        play(THREE_SOUNDS);
        log().clear();
        open_from_menu(TvScreen::Audio);
        tap(right_arrow(CAudioDlg::SOUND_TRACK));
        tap(middle(CAudioDlg::CHANNEL_MODE));
        EXPECT_TRUE(log().last_text(c.title));
        EXPECT_EQ(value_of(CAudioDlg::SOUND_TRACK), c.sub1);
        auto shot = kivo::test::review_screenshot(*device, c.shot);
        // The selected row is lit, the others are not.
        EXPECT_NE(shot.pixel_565(160, 129), shot.pixel_565(160, 79));
        EXPECT_EQ(shot.pixel_565(160, 79), shot.pixel_565(160, 179));
        close_screen();
        finish();
    }
}

} // namespace
} // namespace telvix_test
