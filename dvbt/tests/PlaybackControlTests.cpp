// Playback control on the play wiring of the default multiplex: run, stop and pause with their
// results, the volume table, the PID maps, the tuner's properties, the radio background, the
// subtitle display, full screen, recording and the thin wrappers, each read back on its filter.

#include "dvbt/tests/TsPlayerTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

#include "dvbt/StreamwellInstall.h"
#include "platform/chipfilters/RaruTsDemuxer.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/chipfilters/ZezImageRenderer.h"
#include "platform/chipfilters/ZezPsiParser.h"
#include "platform/chipfilters/ZezSubtitleDecoder.h"
#include "platform/chipfilters/ZezTeletextDecoder.h"
#include "platform/chipfilters/ZezVideoRenderer.h"
#include "platform/dshow/AudioRenderer.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/storage/Volumes.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <set>

using namespace kivo;
using namespace dvbt_test;

namespace {

// Tunes the default channel and maps "Mountain News" to the video and audio pins.
void tune_default_service(TestPlayer& player)
{
    // ASSERT_EQ inside this void helper returns from the helper alone, so a failed tune leaves the
    // calling test running on an untuned player; the failure is still recorded. One channel is
    // passed, so the expected answer is 1.
    DWORD channel = default_channel;
    ASSERT_EQ(player.SetChannel(&channel, 1), 1);
    ULONG video = video_pid, audio = audio_pid;
    // The last argument is the unmap-first flag, so each pin holds only the given PID afterwards,
    // whatever was mapped before. This is what lets the playback test call the helper again and
    // start over.
    ASSERT_EQ(player.MapPIDToDemuxer(u"Video", &video, 1, MEDIA_ELEMENTARY_STREAM, 1), 1);
    ASSERT_EQ(player.MapPIDToDemuxer(u"Audio", &audio, 1, MEDIA_ELEMENTARY_STREAM, 1), 1);
}

// Keeps the tuner's recorded calls of one operation in their recorded order, so back() is the
// latest such call and size() counts them.
std::vector<TccDvbtTuneFilter::Call> calls_of(const TccDvbtTuneFilter& tuner, TccDvbtTuneFilter::Operation operation)
{
    std::vector<TccDvbtTuneFilter::Call> found;
    for (auto& call : tuner.calls()) {
        if (call.operation == operation)
            found.push_back(call);
    }
    return found;
}

// Starts at 1 because every attenuation these tests expect is zero or negative, so a graph that
// gives no IBasicAudio can never match. The Release balances the reference that QueryInterface
// added.
long graph_volume(TestPlayer& player)
{
    IBasicAudio* audio = nullptr;
    long volume = 1;
    if (SUCCEEDED(player.m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)))) {
        audio->get_Volume(&volume);
        audio->Release();
    }
    return volume;
}

// The attenuation of each level as the device's audio path defines it: -(4 x (25 - level))^2
// hundredths of a decibel, but for level 2 (-8494), 23 (-16) and 24 (full).
long expected_attenuation(DWORD level)
{
    // Any level of 24 or more gives full volume, including the out-of-range 25 and 1000 that the
    // table test sends.
    if (level >= 24)
        return 0;
    if (level == 23)
        return -16;
    if (level == 2)
        return -8494;
    // Example: level 16 gives step 4 x 9 = 36 and -1296; level 0 gives 100 and -10000, the same
    // value mute produces. Level 2 would come to -8464 and level 23 to -64, which is why they are
    // special cases.
    long step = 4 * (25 - long(level));
    return -step * step;
}

// Whether an RGB565 pixel is the colour within one step of each component (YUV rounds).
bool near_565(uint16_t pixel, int red, int green, int blue)
{
    // Splits RGB565 into 5-bit red, 6-bit green and 5-bit blue, then drops the low bits of the
    // 8-bit targets to match. Example: (0, 17, 56) becomes red 0, green 4 and blue 7, and each
    // field may be off by one.
    int r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
    return std::abs(r - (red >> 3)) <= 1 && std::abs(g - (green >> 2)) <= 1 && std::abs(b - (blue >> 3)) <= 1;
}

// Removes every pending graph notification posted to the window and counts them. The count tells
// the caller how many events GetEventCode should then have queued.
int tv_notifications(HWND window)
{
    int count = 0;
    MSG message;
    // With the same message as both the lower and upper filter bound, PeekMessage leaves the
    // window's other messages in the queue.
    while (PeekMessage(&message, window, WM_DSHOW_GRAPH_NOTIFY, WM_DSHOW_GRAPH_NOTIFY, PM_REMOVE)) {
        EXPECT_EQ(message.lParam, 0);
        ++count;
    }
    return count;
}

} // namespace

// Graph states seen here: 0 stopped, 1 running, 2 paused, and 4 for a player whose filters were
// never created.
TEST_F(TsPlayerTest, PauseOnAStoppedGraphAnswers21AndTheAudioInfoEchoesIt)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        DWORD level = 7;
        // The level is stored even on a stopped graph, so the read after the failed Pause can
        // still return it.
        EXPECT_EQ(player.SetAudioInfo(TS_AUDIO_VOLUME, &level), 0u);
        // A refused Pause gives 21, and the audio info calls then give 21 too until a Run or
        // SetNotifyWindow clears it. The stored level still comes back.
        EXPECT_EQ(player.Pause(), 21u);
        DWORD read = 0;
        EXPECT_EQ(player.GetAudioInfo(TS_AUDIO_VOLUME, &read), 21u);
        EXPECT_EQ(read, 7u);
        EXPECT_EQ(player.SetAudioInfo(TS_AUDIO_VOLUME, &level), 21u);

        // A successful Run clears the echoed 21, which the next GetAudioInfo shows.
        EXPECT_EQ(player.Run(), 0u);
        EXPECT_EQ(player.GetGraphState(), 1);
        EXPECT_EQ(player.GetAudioInfo(TS_AUDIO_VOLUME, &read), 0u);
        EXPECT_EQ(player.Pause(), 0u);
        EXPECT_EQ(player.GetGraphState(), 2);
        // Pause on a paused graph resumes it, so two Pauses in a row return the graph to state 1.
        EXPECT_EQ(player.Pause(), 0u) << "a toggle";
        EXPECT_EQ(player.GetGraphState(), 1);
        EXPECT_EQ(player.Pause(), 0u);
        EXPECT_EQ(player.Run(), 0u) << "resumes a paused graph";
        EXPECT_EQ(player.GetGraphState(), 1);
        EXPECT_EQ(player.Stop(), 0u);
        EXPECT_EQ(player.GetGraphState(), 0);
        EXPECT_EQ(player.m_bRunning, 0u);
        // Once stopped, Pause is refused again and sets the code the audio info calls echo;
        // SetNotifyWindow below is what clears it here.
        EXPECT_EQ(player.Pause(), 21u);
        EXPECT_EQ(player.SetNotifyWindow(window), 0u);
        EXPECT_EQ(player.GetAudioInfo(TS_AUDIO_VOLUME, &read), 0u) << "cleared by setting a window";

        TestPlayer without_graph;
        EXPECT_EQ(without_graph.GetGraphState(), 4);
        EXPECT_EQ(without_graph.Pause(), 21u);

        // Every playback test tears down in this order: disconnect, remove, then destroy.
        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(TsPlayerTest, TheVolumeTableReachesTheAudioRenderer)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        // 25 levels means 0 to 24 are valid; the loop also sends 25 and 1000 to check they give
        // full volume like 24.
        EXPECT_EQ(player.GetAudioVolumeLevelNum(), 25);
        for (DWORD level : { 0u, 1u, 2u, 3u, 12u, 22u, 23u, 24u, 25u, 1000u }) {
            SCOPED_TRACE(level);
            EXPECT_EQ(player.SetAudioInfo(TS_AUDIO_VOLUME, &level), 0u);
            EXPECT_EQ(graph_volume(player), expected_attenuation(level));
        }

        DWORD level = 16, on = 1, off = 0;
        player.SetAudioInfo(TS_AUDIO_VOLUME, &level);
        player.SetAudioInfo(TS_AUDIO_MUTE, &on);
        // Mute gives -10000, the same as level 0, while the stored level stays 16.
        EXPECT_EQ(graph_volume(player), -10000);
        DWORD stored = 0;
        player.GetAudioInfo(TS_AUDIO_VOLUME, &stored);
        EXPECT_EQ(stored, 16u) << "mute keeps the level";
        player.SetAudioInfo(TS_AUDIO_MUTE, &off);
        // Unmuting reapplies the kept level: -1296 for level 16.
        EXPECT_EQ(graph_volume(player), expected_attenuation(16));

        // A level set while muted applies at once; the mute flag stays.
        player.SetAudioInfo(TS_AUDIO_MUTE, &on);
        // Level 20 gives step 20 and -400, applied at once although the mute flag remains set.
        level = 20;
        player.SetAudioInfo(TS_AUDIO_VOLUME, &level);
        EXPECT_EQ(graph_volume(player), expected_attenuation(20));
        EXPECT_EQ(player.m_bMute, 1u);

        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(TsPlayerTest, DemultiplexerPidMapsAndUnmaps)
{
    // Each case starts with the Video pin holding exactly `mapped`, makes one call, then checks
    // the answer and the pin's maps in order. unmap_first is used only by MapPIDToDemuxer.
    struct Case {
        const char* what;
        std::vector<ULONG> mapped; // on "Video" before the call
        bool unmap;                // UnmapPIDToDemuxer, else MapPIDToDemuxer
        const WCHAR* pin;
        std::vector<ULONG> list;
        int unmap_first;
        int expected;
        std::vector<ULONG> after;
    } cases[] = {
        { "unmap first without a list clears the pin", { 513, 600 }, false, u"Video", {}, 1, 1, {} },
        { "no list, no unmap: nothing", { 513, 600 }, false, u"Video", {}, 0, 1, { 513, 600 } },
        { "unmap first, then the list", { 513, 600 }, false, u"Video", { 700 }, 1, 1, { 700 } },
        { "the list added to the maps", { 513 }, false, u"Video", { 700, 701 }, 0, 1, { 513, 700, 701 } },
        { "a pin name of another case is not found", { 513 }, false, u"video", { 700 }, 1, 0, { 513 } },
        { "an input pin is not an output", {}, false, u"MPEG-2 Stream", { 700 }, 0, 0, {} },
        { "unmap a mapped PID", { 513, 600 }, true, u"Video", { 513 }, 0, 1, { 600 } },
        { "unmap a PID not mapped", { 513, 600 }, true, u"Video", { 999 }, 0, 0, { 513, 600 } },
        { "unmap a partly mapped list", { 513, 600 }, true, u"Video", { 999, 600 }, 0, 1, { 513 } },
        { "unmap with no list", { 513 }, true, u"Video", {}, 0, 0, { 513 } },
    };
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A null list with the unmap-first flag clears the pin, as the first case shows, so no
            // case sees maps left by the one before it.
            ASSERT_EQ(player.MapPIDToDemuxer(u"Video", nullptr, 0, MEDIA_ELEMENTARY_STREAM, 1), 1);
            std::vector<ULONG> mapped = c.mapped;
            if (!mapped.empty()) {
                // The flag is 0 here so these PIDs are added to the cleared pin rather than
                // replacing anything.
                ASSERT_EQ(player.MapPIDToDemuxer(u"Video", mapped.data(), int(mapped.size()), MEDIA_ELEMENTARY_STREAM, 0), 1);
            }
            std::vector<ULONG> list = c.list;
            // An empty list is passed as nullptr, so the cases cover the null-pointer path and not
            // whatever data() returns on an empty vector.
            ULONG* pids = list.empty() ? nullptr : list.data();
            int result = c.unmap ? player.UnmapPIDToDemuxer(c.pin, pids, int(list.size()))
                                 : player.MapPIDToDemuxer(c.pin, pids, int(list.size()), MEDIA_ELEMENTARY_STREAM, c.unmap_first);
            EXPECT_EQ(result, c.expected);
            // Pin names match case-sensitively, and only output pins count. A refused call leaves
            // the maps as they were, and a partly known unmap list still removes the PIDs it finds
            // and answers 1.
            EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), c.after);
        }
        // A refused unmap stops the clearing and the mapping.
        auto* demux = player.layer<RaruTsDemuxer>(player.m_pDemux);
        ULONG mapped = 513, wanted = 700;
        player.MapPIDToDemuxer(u"Video", &mapped, 1, MEDIA_ELEMENTARY_STREAM, 0);
        // Forcing the demultiplexer's unmap to fail makes the unmap-first step fail, so the map
        // call answers 0 and never adds 700.
        demux->control().force_result(RaruTsDemuxer::Operation::UnmapPID, E_FAIL);
        EXPECT_EQ(player.MapPIDToDemuxer(u"Video", &wanted, 1, MEDIA_ELEMENTARY_STREAM, 1), 0);
        // Forced results stay in place until cleared, so they are cleared before anything else
        // queries the demultiplexer.
        demux->control().clear_forced_results();
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> { 513 });

        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(TsPlayerTest, TheTunersPropertiesAndPidFilter)
{
    kit.signal(default_channel, 80, 100);
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        EXPECT_EQ(player.SetCountryCode(886), 1);
        DWORD lowest = 0, highest = 0, frequency = 0;
        EXPECT_EQ(player.GetMinChannel(&lowest), 1);
        EXPECT_EQ(player.GetMaxChannel(&highest), 1);
        EXPECT_LT(lowest, highest);
        tune_default_service(player);
        EXPECT_EQ(player.GetRFFreq(&frequency), 1);
        EXPECT_EQ(frequency, test::RadioTestKit::frequency_of(default_channel));
        std::array<DWORD, 4> signal {};
        EXPECT_EQ(player.GetSignalStrength(signal.data()), 1);
        // The reading is scaled to 0..65535: 20 x 65535 / 100 = 13107. The second pair of entries
        // repeats the first pair.
        EXPECT_EQ(signal[0], 20u * 65535 / 100);
        EXPECT_EQ(signal[0], signal[2]);
        EXPECT_EQ(signal[1], signal[3]);
        EXPECT_GT(signal[1], 0u);

        // A get or set that fails reports failure; a positive success code is no signal reading.
        struct Case {
            TccDvbtTuneFilter::Operation operation;
            HRESULT forced;
            int country, lowest, highest, frequency, signal;
        } cases[] = {
            { TccDvbtTuneFilter::Operation::GetProperty, E_FAIL, 1, 0, 0, 0, 0 },
            { TccDvbtTuneFilter::Operation::GetProperty, S_FALSE, 1, 1, 1, 1, 0 },
            { TccDvbtTuneFilter::Operation::SetProperty, E_FAIL, 0, 1, 1, 1, 1 },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.forced);
            tuner->force_result(c.operation, c.forced);
            DWORD value = 0;
            EXPECT_EQ(player.SetCountryCode(886), c.country);
            EXPECT_EQ(player.GetMinChannel(&value), c.lowest);
            EXPECT_EQ(player.GetMaxChannel(&value), c.highest);
            EXPECT_EQ(player.GetRFFreq(&value), c.frequency);
            EXPECT_EQ(player.GetSignalStrength(signal.data()), c.signal);
            // Cleared at the end of each row so the next row forces only its own operation.
            tuner->clear_forced_results();
        }

        // Stop leaves the tuner passing no PID.
        EXPECT_EQ(player.Run(), 0u);
        Sleep(200);
        EXPECT_EQ(player.Stop(), 0u);
        // Stop's last SetPidFilter call carries 1, 0 and an empty PID list, and it also hides the
        // video window and drops its owner.
        auto filters = calls_of(*tuner, TccDvbtTuneFilter::Operation::SetPidFilter);
        ASSERT_FALSE(filters.empty());
        EXPECT_EQ(filters.back().first, 1u);
        EXPECT_EQ(filters.back().second, 0u);
        EXPECT_TRUE(filters.back().pids.empty());
        VideoWindowRecord video = player.graph()->video_window();
        EXPECT_EQ(video.visible, OAFALSE);
        EXPECT_EQ(video.owner, 0);
        uint64_t delivered = tuner->packets_delivered();
        EXPECT_EQ(player.Run(), 0u);
        Sleep(500);
        // Running again without remapping delivers no packets, so the packet count is compared
        // with its value at the stop.
        EXPECT_EQ(tuner->packets_delivered(), delivered) << "nothing passes until the PIDs are mapped again";
        USHORT passing[] = { 0, USHORT(video_pid) };
        // Passing PID 0 and the video PID to the tuner makes delivery resume, which the rising
        // count shows.
        EXPECT_EQ(player.MapPIDToTuner(1, passing, 2), 1);
        Sleep(500);
        EXPECT_GT(tuner->packets_delivered(), delivered);
        player.Stop();

        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(TsPlayerTest, TheRadioBackgroundLoadsOnlyAWholePictureForARadioService)
{
    std::vector<uint8_t> picture = make_radio_background();
    // 480 x 272 luma bytes plus two quarter-size chroma planes come to 130,560 x 3 / 2 = 195,840
    // bytes, the size the debug message demands.
    ASSERT_EQ(picture.size(), 195'840u);
    auto host_file = device->component<Volumes>().host_folder(VolumeId::ObjectStore) / "RadioBG.yuv";
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        auto* renderer = player.layer<ZezVideoRenderer>(player.m_pVideoRenderer);
        // Counts the renderer's DrawYuv420 calls, so each successful background draw adds exactly
        // one.
        auto draws = [&] {
            int count = 0;
            for (auto& call : renderer->calls())
                count += call.operation == ZezVideoRenderer::Operation::DrawYuv420;
            return count;
        };

        // With no file present, the call writes the "doesn't exist" line to the debug output and
        // loads nothing.
        player.CheckAndDrawRadioBGOnVideoLayer(2);
        EXPECT_TRUE(debug_written("radio background image doesn't exist \\RadioBG.yuv\r\n"));

        // The temporary stream is closed at the end of this statement, so the short file is
        // complete on the host before the next call reads it.
        std::ofstream(host_file, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size() - 1));
        player.CheckAndDrawRadioBGOnVideoLayer(2);
        // A file one byte short is rejected whole; nothing is kept, and the next call reads the
        // file again.
        EXPECT_EQ(player.m_pRadioBG, nullptr);
        EXPECT_TRUE(debug_written("radio background image should be 480X272(YUV420)\r\n"));

        std::ofstream(host_file, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
        // The argument picks the service kind: 1 neither loads nor draws, and 2 loads and draws.
        player.CheckAndDrawRadioBGOnVideoLayer(1);
        EXPECT_EQ(player.m_pRadioBG, nullptr) << "a TV service never loads it";
        EXPECT_EQ(draws(), 0);
        player.CheckAndDrawRadioBGOnVideoLayer(2);
        ASSERT_NE(player.m_pRadioBG, nullptr) << "tried again after the short file";
        EXPECT_EQ(draws(), 1);
        // Kept once loaded: the file may go.
        std::filesystem::remove(host_file);
        // The loaded buffer is reused, so the draw count keeps rising after the file is removed.
        player.CheckAndDrawRadioBGOnVideoLayer(2);
        EXPECT_EQ(draws(), 2);

        // What shows under the key: the radio colour around the emblem.
        Sleep(100);
        auto shot = test::review_screenshot(*device, "tv_player_radio_background");
        // The picture is fitted to the key's 480 x 240 with its aspect kept, so its top row is the
        // screen's and the emblem's mast at (270, 186) of the picture lies at (266, 164).
        EXPECT_TRUE(near_565(shot.pixel_565(240, 10), 0, 17, 56)) << std::hex << shot.pixel_565(240, 10);
        EXPECT_FALSE(near_565(shot.pixel_565(266, 164), 0, 17, 56)) << "the emblem";

        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(TsPlayerTest, TheInstallerPutsTheRadioBackgroundOnAFreshRoot)
{
    std::string error;
    ASSERT_TRUE(install_streamwell(*device, &error)) << error;
    auto host_file = device->component<Volumes>().host_folder(VolumeId::Nand) / "App" / "RadioBG.yuv";
    // The installer writes a full 195,840-byte picture into the App folder on the NAND volume.
    ASSERT_EQ(std::filesystem::file_size(host_file), 195'840u);
    // A file a person put there is kept.
    std::ofstream(host_file, std::ios::binary | std::ios::trunc) << "mine";
    ASSERT_TRUE(install_streamwell(*device, &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(host_file), 4u);
}

TEST_F(TsPlayerTest, TeletextInfoDrivesTheSubtitleDisplay)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        auto* decoder = player.layer<ZezSubtitleDecoder>(player.m_pSubtitle);
        auto* image = player.layer<ZezImageRenderer>(player.m_pImageRenderer);

        // This page record hides the subtitles; the decoder sees exactly one ShowSubtitle call,
        // with 0.
        TsTeletextPage hide { 0, 0, 1, 23 };
        EXPECT_EQ(player.SetTeletextInfo(TS_TELETEXT_PAGE, &hide), 0u);
        auto calls = decoder->calls();
        ASSERT_EQ(calls.size(), 1u) << "hidden without a page selected";
        EXPECT_EQ(calls[0].operation, ZezSubtitleDecoder::Operation::ShowSubtitle);
        EXPECT_EQ(calls[0].first, 0u);

        // This record shows magazine 8, page 88; the subtitler stores it as 888 and the decoder's
        // display reports both parts.
        TsTeletextPage show { 1, 0, 8, 88 };
        EXPECT_EQ(player.SetTeletextInfo(TS_TELETEXT_PAGE, &show), 0u);
        EXPECT_EQ(player.m_pSubtitler->m_dwPage, 888u);
        auto display = decoder->display();
        EXPECT_TRUE(display.shown);
        EXPECT_EQ(display.magazine, 8u);
        EXPECT_EQ(display.page, 88u);

        EXPECT_EQ(player.SetTeletextInfo(TS_TELETEXT_WINDOW, &window), 0u);
        EXPECT_EQ(image->window(), window);
        // A handle that names no window still answers 0, but the image renderer gets no call,
        // which the unchanged call count shows.
        HWND not_a_window = reinterpret_cast<HWND>(uintptr_t(0x7FFF0));
        size_t image_calls = image->calls().size();
        EXPECT_EQ(player.SetTeletextInfo(TS_TELETEXT_WINDOW, &not_a_window), 0u);
        EXPECT_EQ(image->calls().size(), image_calls);

        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
        // After DestroyFilter there is no subtitler, yet the setter still answers 0.
        EXPECT_EQ(player.SetTeletextInfo(TS_TELETEXT_PAGE, &show), 0u) << "without a subtitler";
    });
}

TEST_F(TsPlayerTest, FullScreenKeepsOneMessageDrainPerProcess)
{
    // Two programs, each with its own player, take full screen in turn and give it back in the
    // other order: each gets its own drain back.
    HANDLE first_on = CreateEvent(nullptr, TRUE, FALSE, u"dvbt-first-on");
    HANDLE second_done = CreateEvent(nullptr, TRUE, FALSE, u"dvbt-second-done");
    // Starts at -1 so a program that never reads its drain back fails the check.
    OAHWND restored[2] = { -1, -1 };
    int finished = 0;
    auto program = [&](int which) {
        // `which` is copied into each program, and the shared results are captured by reference.
        // Each program runs COM in its own multithreaded apartment.
        return [&, which](std::u16string_view) {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            HANDLE on = CreateEvent(nullptr, TRUE, FALSE, u"dvbt-first-on");
            HANDLE done = CreateEvent(nullptr, TRUE, FALSE, u"dvbt-second-done");
            // The second program waits until the first holds full screen, so the two take it in a
            // known order.
            if (which == 1)
                WaitForSingleObject(on, INFINITE);
            TestPlayer player;
            EXPECT_EQ(player.CreateFilter(), 1);
            player.SetPreviewWindow(nullptr);
            IVideoWindow* window = nullptr;
            EXPECT_EQ(player.m_pVideoRenderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
            // Each program sets its own drain value, 0x100 or 0x101, before full screen, so the
            // restored value shows whose drain came back.
            window->put_MessageDrain(0x100 + which);
            EXPECT_EQ(player.SetFullScreen(1), 1);
            // The first program keeps full screen until the second has taken it and given it back,
            // so full screen is given up in the reverse order.
            if (which == 0) {
                SetEvent(on);
                WaitForSingleObject(done, INFINITE);
            }
            EXPECT_EQ(player.SetFullScreen(0), 1);
            window->get_MessageDrain(&restored[which]);
            window->Release();
            if (which == 1)
                SetEvent(done);
            player.DestroyFilter();
            CloseHandle(on);
            CloseHandle(done);
            CoUninitialize();
            ++finished;
            return 0;
        };
    };
    device->programs().add(u"\\first.exe", program(0));
    device->programs().add(u"\\second.exe", program(1));
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(u"\\first.exe", u"", error));
    ASSERT_TRUE(device->create_process(u"\\second.exe", u"", error));
    // Waits until both programs have incremented `finished` or the 60,000 limit runs out; the
    // ASSERT then catches a timeout.
    device->run_until([&] { return finished == 2; }, 60'000);
    ASSERT_EQ(finished, 2);
    EXPECT_EQ(restored[0], 0x100);
    EXPECT_EQ(restored[1], 0x101);
    CloseHandle(first_on);
    CloseHandle(second_done);
}

TEST_F(TsPlayerTest, TheThinWrappersReachTheirFilters)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);

        // Renderer flag: the default record after the wiring, the caller's own read back.
        VrenderModeFlag flag {};
        EXPECT_EQ(player.GetVideoRendererFlag(flag), 1);
        // After the wiring, the flag holds mode 1 over the whole 480 x 272 plane.
        EXPECT_EQ(std::vector<DWORD>({ flag.mode, flag.left, flag.top, flag.width, flag.height }), std::vector<DWORD>({ 1, 0, 0, 480, 272 }));
        VrenderModeFlag mine { 1, 10, 20, 200, 100, { 1, 2, 3, 4, 5 } };
        EXPECT_EQ(player.SetVideoRendererFlag(&mine), 1);
        EXPECT_EQ(player.GetVideoRendererFlag(flag), 1);
        // The whole record must come back byte for byte, its trailing array included.
        EXPECT_EQ(std::memcmp(&flag, &mine, sizeof(flag)), 0);
        // A null record answers 1 and restores the default, so the width reads 480 again.
        EXPECT_EQ(player.SetVideoRendererFlag(nullptr), 1);
        EXPECT_EQ(player.GetVideoRendererFlag(flag), 1);
        EXPECT_EQ(flag.width, 480u);

        // Receive callbacks, clear, channel mode, select by name.
        auto callback = [](DWORD, void*, void*) { return 0; };
        int context = 0;
        EXPECT_EQ(player.SetInformationReceiveCallback(callback, &context), 1);
        ReceiveCallback read_callback = nullptr;
        void* read_context = nullptr;
        EXPECT_EQ(player.GetInformationReceiveCallback(&read_callback, &read_context), 1);
        EXPECT_EQ(read_callback, static_cast<ReceiveCallback>(callback));
        EXPECT_EQ(read_context, &context);
        EXPECT_EQ(player.SetTeletextReceiveCallback(callback, &context), 1);
        auto teletext_calls = player.layer<ZezTeletextDecoder>(player.m_pTeletext)->calls();
        ASSERT_FALSE(teletext_calls.empty());
        // The teletext setter forwards to the decoder, so the decoder's latest call is
        // SetReceiveCallback.
        EXPECT_EQ(teletext_calls.back().operation, ZezTeletextDecoder::Operation::SetReceiveCallback);
        EXPECT_EQ(player.ClearPSIParser(255), 1);
        // The parser accepts selector 255 and refuses 7. The wrapper reports the refusal as 0, and
        // the recorded call shows E_INVALIDARG.
        EXPECT_EQ(player.ClearPSIParser(7), 0) << "the parser refuses another selector";
        auto parser_calls = player.layer<ZezPsiParser>(player.m_pPsiParser)->calls();
        ASSERT_GE(parser_calls.size(), 2u);
        EXPECT_EQ(parser_calls.back().operation, ZezPsiParser::Operation::ClearTables);
        EXPECT_EQ(parser_calls.back().result, E_INVALIDARG);
        EXPECT_EQ(player.SetAudioChannelMode(1), 1);
        EXPECT_EQ(player.SetAudioChannelMode(7), 0) << "the decoder refuses another mode";
        EXPECT_EQ(player.ChannelSelect(u"channel-24.json"), 1);
        // The name is passed through to the tuner's select-by-name call unchanged, exactly once.
        auto by_name = calls_of(*player.layer<TccDvbtTuneFilter>(player.m_pTuner), TccDvbtTuneFilter::Operation::SelectChannelByName);
        ASSERT_EQ(by_name.size(), 1u);
        EXPECT_EQ(by_name[0].text, u"channel-24.json");

        // Playing: tick counts, the resolution event, capture and a preview frame.
        tune_default_service(player);
        // This is called before Run so the resolution event is armed and shows up among the events
        // after two seconds of play.
        EXPECT_EQ(player.InitForResolutionMsg(), 1);
        EXPECT_EQ(player.Run(), 0u);
        Sleep(2'000);
        DWORD video_tick = 0, audio_tick = 0;
        EXPECT_EQ(player.GetLastReceiveTickCount(&video_tick), 1);
        EXPECT_EQ(player.GetLastAudioReceiveTickCount(&audio_tick), 1);
        // Both tick counts must be less than 500 old after two seconds of play, which shows video
        // and audio are still arriving.
        EXPECT_GT(video_tick, GetTickCount() - 500);
        EXPECT_GT(audio_tick, GetTickCount() - 500);
        std::set<long> events;
        TsGraphEvent event {};
        // GetEventCode answers 0 once the queue is empty, which ends the loop.
        while (player.GetEventCode(&event))
            events.insert(event.code);
        EXPECT_TRUE(events.count(EC_VIDEO_RESOLUTION)) << "the re-armed resolution event";

        // 720 x 480 x 3 / 2 = 518,400 bytes holds one whole YUV420 frame; a 10-byte limit is
        // refused with 0.
        std::vector<BYTE> frame(720 * 480 * 3 / 2);
        int width = 0, height = 0, bytes = 0;
        EXPECT_EQ(player.CaptureCurrentSampleBufferYuv420(frame.data(), &width, &height, &bytes, DWORD(frame.size())), 1);
        EXPECT_EQ(width, 720);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(player.CaptureCurrentSampleBufferYuv420(frame.data(), &width, &height, &bytes, 10), 0);

        struct Preview {
            int calls = 0;
            unsigned long bytes = 0;
        } preview;
        // The thumbnail buffer is 112 x 64 x 2 = 14,336 bytes. The callback is expected once
        // within 500 and reports 112 x 64 x 3 / 2 = 10,752.
        std::vector<BYTE> thumbnail(112 * 64 * 2);
        auto on_preview = [](DWORD value, unsigned char*, void* context) {
            auto& seen = *static_cast<Preview*>(context);
            ++seen.calls;
            seen.bytes = value;
            return 0;
        };
        EXPECT_EQ(player.SetPreview(thumbnail.data(), 112, 64, on_preview, &preview), 1);
        Sleep(500);
        EXPECT_EQ(preview.calls, 1);
        EXPECT_EQ(preview.bytes, 112u * 64 * 3 / 2);
        // Null arguments turn the preview off and still answer 1.
        EXPECT_EQ(player.SetPreview(nullptr, 0, 0, nullptr, nullptr), 1);

        player.Stop();
        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();

        // Without filters every wrapper answers 0.
        TestPlayer empty;
        DWORD value = 0;
        EXPECT_EQ(empty.SetVideoRendererFlag(nullptr), 0);
        EXPECT_EQ(empty.GetLastReceiveTickCount(&value), 0);
        EXPECT_EQ(empty.SetChannel(&value, 1), 0);
        EXPECT_EQ(empty.ClearPSIParser(0), 0);
        EXPECT_EQ(empty.EnableRecord(1, u"\\NAND\\x.ts", 0), 0);
        EXPECT_EQ(empty.SetFullScreen(1), 0);
        EXPECT_EQ(empty.GetEventCode(&event), 0u);
    });
}

TEST_F(TsPlayerTest, ARecordingIsATransportStreamFfprobeReads)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        tune_default_service(player);
        // With 0 and an empty list, the tuner call still answers 1 before the recording starts.
        EXPECT_EQ(player.MapPIDToTuner(0, nullptr, 0), 1);
        EXPECT_EQ(player.EnableRecord(1, u"\\NAND\\Mountain News_20261211120000.ts", 0), 1);
        player.Run();
        Sleep(3'000);
        // Turning recording off ignores the path: no ignored.ts file appears on the volume.
        EXPECT_EQ(player.EnableRecord(0, u"\\NAND\\ignored.ts", 0), 1);
        player.Stop();
        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
    auto folder = device->component<Volumes>().host_folder(VolumeId::Nand);
    EXPECT_FALSE(std::filesystem::exists(folder / "ignored.ts")) << "off records nothing";
    auto file = folder / "Mountain News_20261211120000.ts";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Prints one codec name per stream. 2>&1 adds the tool's errors to the output shown on
    // failure, and the quotes keep the space in the file name.
    std::string command = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "' 2>&1";
    FILE* probe = popen(command.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), probe))
        output += buffer;
    // pclose returns the tool's exit status, so 0 means the file parsed without error.
    EXPECT_EQ(pclose(probe), 0) << output;
    EXPECT_NE(output.find("mpeg2video"), std::string::npos) << output;
    EXPECT_NE(output.find("mp2"), std::string::npos) << output;
}

// The default multiplex connected for play and run: the picture on the video plane under the
// key, the sound in the audio renderer's stream, and event 13 queued by each run. The screenshot
// is kept for a person to look at.
TEST_F(TsPlayerTest, ADefaultMultiplexPlaysPictureAndSound)
{
    test::DecodedPng shot;
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        tune_default_service(player);
        // Two runs check that each Run queues the clock event again and that playback resumes
        // after a stop.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(player.Run(), 0u);
            Sleep(2'000);
            std::vector<long> codes;
            // GetEventCode is called once for each notification drained from the window; each call
            // must yield an event.
            for (int i = tv_notifications(window); i > 0; --i) {
                TsGraphEvent event {};
                EXPECT_EQ(player.GetEventCode(&event), 1u);
                codes.push_back(event.code);
            }
            EXPECT_EQ(std::count(codes.begin(), codes.end(), EC_CLOCK_CHANGED), 1);
            if (run == 0)
                shot = test::review_screenshot(*device, "tv_player_default_multiplex");
            // Stop clears the tuner's PID filter and hides the picture, so the tuner and both pins
            // are mapped again before the next run.
            player.Stop();
            ULONG video = video_pid, audio = audio_pid;
            USHORT passing[] = { 0, USHORT(video_pid), USHORT(audio_pid) };
            player.MapPIDToTuner(1, passing, 3);
            player.MapPIDToDemuxer(u"Video", &video, 1, MEDIA_ELEMENTARY_STREAM, 1);
            player.MapPIDToDemuxer(u"Audio", &audio, 1, MEDIA_ELEMENTARY_STREAM, 1);
        }
        auto* audio = player.layer<AudioRenderer>(player.m_pAudioRenderer);
        int loud = 0;
        // A block counts as loud when either channel peaks above 1000; more than 10 such blocks
        // means sound reached the renderer.
        for (auto& block : audio->blocks())
            loud += block.peaks[0] > 1000 || block.peaks[1] > 1000;
        EXPECT_GT(loud, 10) << "no sound in the PCM stream";
        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
    ASSERT_EQ(shot.width, 480u);
    int picture = 0;
    std::set<uint16_t> colours;
    // Only the top 240 rows are scanned, the key's area. Pixels that are neither black nor the key
    // colour count as picture.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 480; ++x) {
            uint16_t pixel = shot.pixel_565(x, y);
            colours.insert(pixel);
            picture += pixel != 0 && pixel != Gdi::video_key_565;
        }
    }
    // More than 360 x 240 / 2 = 43,200 picture pixels and over 8 colours are needed, so a flat
    // fill does not pass.
    EXPECT_GT(picture, 360 * 240 / 2);
    EXPECT_GT(colours.size(), 8u);
    // Row 260 lies below the 240-row key, where the page must stay white.
    EXPECT_EQ(shot.pixel_565(240, 260), 0xFFFF) << "the page under the picture";
}
