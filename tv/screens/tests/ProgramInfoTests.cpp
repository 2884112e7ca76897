// The programme information over the real program, engine and tuner: what it shows of the playing
// service, and its three bars following the signal set at the radio every 500 ms. The readings'
// mapping to percentages and the bars' fill are checked alone too, at values the tuner never gives.

#include "tv/screens/tests/PlayingScreenTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "tv/screens/CProgramInfoDlg.h"
#include "tv/screens/ScanResources.h"

namespace telvix_test {
namespace {

TEST(ProgramInfoReadings, QualityStrengthAndFillFollowTheirScalesAndStayWithinThem)
{
    struct Quality {
        DWORD carrierToNoise;
        int percent;
    } qualities[] = {
        { 0, 0 },
        { 6, 10 },
        { 11, 18 },
        { 12, 20 },
        { 21, 60 },
        { 30, 100 },
        { 31, 100 },
        { 0xFFFFFFFF, 100 },
    };
    for (auto& c : qualities) {
        SCOPED_TRACE(c.carrierToNoise);
        EXPECT_EQ(CProgramInfoDlg::QualityPercent(c.carrierToNoise), c.percent);
    }

    struct Strength {
        DWORD attenuation;
        int percent;
    } strengths[] = {
        { 0, 100 },
        { 655, 100 },
        { 656, 99 },
        { 32768, 50 },
        { 65535, 0 },
        // Beyond the scale: none, never a negative share or a wrapped product.
        { 65536, 0 },
        { 42949673, 0 },
        { 0xFFFFFFFF, 0 },
    };
    for (auto& c : strengths) {
        SCOPED_TRACE(c.attenuation);
        EXPECT_EQ(CProgramInfoDlg::StrengthPercent(c.attenuation), c.percent);
    }

    struct Fill {
        int percent;
        int width;
    } fills[] = { { 0, 0 }, { 1, 0 }, { 2, 3 }, { 50, 94 }, { 100, 188 } };
    for (auto& c : fills) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(CProgramInfoDlg::FillWidth(c.percent), c.width);
    }
}

class ProgramInfo : public PlayingScreen {
public:
    // The values' texts, 4 pixels into their labels.
    static constexpr POINT NAME_TEXT { 126, 57 };
    static constexpr POINT NUMBER_TEXT { 126, 99 };
    static constexpr POINT FREQUENCY_TEXT { 314, 99 };
    static constexpr POINT PERCENT_TEXTS[3] = { { 314, 141 }, { 314, 183 }, { 314, 225 } };

    std::vector<std::u16string> percents()
    {
        std::vector<std::u16string> shown;
        for (auto& point : PERCENT_TEXTS)
            shown.push_back(shown_at(point.x, point.y));
        return shown;
    }
    // The width of each bar's fill drawn last since the log was cleared, 0 where none was.
    std::vector<LONG> fills()
    {
        std::vector<LONG> widths(3, 0);
        for (auto& entry : log().entries()) {
            for (size_t bar = 0; bar < 3; ++bar) {
                const int top = CProgramInfoDlg::BAR_TOPS[bar];
                if (entry.bitmap_id == IDB_PROGRESS_FRAME && entry.rect.left == CProgramInfoDlg::BAR_LEFT && entry.rect.top == top)
                    widths[bar] = 0;
                if (entry.bitmap_id == IDB_PROGRESS_FILL && entry.rect.left == CProgramInfoDlg::BAR_LEFT + 2 && entry.rect.top == top + 2) {
                    EXPECT_EQ(entry.rect.bottom - entry.rect.top, CProgramInfoDlg::FILL_HEIGHT);
                    widths[bar] = entry.rect.right - entry.rect.left;
                }
            }
        }
        return widths;
    }
    size_t frames_of_first_bar()
    {
        size_t count = 0;
        for (auto& entry : log().entries())
            count += entry.bitmap_id == IDB_PROGRESS_FRAME && entry.rect.left == CProgramInfoDlg::BAR_LEFT && entry.rect.top == CProgramInfoDlg::BAR_TOPS[0];
        return count;
    }
    void close_screen()
    {
        tap(SCREEN_OK);
        ASSERT_FALSE(is_open(TvScreen::ProgramInfo));
        ASSERT_TRUE(answer_of(TvScreen::ProgramInfo));
        EXPECT_EQ(answer_of(TvScreen::ProgramInfo)->result, IDOK);
    }
};

TEST_F(ProgramInfo, ShowsThePlayingServiceAndItsBarsFollowTheRadioEveryHalfSecond)
{
    start_playing(1, { TvScreen::ProgramInfo });
    log().clear();
    open_from_menu(TvScreen::ProgramInfo);
    EXPECT_TRUE(log().last_text(u"Program Info"));
    EXPECT_TRUE(log().last_text(u"Freq(MHz)"));
    EXPECT_EQ(shown_at(NAME_TEXT.x, NAME_TEXT.y), u"Single Sound");
    EXPECT_EQ(shown_at(NUMBER_TEXT.x, NUMBER_TEXT.y), u"2401");
    EXPECT_EQ(shown_at(FREQUENCY_TEXT.x, FREQUENCY_TEXT.y), u"533.0");

    // The radio's strength and quality in percent, as the tuner reports them and the screen reads
    // them back: strength 1 is the tuner's word 64880, read as 1 %; quality 18 and 19 are the
    // carrier-to-noise values 11 and 12, and 30 is 15; a signal of 0 loses the lock and the tuner reports none.
    struct Case {
        int strength, quality;
        std::vector<std::u16string> shown;
        std::vector<LONG> fill;
    } cases[] = {
        { 100, 100, { u"100%", u"100%", u"100%" }, { 188, 188, 188 } },
        { 100, 18, { u"100%", u"100%", u"18%" }, { 188, 188, 33 } },
        { 1, 19, { u"1%", u"1%", u"20%" }, { 0, 0, 37 } },
        { 60, 30, { u"60%", u"60%", u"33%" }, { 112, 112, 62 } },
        { 0, 50, { u"0%", u"0%", u"0%" }, { 0, 0, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.strength) + " " + std::to_string(c.quality));
        kit.signal(SOUNDS_CHANNEL, c.strength, c.quality);
        log().clear();
        pass(CProgramInfoDlg::INFO_PERIOD_MS);
        EXPECT_EQ(percents(), c.shown);
        EXPECT_EQ(fills(), c.fill);
    }

    // Every strength the radio can be set to reads back as it was set, from the tuner's word.
    for (int strength = 0; strength <= 100; ++strength) {
        kit.signal(SOUNDS_CHANNEL, strength, 100);
        DWORD signal[4] = {};
        in_program([&] { main->m_Player.GetSignalStrength(signal); });
        EXPECT_EQ(CProgramInfoDlg::StrengthPercent(signal[0]), strength) << "word " << signal[0];
    }

    // One reading every 500 ms, each drawing the bars.
    log().clear();
    pass(4 * CProgramInfoDlg::INFO_PERIOD_MS);
    EXPECT_EQ(frames_of_first_bar(), 4u);

    kit.signal(SOUNDS_CHANNEL, 100, 100);
    pass(CProgramInfoDlg::INFO_PERIOD_MS);
    close_screen();
    // Closed, it reads no more.
    log().clear();
    pass(2000);
    EXPECT_EQ(frames_of_first_bar(), 0u);
    finish();
}

TEST_F(ProgramInfo, InRadioModeWithATelevisionServicePlayingItShowsNoTextsAndNoBars)
{
    start_playing(0, { TvScreen::ProgramInfo });
    in_program([&] { main->m_DtvParm.mode = CTelvixDlg::SERVICE_RADIO; });
    log().clear();
    open_from_menu(TvScreen::ProgramInfo);
    EXPECT_TRUE(log().last_text(u"頻道資訊"));
    EXPECT_TRUE(log().last_text(u"信號品質"));
    EXPECT_EQ(percents(), (std::vector<std::u16string> { u"0%", u"0%", u"0%" }));
    pass(2000);
    EXPECT_EQ(shown_at(NAME_TEXT.x, NAME_TEXT.y), u"");
    EXPECT_EQ(shown_at(NUMBER_TEXT.x, NUMBER_TEXT.y), u"");
    EXPECT_EQ(shown_at(FREQUENCY_TEXT.x, FREQUENCY_TEXT.y), u"");
    EXPECT_EQ(fills(), (std::vector<LONG> { 0, 0, 0 }));
    EXPECT_EQ(percents(), (std::vector<std::u16string> { u"0%", u"0%", u"0%" }));
    // The frames come with the paint alone: no timer reads the tuner.
    log().clear();
    pass(2000);
    EXPECT_EQ(frames_of_first_bar(), 0u);
    close_screen();
    in_program([&] { main->m_DtvParm.mode = CTelvixDlg::SERVICE_TV; });
    finish();
}

TEST_F(ProgramInfo, AServiceNameFromTheAirIsCutToItsField)
{
    start_playing(1, { TvScreen::ProgramInfo });
    play(LONG_NAME);
    log().clear();
    open_from_menu(TvScreen::ProgramInfo);
    const std::string name = LONG_NAME_TEXT;
    ASSERT_GT(name.size(), CProgramInfoDlg::NAME_CHARS);
    EXPECT_EQ(shown_at(NAME_TEXT.x, NAME_TEXT.y), std::u16string(name.begin(), name.begin() + (CProgramInfoDlg::NAME_CHARS - 1)));
    EXPECT_EQ(shown_at(NUMBER_TEXT.x, NUMBER_TEXT.y), u"2404");
    close_screen();
    finish();
}

TEST_F(ProgramInfo, ScreenshotsInBothLanguages)
{
    struct Case {
        int language;
        const char* shot;
        std::u16string title;
        std::vector<std::u16string> captions;
    } cases[] = {
        { 0, "telvix-program-info", u"頻道資訊", { u"頻道名稱", u"頻道序號", u"頻率(MHz)", u"信號強度1", u"信號強度2", u"信號品質" } },
        { 1, "telvix-program-info-english", u"Program Info", { u"Prog Name", u"Prog No.", u"Freq(MHz)", u"Strength1", u"Strength2", u"Quality" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shot);
        start_playing(c.language, { TvScreen::ProgramInfo });
        kit.signal(SOUNDS_CHANNEL, 70, 16);
        log().clear();
        open_from_menu(TvScreen::ProgramInfo);
        pass(1000);
        EXPECT_TRUE(log().last_text(c.title));
        // Every caption is read whole inside its label.
        for (auto& caption : c.captions) {
            SCOPED_TRACE(std::string(caption.begin(), caption.end()));
            auto drawn = log().last_text(caption);
            ASSERT_TRUE(drawn);
            EXPECT_LE(drawn->rect.right, drawn->rect.left > 200 ? 200 + 108 : 11 + 108);
        }
        auto shot = kivo::test::review_screenshot(*device, c.shot);
        // The bars are lit to their share and dark beyond it.
        EXPECT_NE(shot.pixel_565(150, 150), shot.pixel_565(300, 150));
        close_screen();
        finish();
    }
}

} // namespace
} // namespace telvix_test
