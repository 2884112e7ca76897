// The six-picture preview over the real program and engine: multiplexes of the broadcast test kit
// carry twelve or thirteen TV services (one of them, when asked, without video). The preview is
// opened from a scripted menu; taps come through the touch screen; the pictures are read straight
// from the display memory and compared with the frame the renderer put into the capture buffer,
// converted here with the BT.601 integer formula.

#include "tv/core/tests/TelvixTest.h"

#include "dvbt/cTransportStream.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/gwes/TouchInput.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/SimThread.h"
#include "tv/screens/CPreviewDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/PreviewResources.h"
#include "tv/screens/ScreenPictures.h"

#include <nlohmann/json.hpp>

namespace telvix_test {
namespace {

using json = nlohmann::json;

// The test pictures of the default services at 720 × 480: each shows its own name.
const char* const SLUGS[] = { "ocean-tv", "mountain-news", "city-sports", "kids-garden", "family-drama", "music-wave", "finance-daily",
    "unnamed-service" };
constexpr uint32_t CHANNELS[] = { 24, 26, 28 };
constexpr int PER_CHANNEL = 5;
constexpr int LOWEST_PRIORITY_LEVEL = 248 + THREAD_PRIORITY_LOWEST;

// The service at a position of the list: five to a channel, service ids 101.., 201.., 301.. so the
// sorted list keeps this order.
int service_id(int position)
{
    return (position / PER_CHANNEL + 1) * 100 + position % PER_CHANNEL + 1;
}

std::vector<uint8_t> multiplex(uint32_t channel, const std::vector<int>& positions)
{
    json d = { { "bits_per_second", 8'000'000 }, { "transport_stream_id", channel }, { "original_network_id", 8350 }, { "network_id", 12289 },
        { "network_name", "Kivo Test" }, { "frequency_khz", kivo::test::RadioTestKit::frequency_of(channel) }, { "bandwidth_khz", 6000 },
        { "country", "TWN" }, { "local_time_offset_minutes", 480 }, { "services", json::array() } };
    int pmt = 0x100;
    for (int position : positions) {
        std::string slug = SLUGS[size_t(position) % std::size(SLUGS)];
        json streams = json::array();
        streams.push_back({ { "type", "video" }, { "pid", pmt + 1 }, { "component_tag", 1 }, { "file", slug + ".m2v" } });
        streams.push_back({ { "type", "audio" }, { "pid", pmt + 2 }, { "component_tag", 2 }, { "language", "eng" }, { "file", slug + ".mp2" } });
        d["services"].push_back({ { "service_id", service_id(position) }, { "type", "tv" }, { "pmt_pid", pmt },
            { "name", "S" + std::to_string(position + 1) }, { "provider", "Kivo" }, { "streams", streams }, { "rota", json::array() } });
        pmt += 0x10;
    }
    std::string text = d.dump(2);
    return { text.begin(), text.end() };
}

// The preview's recorded answers, in order.
inline std::vector<ScreenAnswer> g_preview_answers;

class RecordingScreens : public ScriptedScreens {
public:
    ScreenAnswer Run(CTelvixDlg& dialog, const ScreenRequest& request) override
    {
        ScreenAnswer answer = ScriptedScreens::Run(dialog, request);
        if (request.screen == TvScreen::Preview)
            g_preview_answers.push_back(answer);
        return answer;
    }
};

// The picture the formula gives for a captured frame: 112 × 64 luma, then the 56 × 32 Cb and Cr
// planes.
std::vector<uint16_t> bt601_rgb565(const std::vector<uint8_t>& frame)
{
    constexpr int w = 112, h = 64;
    std::vector<uint16_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int luma = frame[size_t(y * w + x)];
            int cb = frame[size_t(w * h + (y / 2) * 56 + x / 2)];
            int cr = frame[size_t(w * h + 56 * 32 + (y / 2) * 56 + x / 2)];
            int d = 298 * (luma - 16);
            auto channel = [](int value) { return value < 0 ? 0 : value > 255 ? 255
                                                                              : value; };
            int r = channel((d + 409 * (cr - 128) + 128) >> 8);
            int g = channel((d - 100 * (cb - 128) - 208 * (cr - 128) + 128) >> 8);
            int b = channel((d + 516 * (cb - 128) + 128) >> 8);
            out.push_back(static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
        }
    }
    return out;
}

class Preview : public TelvixTest {
public:
    Preview()
    {
        g_preview_answers.clear();
        kivo::register_program(*device, telvix_image_path, [](std::u16string_view command_line) {
            InstallScreenRunner(std::make_unique<RecordingScreens>());
            return TelvixMain(command_line);
        });
        for (uint32_t channel : kivo::default_multiplex_channels)
            EXPECT_FALSE(radio.set_multiplex(kivo::test::RadioTestKit::frequency_of(channel), ""));
        DtvParm parm = DtvParm::defaults();
        parm.language = 1;
        write_parm(parm);
    }

    // `count` TV services over three channels; the one at `silent` has its pictures withheld.
    void put_services(int count, int silent = -1)
    {
        m_count = count;
        for (size_t c = 0; c < std::size(CHANNELS); ++c) {
            std::vector<int> positions;
            for (int p = int(c) * PER_CHANNEL; p < std::min(count, int(c + 1) * PER_CHANNEL); ++p)
                positions.push_back(p);
            if (!positions.empty())
                kit.put(CHANNELS[c], "preview-" + std::to_string(CHANNELS[c]) + ".json", multiplex(CHANNELS[c], positions));
        }
        if (silent >= 0)
            kit.withhold(CHANNELS[silent / PER_CHANNEL], static_cast<uint16_t>(0x100 + (silent % PER_CHANNEL) * 0x10 + 1));
    }

    // A first start that scans the multiplexes and plays the service at `position`.
    void start_playing(int position)
    {
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [position](CTelvixDlg& dialog, const ScreenRequest&) {
            cInformation& info = dialog.m_Info;
            dialog.m_Player.ConnectFilterForScan();
            scan_default_multiplexes(info, [](const cService&) { return true; });
            dialog.m_Player.Stop();
            dialog.m_Player.DisconnectFilterForScan();
            info.Write();
            return ScreenAnswer { IDOK, 0, dialog.GetNthServiceOfType(position, CTelvixDlg::SERVICE_TV) };
        };
        start_and_scan();
        main = dialog();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->m_nTvCount, m_count);
        g_screens.scan = nullptr;
        g_screens.real = { TvScreen::Preview };
        for (int p = 0; p < m_count; ++p)
            services.push_back(main->GetNthServiceOfType(p, CTelvixDlg::SERVICE_TV));
    }

    // The menu's preview, as built.
    void open_preview()
    {
        g_screens.answers[TvScreen::Menu] = { { IDOK, 2 } };
        log().clear();
        lowest_before = lowest_priority_threads();
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        // Open once its first paint is done: the background is drawn first.
        ASSERT_TRUE(device->run_until([&] { return !drawn_at(IDB_LARGE_PANEL).empty(); }, 2000));
        pass(10);
        preview = find_preview();
        ASSERT_NE(preview, nullptr);
        before_pictures = screen();
    }
    bool preview_open() { return g_preview_answers.size() < opened(); }
    size_t opened()
    {
        size_t count = 0;
        for (auto screen : g_screens.screens())
            count += screen == TvScreen::Preview ? 1 : 0;
        return count;
    }
    CPreviewDlg* find_preview()
    {
        CPreviewDlg* found = nullptr;
        in_program([&] {
            found = dynamic_cast<CPreviewDlg*>(device->component<kivo::HandleMaps>().window(GetForegroundWindow(), true));
        });
        return found;
    }
    HWND preview_window() { return preview ? preview->m_hWnd : nullptr; }

    // Live threads of the program at the lowest priority.
    size_t lowest_priority_threads()
    {
        auto process = device->find_process(telvix_image_path);
        if (!process)
            return 0;
        auto guard = device->scheduler().lock();
        size_t count = 0;
        for (auto& thread : process->threads())
            count += thread->state() != kivo::SimThread::State::Finished && thread->priority() == LOWEST_PRIORITY_LEVEL;
        return count;
    }

    void tap(int x, int y)
    {
        device->component<kivo::TouchInput>().tap(x, y);
        device->run_until_idle();
    }
    void tap_and_wait(int x, int y)
    {
        tap(x, y);
        pass(600);
    }
    static CPoint middle(int cell)
    {
        const RECT& r = CPreviewDlg::CELL_RECTS[cell];
        return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
    void tap_cell(int cell) { tap_and_wait(middle(cell).x, middle(cell).y); }
    void double_tap_cell(int cell)
    {
        tap(middle(cell).x, middle(cell).y);
        tap(middle(cell).x, middle(cell).y);
    }
    void page_down() { tap_and_wait(446, 102); }
    void page_up() { tap_and_wait(446, 34); }
    size_t clicks() { return device->component<kivo::SoundDevice>().sounds().size(); }

    kivo::DrawLog& log() { return device->component<kivo::Gdi>().draw_log(); }
    // Where a picture was drawn since the log was cleared, by its left and top.
    std::set<std::pair<int, int>> drawn_at(UINT bitmap)
    {
        std::set<std::pair<int, int>> places;
        for (auto& entry : log().entries()) {
            if (entry.bitmap_id == bitmap)
                places.insert({ entry.rect.left, entry.rect.top });
        }
        return places;
    }
    static std::set<std::pair<int, int>> cells_at(std::initializer_list<int> cells)
    {
        std::set<std::pair<int, int>> places;
        for (int cell : cells)
            places.insert({ CPreviewDlg::CELL_RECTS[cell].left, CPreviewDlg::CELL_RECTS[cell].top });
        return places;
    }
    std::vector<std::u16string> captions_drawn()
    {
        std::vector<std::u16string> texts;
        for (auto& entry : log().entries()) {
            if (entry.call != "DrawText")
                continue;
            for (const RECT& cell : CPreviewDlg::CELL_RECTS) {
                if (entry.rect.left == cell.left + 5 && entry.rect.top == cell.top + 80)
                    texts.push_back(entry.text);
            }
        }
        return texts;
    }

    std::vector<uint16_t> screen()
    {
        std::vector<uint16_t> pixels(kivo::FrameBuffer::visible_pixels);
        device->component<kivo::FrameBuffer>().copy_visible(pixels);
        return pixels;
    }
    // The picture area of a cell, row by row.
    static std::vector<uint16_t> picture_of(const std::vector<uint16_t>& pixels, int cell)
    {
        std::vector<uint16_t> out;
        const RECT& r = CPreviewDlg::CELL_RECTS[cell];
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 112; ++x)
                out.push_back(pixels[size_t(r.top + 9 + y) * 480 + r.left + 5 + x]);
        }
        return out;
    }
    // Waits for the cell's picture to change from what `before` shows there.
    bool wait_for_picture(int cell, const std::vector<uint16_t>& before, uint64_t limit_ms = 15000)
    {
        auto was = picture_of(before, cell);
        return device->run_until([&] { return picture_of(screen(), cell) != was; }, limit_ms);
    }
    // The frame now in the capture buffer, which holds the one just copied until the capture is
    // armed again (the screen's thread sleeps 100 ms before that).
    std::vector<uint8_t> captured() { return { preview->m_pCapture, preview->m_pCapture + 112 * 64 * 3 / 2 }; }
    // The cell shows the frame just captured, converted with the formula here.
    void expect_cell_shows_capture(int cell)
    {
        auto expected = bt601_rgb565(captured());
        EXPECT_GT(std::set<uint16_t>(expected.begin(), expected.end()).size(), 8u) << "a picture, not a plain colour";
        EXPECT_EQ(picture_of(screen(), cell), expected) << "cell " << cell;
    }

    // Read between the device's steps, when every simulated thread waits: the engine's lock is
    // not taken from the test's own thread, since the interface thread may wait holding it.
    cService* current() { return main->m_Info.m_pCurService; }
    uint64_t now() { return device->clock().now_ms(); }
    // The home screen's close, as it sends it to every window: the open preview passes it on.
    void close_all()
    {
        PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
        device->run_until([&] { return !running(); }, 5000);
        ASSERT_FALSE(running());
    }
    void post_to_preview(UINT message, WPARAM wparam, LPARAM lparam = 0)
    {
        PostMessage(preview_window(), message, wparam, lparam);
        device->run_until_idle();
    }

    int m_count = 0;
    CTelvixDlg* main = nullptr;
    CPreviewDlg* preview = nullptr;
    std::vector<cService*> services;
    std::vector<uint16_t> before_pictures;
    size_t lowest_before = 0;
};

TEST_F(Preview, EachCellShowsItsServicesFrameAndASilentServiceIsSkippedAfterThreeSeconds)
{
    put_services(13, 3);
    start_playing(0);
    open_preview();
    EXPECT_EQ(preview->m_nPageCount, 3);
    EXPECT_EQ(lowest_priority_threads(), lowest_before + 1) << "the screen's thread, at the lowest priority";
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME), cells_at({ 1, 2, 3, 4, 5 }));
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME_SELECTED), cells_at({ 0 }));
    EXPECT_EQ(captions_drawn(), (std::vector<std::u16string> { u"2401S1", u"2402S2", u"2403S3", u"2404S4", u"2405S5", u"2601S6" }));

    // The first visits in turn; each picture is the frame its service delivered.
    std::vector<uint16_t> shown = before_pictures;
    for (int cell : { 0, 1, 2 }) {
        ASSERT_TRUE(wait_for_picture(cell, shown)) << cell;
        expect_cell_shows_capture(cell);
        shown = screen();
    }
    // The silent service gives no frame: its visit moves on after 3000 ms.
    ASSERT_TRUE(device->run_until([&] { return current() == services[3]; }, 5000));
    uint64_t tuned = now();
    ASSERT_TRUE(device->run_until([&] { return current() == services[4]; }, 5000));
    EXPECT_GE(now() - tuned, 3000u);
    EXPECT_LE(now() - tuned, 3200u);
    for (int cell : { 4, 5 }) {
        ASSERT_TRUE(wait_for_picture(cell, shown)) << cell;
        expect_cell_shows_capture(cell);
        shown = screen();
    }
    EXPECT_EQ(picture_of(screen(), 3), picture_of(before_pictures, 3)) << "the silent cell keeps its frame";
    // The services' pictures differ from one another.
    EXPECT_NE(picture_of(screen(), 0), picture_of(screen(), 1));
    EXPECT_NE(picture_of(screen(), 4), picture_of(screen(), 5));

    // The next round comes back to the first cell.
    ASSERT_TRUE(device->run_until([&] { return preview->m_bWrapped == 1; }, 10000));
    EXPECT_EQ(preview->m_pVisit, services[0]);
    close_all();
}

TEST_F(Preview, ThirteenServicesPageInThreesAndTheEndsOnlyClick)
{
    put_services(13);
    start_playing(0);
    open_preview();
    ASSERT_TRUE(wait_for_picture(0, before_pictures));
    auto shown = screen();

    // Down: the frames are drawn again, the first cell selected, and its service visited at once.
    log().clear();
    page_down();
    EXPECT_EQ(preview->m_nPage, 1);
    EXPECT_EQ(preview->m_nSel, 0);
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME), cells_at({ 1, 2, 3, 4, 5 }));
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME_SELECTED), cells_at({ 0 }));
    EXPECT_EQ(captions_drawn().front(), u"2602S7");
    auto drawn = screen();
    EXPECT_NE(picture_of(drawn, 0), picture_of(shown, 0));
    EXPECT_EQ(picture_of(drawn, 0), picture_of(before_pictures, 0)) << "the frame hides the old picture";
    ASSERT_TRUE(wait_for_picture(0, drawn));
    EXPECT_EQ(current(), services[6]);
    expect_cell_shows_capture(0);

    // The third page holds one service: the panel clears the empty cells.
    log().clear();
    page_down();
    EXPECT_EQ(preview->m_nPage, 2);
    EXPECT_EQ(drawn_at(IDB_LARGE_PANEL), (std::set<std::pair<int, int>> { { 8, 44 } }));
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME_SELECTED), cells_at({ 0 }));
    EXPECT_TRUE(drawn_at(IDB_PREVIEW_FRAME).empty());
    EXPECT_EQ(captions_drawn(), std::vector<std::u16string> { u"2803S13" });
    EXPECT_EQ(current(), services[12]);

    // Its other cells take no taps: no click, no selection.
    size_t before = clicks();
    for (int cell = 1; cell < 6; ++cell)
        tap_cell(cell);
    EXPECT_EQ(clicks(), before);
    EXPECT_EQ(preview->m_nSel, 0);

    // Down at the end and up at the start: the click alone.
    log().clear();
    page_down();
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(preview->m_nPage, 2);
    EXPECT_TRUE(drawn_at(IDB_PREVIEW_FRAME_SELECTED).empty());
    page_up();
    page_up();
    EXPECT_EQ(preview->m_nPage, 0);
    EXPECT_EQ(preview->m_pFirst, services[0]);
    log().clear();
    before = clicks();
    page_up();
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(preview->m_nPage, 0);
    EXPECT_TRUE(drawn_at(IDB_PREVIEW_FRAME_SELECTED).empty());
    EXPECT_TRUE(preview_open());
    close_all();
}

TEST_F(Preview, TheNinthServiceOpensTheSecondPageAndEveryCellOfItClicks)
{
    put_services(12);
    start_playing(8);
    open_preview();
    EXPECT_EQ(preview->m_nPageCount, 2);
    EXPECT_EQ(preview->m_nPage, 1);
    EXPECT_EQ(preview->m_nSel, 2);
    EXPECT_EQ(drawn_at(IDB_PREVIEW_FRAME_SELECTED), cells_at({ 2 }));
    EXPECT_EQ(current(), services[6]) << "the visits start at the page's first cell";

    for (int cell = 0; cell < 6; ++cell) {
        SCOPED_TRACE(cell);
        size_t before = clicks();
        log().clear();
        tap_cell(cell);
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(preview->m_nSel, cell);
        // The same page: the overlays alone, the selected one last, so the pictures stay.
        EXPECT_EQ(drawn_at(IDB_PREVIEW_OVERLAY_SELECTED), cells_at({ cell }));
        EXPECT_EQ(drawn_at(IDB_PREVIEW_OVERLAY).size(), 6u);
        EXPECT_TRUE(drawn_at(IDB_PREVIEW_FRAME).empty());
    }
    // Taps outside the cells, and on the edge between two, do nothing.
    size_t before = clicks();
    tap_and_wait(200, 30);
    tap_and_wait(CPreviewDlg::CELL_RECTS[2].left, 100);
    EXPECT_EQ(clicks(), before);
    EXPECT_EQ(preview->m_nSel, 5);
    close_all();
}

TEST_F(Preview, PauseStopsTheCopiesWhileTheVisitsGoOnAndRunResumesThem)
{
    put_services(12);
    start_playing(0);
    open_preview();
    ASSERT_TRUE(wait_for_picture(2, before_pictures, 20000));

    post_to_preview(WM_KIVO_NOTIFY, APP_MEDIA_PAUSE);
    auto paused = screen();
    std::set<cService*> visited;
    for (int i = 0; i < 80; ++i) {
        pass(100);
        visited.insert(current());
    }
    EXPECT_GT(visited.size(), 2u) << "the visits go on";
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(picture_of(screen(), cell), picture_of(paused, cell)) << "nothing copied into cell " << cell;

    post_to_preview(WM_KIVO_NOTIFY, APP_MEDIA_RUN);
    bool changed = device->run_until(
        [&] {
            auto now = screen();
            for (int cell = 0; cell < 6; ++cell) {
                if (picture_of(now, cell) != picture_of(paused, cell))
                    return true;
            }
            return false;
        },
        5000);
    EXPECT_TRUE(changed) << "the copies come again";
    close_all();
}

TEST_F(Preview, ADoubleTapClosesOnlyRightAfterTheVisitsWrappedAndTheTappedServicePlays)
{
    put_services(12);
    start_playing(0);
    open_preview();
    EXPECT_EQ(preview->m_bWrapped, 0);
    double_tap_cell(1);
    pass(600);
    EXPECT_TRUE(preview_open()) << "the visits have not come round yet";
    EXPECT_EQ(preview->m_nSel, 1);

    ASSERT_TRUE(device->run_until([&] { return preview->m_bWrapped == 1; }, 30000));
    double_tap_cell(4);
    device->run_until([&] { return !preview_open(); }, 2000);
    ASSERT_FALSE(preview_open());
    ASSERT_EQ(g_preview_answers.size(), 1u);
    EXPECT_EQ(g_preview_answers[0].result, IDCANCEL);
    EXPECT_EQ(g_preview_answers[0].playService, services[4]);
    EXPECT_EQ(lowest_priority_threads(), lowest_before) << "the screen's thread has ended";

    // The main dialog plays the service.
    pass(1500);
    EXPECT_EQ(current(), services[4]);
    int state = 0;
    in_program([&] { state = g_DtvState().Get(); });
    EXPECT_EQ(state, 4);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2405 S5");
    close_all();
}

TEST_F(Preview, WithoutServicesOfTheModeOnlyTheBackgroundAndPanelShow)
{
    put_services(12);
    start_playing(0);
    main->m_DtvParm.mode = CTelvixDlg::SERVICE_RADIO;
    open_preview();
    pass(3500);
    EXPECT_EQ(drawn_at(IDB_SCREEN_BACKGROUND).size(), 1u);
    EXPECT_EQ(drawn_at(IDB_LARGE_PANEL).size(), 1u);
    for (UINT cell_picture : { IDB_PREVIEW_FRAME, IDB_PREVIEW_FRAME_SELECTED, IDB_PREVIEW_OVERLAY, IDB_PREVIEW_OVERLAY_SELECTED })
        EXPECT_TRUE(drawn_at(cell_picture).empty()) << cell_picture;
    EXPECT_TRUE(captions_drawn().empty());
    size_t before = clicks();
    tap_cell(0);
    EXPECT_EQ(clicks(), before);
    tap_and_wait(446, 238);
    ASSERT_FALSE(preview_open());
    EXPECT_EQ(g_preview_answers[0].result, IDCANCEL);
    EXPECT_EQ(g_preview_answers[0].playService, nullptr);
    close_all();
}

class PreviewClose : public Preview
    , public ::testing::WithParamInterface<WPARAM> { };

TEST_P(PreviewClose, TheHomeScreensCloseCodeEndsTheProgramThroughThePreview)
{
    put_services(12);
    start_playing(0);
    open_preview();
    ASSERT_TRUE(wait_for_picture(0, before_pictures));
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, GetParam(), 0);
    device->run_until([&] { return !running(); }, 5000);
    ASSERT_FALSE(running());
    ASSERT_EQ(g_preview_answers.size(), 1u);
    EXPECT_EQ(g_preview_answers[0].result, MSG_EXIT);
    EXPECT_TRUE(debug_written("[DTV] main dialog ended with 28351"));
    EXPECT_FALSE(debug_written("preview thread did not end"));
}

INSTANTIATE_TEST_SUITE_P(Codes, PreviewClose, ::testing::Values(WPARAM(APP_USB_CONNECTED), WPARAM(APP_CLOSE)));

} // namespace
} // namespace telvix_test
