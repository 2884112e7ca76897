// Creating, adding, wiring and tearing down the television graph against the vendor's filters.

#include "dvbt/tests/TsPlayerTest.h"

#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/chipfilters/tests/kit/TvGraph.h"

#include <cstdio>
#include <sstream>
#include <type_traits>

using namespace kivo;
using namespace dvbt_test;

// A copy would share the references and the owned records and free them twice.
static_assert(!std::is_copy_constructible_v<CTsPlayer> && !std::is_copy_assignable_v<CTsPlayer>);

namespace {

// The class id's four 32-bit words in hexadecimal without leading zeros, read off its text
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as the words lie in memory (little-endian).
std::string words_of(const std::string& text)
{
    // The lambda reads the two hex digits at one offset of the text. The tail offsets are the
    // sixteen digits of the last two groups, stepping over the dash between them, so they give the
    // id's final eight bytes in order.
    auto byte = [&](size_t at) { return std::stoul(text.substr(at, 2), nullptr, 16); };
    unsigned long data1 = std::stoul(text.substr(1, 8), nullptr, 16);
    unsigned long data2 = std::stoul(text.substr(10, 4), nullptr, 16), data3 = std::stoul(text.substr(15, 4), nullptr, 16);
    const size_t tail[8] = { 20, 22, 25, 27, 29, 31, 33, 35 };
    // The four bytes are packed lowest first, the order a little-endian load would give. For
    // "{E436EBB3-524F-11CE-9F53-0020AF0BA770}" the bytes 9F 53 00 20 give word3 0x2000539F, and AF
    // 0B A7 70 give word4 0x70A70BAF.
    unsigned long word3 = byte(tail[0]) | byte(tail[1]) << 8 | byte(tail[2]) << 16 | byte(tail[3]) << 24;
    unsigned long word4 = byte(tail[4]) | byte(tail[5]) << 8 | byte(tail[6]) << 16 | byte(tail[7]) << 24;
    std::ostringstream out;
    // The words run together with no separator and no zero padding, in lower case because
    // std::uppercase is not set. The example id gives "e436ebb311ce524f2000539f70a70baf", and a
    // word 0x0000ABCD would add only "abcd".
    out << std::hex << data1 << (data2 | data3 << 16) << word3 << word4;
    return out.str();
}

// "(0x%x=%d)" of a result.
std::string hr_text(HRESULT hr)
{
    // Forty bytes hold "(0x", eight hex digits, "=", a signed decimal of up to eleven characters
    // and ")", with room to spare. The hex shows the result as unsigned and the decimal as a
    // signed int, so a failure code reads negative after the "=".
    char text[40];
    std::snprintf(text, sizeof(text), "(0x%x=%d)", unsigned(hr), int(hr));
    return text;
}

// Whether each connection of the play wiring stands: its output pin connected to its input pin,
// the filters found by their names in the player's graph.
std::vector<bool> links_of(const CTsPlayer& player)
{
    // FindFilterByName leaves found null when no filter has that name, which gives an empty
    // reference; pin_of then treats that as no filter.
    auto find = [&](const WCHAR* name) {
        IBaseFilter* found = nullptr;
        player.m_pGraph->FindFilterByName(name, &found);
        return ComRef<IBaseFilter>::adopt(found);
    };
    auto pin_of = [](IBaseFilter* filter, const WCHAR* name) {
        IPin* pin = nullptr;
        // With no filter the pin stays null, so a missing filter reads as a broken link instead of
        // a call through null.
        if (filter)
            filter->FindPin(name, &pin);
        return ComRef<IPin>::adopt(pin);
    };
    std::vector<bool> links;
    // The result has one entry per connection in tv_play_wiring's order. The tests below rely on
    // it: the first two entries are the scan links and the first five are the preview links.
    for (auto& c : test::tv_play_wiring()) {
        auto out = pin_of(find(c.out_filter).get(), c.out_pin);
        auto in = pin_of(find(c.in_filter).get(), c.in_pin);
        IPin* peer = nullptr;
        // The short-circuit skips ConnectedTo when either pin is missing, so peer stays null. A
        // link only stands when the output pin's peer is exactly this input pin, not just any pin.
        bool stands = out && in && out->ConnectedTo(&peer) == S_OK && peer == in.get();
        // ConnectedTo hands back a reference to the peer. Only the pointer is compared, so the
        // reference is released at once.
        if (peer)
            peer->Release();
        links.push_back(stands);
    }
    return links;
}

} // namespace

TEST_F(TsPlayerTest, PlayWiringAttachesTheWindowsTheNotifyAndTheAudioClock)
{
    // run passes the window to the callback. The checks after it, on live filters and boxes, only
    // hold once run has returned and the player has been destroyed.
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        // Mode 3 is what a play connection leaves. The modes test below sees 7 after a scan
        // connection, and -1 when nothing is connected.
        EXPECT_EQ(player.m_nConnectMode, 3);
        EXPECT_EQ(links_of(player), std::vector<bool>(11, true));

        // The graph's names for the twelve filters.
        for (auto& made : test::tv_filters()) {
            IBaseFilter* found = nullptr;
            EXPECT_EQ(player.m_pGraph->FindFilterByName(made.name, &found), S_OK) << to_utf8(made.name);
            if (found)
                found->Release();
        }

        // The check reads back what the test graph recorded of the video-window settings the
        // player made.
        VideoWindowRecord video = player.graph()->video_window();
        RECT client {};
        GetClientRect(window, &client);
        EXPECT_EQ(video.owner, reinterpret_cast<OAHWND>(window));
        EXPECT_EQ(video.drain, reinterpret_cast<OAHWND>(window));
        EXPECT_EQ(video.style, long(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        // The four values are compared as one vector, so a failure prints all of them. The video
        // fills the client area from its origin.
        EXPECT_EQ(std::vector<long>({ video.left, video.top, video.width, video.height }),
            std::vector<long>({ 0, 0, client.right, client.bottom }));

        // The audio renderer's clock drives the graph.
        IMediaFilter* graph_filter = nullptr;
        // ASSERT stops the test here, because graph_filter is used next.
        ASSERT_EQ(player.m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&graph_filter)), S_OK);
        IReferenceClock *sync = nullptr, *audio_clock = nullptr;
        EXPECT_EQ(graph_filter->GetSyncSource(&sync), S_OK);
        ASSERT_EQ(player.m_pAudioRenderer->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&audio_clock)), S_OK);
        // The graph's sync source must be set, and it must be the very object the audio renderer
        // gives as its reference clock.
        EXPECT_NE(sync, nullptr);
        EXPECT_EQ(sync, audio_clock);
        // Each of the three holds a reference from GetSyncSource or QueryInterface. Null pointers
        // are skipped, so a failed EXPECT above does not lead to a call through null.
        for (IUnknown* held : std::initializer_list<IUnknown*> { sync, audio_clock, graph_filter }) {
            if (held)
                held->Release();
        }

        // The demultiplexer's clock instead, and none.
        auto sync_source = [&] {
            IMediaFilter* filter = nullptr;
            IReferenceClock* clock = nullptr;
            // Unlike above, no result is checked here. It relies on the graph's IMediaFilter query
            // having already succeeded once.
            player.m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
            filter->GetSyncSource(&clock);
            filter->Release();
            if (clock)
                clock->Release(); // the graph keeps it
            // The pointer is returned as void*, only to compare its address with any interface
            // pointer.
            return static_cast<void*>(clock);
        };
        IReferenceClock* demux_clock = nullptr;
        ASSERT_EQ(player.m_pDemux->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&demux_clock)), S_OK);
        // SetSync2Audio(0, 1) puts the demultiplexer's clock on the graph, (0, 0) puts none, and
        // (1, 1) is checked only for its return of 1.
        EXPECT_EQ(player.SetSync2Audio(0, 1), 1);
        EXPECT_EQ(sync_source(), demux_clock);
        // This reference came from the query above. It is released after the comparison; the graph
        // holds its own.
        demux_clock->Release();
        EXPECT_EQ(player.SetSync2Audio(0, 0), 1);
        EXPECT_EQ(sync_source(), nullptr);
        EXPECT_EQ(player.SetSync2Audio(1, 1), 1);

        // The library's own notifications.
        player.PostNotifyMessage(TSN_PIDS_MAPPED, 5);
        MSG notice {};
        // PM_REMOVE takes the message off the queue. The range admits only WM_TSPLAYER_NOTIFY, so
        // the later peek for graph events does not see this message.
        ASSERT_TRUE(PeekMessage(&notice, window, WM_TSPLAYER_NOTIFY, WM_TSPLAYER_NOTIFY, PM_REMOVE));
        EXPECT_EQ(notice.wParam, WPARAM(TSN_PIDS_MAPPED));
        EXPECT_EQ(notice.lParam, 5);

        // Each event of the graph posts one notify message with lParam 0.
        DWORD channel = default_channel;
        // The channel is given as an array with a count of one, and it is set before Run.
        ASSERT_EQ(player.SetChannel(&channel, 1), 1);
        EXPECT_EQ(player.Run(), 0u);
        // The pause gives the graph time to raise its first event and post the notify message.
        Sleep(100);
        MSG message {};
        ASSERT_TRUE(PeekMessage(&message, window, WM_DSHOW_GRAPH_NOTIFY, WM_DSHOW_GRAPH_NOTIFY, PM_REMOVE));
        EXPECT_EQ(message.lParam, 0);
        TsGraphEvent event { 0, 0, 0 };
        EXPECT_EQ(player.GetEventCode(&event), 1u);
        EXPECT_EQ(event.code, EC_CLOCK_CHANGED);
        // With the queue empty, the call returns 0 and sets the code to -1. Each event therefore
        // takes one call.
        EXPECT_EQ(player.GetEventCode(&event), 0u) << "one event per call";
        EXPECT_EQ(event.code, -1);

        // Teardown goes in order: stop, disconnect, remove the filters from the graph, destroy
        // them. The disconnect breaks all eleven links.
        player.Stop();
        EXPECT_EQ(player.DisconnectFilterForPlay(), 1);
        EXPECT_EQ(links_of(player), std::vector<bool>(11, false));
        EXPECT_EQ(player.RemoveFilter(), 1);
        EXPECT_EQ(player.DestroyFilter(), 1);
    });
    // Every filter has been released by the time run returns, and no box was shown anywhere in the
    // test.
    EXPECT_EQ(live_filters(), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TsPlayerTest, AFailedCreationShowsItsBoxAndLeavesNothingAlive)
{
    // Each case pairs a class with its id in text form, which builds the expected message, and the
    // failure suffix its box must end with.
    struct Case {
        const CLSID* clsid;
        const char* id_text;
        const char* failure;
    } cases[] = {
        { &CLSID_FilterGraph, "{E436EBB3-524F-11CE-9F53-0020AF0BA770}", "CLSID_FilterGraph fail" },
        { &CLSID_TCCDVBTTuneFilter, "{C5784265-C9D0-4009-9671-F3C897DBF045}", "CLSID_TCCDVBTTuneFilter fail" },
        { &CLSID_RaruTsDemuxer, "{DD3AD1F6-E8CD-4536-9D2A-A2B319838AC3}", "CLSID_RaruTsDemuxer fail" },
        { &CLSID_MPG2DEC, "{46A7CB23-2578-407D-ABA0-5E0B5745093F}", "CLSID_MPG2DEC fail" },
        { &CLSID_TCCSPLITTER, "{B3DB1703-4009-4114-A0C1-FB29C09E6E88}", "CLSID_TCCSPLITTER fail" },
        { &CLSID_ZezVideoRenderer, "{CD0FB4F0-69F3-4FA5-B42A-08DC41516B3A}", "CLSID_TCCVREND fail" },
        { &CLSID_TCCMP2DEC, "{7003B1E2-09E9-400D-BAEA-0E580414D6EF}", "CLSID_TCCMP2DEC fail" },
        { &CLSID_AudioRender, "{E30629D1-27E5-11CE-875D-00608CB78066}", "CLSID_AudioRender fail" },
        { &CLSID_Zez_PsiParser3, "{01C00293-B361-4BE0-9A45-C9D7010F8E6E}", "CLSID_Zez_PsiParser3 fail" },
        { &CLSID_TeletextDecoder, "{97B86203-A4A1-47EB-9991-8FF9C2E304BC}", "CLSID_TeletextDecoder fail" },
        { &CLSID_DVBSubtitleDecoder, "{93BAA857-22A4-4F08-A12F-BA13AF08379C}", "CLSID_DVBSubtitleDecoder fail" },
        { &CLSID_NullRenderer, "{0D906462-D3CD-4D83-A5F9-1B48A0DCAE8F}", "CLSID_NullRenderer fail" },
        { &CLSID_TCCIMGRENDFILTER, "{7E818B71-A29B-4B4D-9D91-313096B44B69}", "CLSID_TCCIMGRENDFILTER fail" },
    };
    // The device's class table can make creation of one class fail with a chosen result.
    auto& classes = device->component<ComClassTable>();
    for (auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // The failure is armed before the player exists and cleared after run, so each case fails
        // only its own class.
        classes.fail(*c.clsid, E_OUTOFMEMORY);
        // The count is taken first because boxes pile up across the cases.
        size_t boxes_before = boxes().size();
        run([&](HWND) {
            TestPlayer player;
            // Whichever class fails, CreateFilter returns 0 and leaves the graph, the tuner, the
            // image renderer and the subtitler null. live_filters then shows that whatever was
            // made before the failure was released.
            EXPECT_EQ(player.CreateFilter(), 0);
            EXPECT_EQ(player.m_pGraph, nullptr);
            EXPECT_EQ(player.m_pTuner, nullptr);
            EXPECT_EQ(player.m_pImageRenderer, nullptr);
            EXPECT_EQ(player.m_pSubtitler, nullptr);
        });
        // The failure is cleared so that the next case's creation of this class succeeds.
        classes.clear_failure(*c.clsid);
        EXPECT_EQ(live_filters(), 0);
        auto shown = boxes();
        // ASSERT stops the case here, because back() is read next.
        ASSERT_EQ(shown.size(), boxes_before + 1) << "one box: the later creations are skipped";
        EXPECT_EQ(shown.back().caption, u"DVBTFilterGraph");
        EXPECT_EQ(shown.back().owner, nullptr);
        // The expected message prints the id as its four words, built by words_of.
        std::string words = words_of(c.id_text);
        EXPECT_EQ(to_utf8(shown.back().text), "[FAIL]CoCreateInstance(" + words + "), " + c.failure);
        char hr[16];
        // The result goes into the debug line as bare lower-case hex, without "0x".
        std::snprintf(hr, sizeof(hr), "%x", unsigned(E_OUTOFMEMORY));
        EXPECT_TRUE(debug_written("[FAIL]CoCreateInstance(" + words + ") hr=" + hr + "\r\n"));
    }
}

TEST_F(TsPlayerTest, ARefusedTunerModeKeepsTheFilters)
{
    kit.set_tuner(false, true); // no tuner fitted: the mode is refused
    run([&](HWND) {
        TestPlayer player;
        // CreateFilter answers 0 but, unlike a failed creation, keeps everything it made. Thirteen
        // objects stay alive.
        EXPECT_EQ(player.CreateFilter(), 0);
        EXPECT_NE(player.m_pTuner, nullptr);
        EXPECT_NE(player.m_pImageRenderer, nullptr);
        EXPECT_NE(player.m_pSubtitler, nullptr);
        EXPECT_EQ(live_filters(), 13);
        // The objects are only released because the test destroys them itself. The check after run
        // shows none are left.
        player.DestroyFilter();
    });
    // The refusal shows up only as a debug line; the check below finds no box.
    EXPECT_TRUE(debug_written("fail to set tuner\r\n"));
    EXPECT_EQ(live_filters(), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TsPlayerTest, ARefusedConnectionUndoesTheWholeWiring)
{
    // A pin that cannot be found (the parser gone), and a pair the graph refuses (the audio
    // renderer taken out of the graph).
    struct Case {
        const char* what;
        // spoil breaks the set-up after AddFilter. A filter it takes off the player is handed back
        // through put_aside, so it can be restored before teardown.
        std::function<void(TestPlayer&, IBaseFilter*& put_aside)> spoil;
        std::vector<std::string> boxes;
    } cases[] = {
        { "pin not found",
            [](TestPlayer& player, IBaseFilter*& aside) {
                // The parser is only forgotten by the player. It stays in the graph and alive, so
                // links_of still finds it by name.
                aside = player.m_pPsiParser;
                player.m_pPsiParser = nullptr;
            },
            { "FindPin Input fail", "FindPin Input fail" } },
        { "connection refused",
            [](TestPlayer& player, IBaseFilter*&) { player.m_pGraph->RemoveFilter(player.m_pAudioRenderer); },
            { "Failed to connect audio decoder and audio renderer.\r\n" + hr_text(VFW_E_NOT_IN_GRAPH) } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t boxes_before = boxes().size();
        run([&](HWND window) {
            TestPlayer player;
            // ASSERT stops here, because everything after needs the filters made and added.
            ASSERT_EQ(player.CreateFilter(), 1);
            ASSERT_EQ(player.AddFilter(), 1);
            // Both windows are set so that a successful connection would attach them. The owner
            // check below shows the failed connection attached neither.
            player.SetNotifyWindow(window);
            player.SetPreviewWindow(window);
            IBaseFilter* aside = nullptr;
            c.spoil(player, aside);
            // Even links made before the failing one are undone: the mode returns to -1 and none
            // of the eleven links stands.
            EXPECT_EQ(player.ConnectFilterForPlay(), 0);
            EXPECT_EQ(player.m_nConnectMode, -1);
            EXPECT_EQ(links_of(player), std::vector<bool>(11, false));
            EXPECT_EQ(player.graph()->video_window().owner, 0) << "no window attached";
            // The parser goes back before RemoveFilter and DestroyFilter so it is released with
            // the rest. Without this, live_filters would not reach zero.
            if (aside)
                player.m_pPsiParser = aside;
            player.RemoveFilter();
            player.DestroyFilter();
        });
        auto shown = boxes();
        // Each case adds exactly its listed boxes, in order.
        ASSERT_EQ(shown.size(), boxes_before + c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(shown[boxes_before + i].caption, u"DVBTFilterGraph");
            // Only the leading part of each text is compared, so anything after the expected words
            // does not matter.
            EXPECT_EQ(to_utf8(shown[boxes_before + i].text).substr(0, c.boxes[i].size()), c.boxes[i]);
        }
    }
    // This is checked once after both cases, since the debug output accumulates.
    EXPECT_TRUE(debug_written("FindPin fail hr=80004005\r\n")) << "the undo's disconnect of the missing pin";
    EXPECT_EQ(live_filters(), 0);
}

TEST_F(TsPlayerTest, ConnectionModesAndWhatEachDisconnectTouches)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        // The count is taken now, to show that the repeated connects below make no tuner call.
        size_t tuner_calls = tuner->calls().size();
        // Connecting while connected changes nothing.
        EXPECT_EQ(player.ConnectFilterForScan(), 1);
        EXPECT_EQ(player.ConnectFilterForPreview(), 1);
        EXPECT_EQ(player.ConnectFilterForPlay(), 1);
        EXPECT_EQ(player.m_nConnectMode, 3);
        EXPECT_EQ(tuner->calls().size(), tuner_calls) << "the scan mode was not set";

        // Disconnecting for scan after play breaks the scan's two links only.
        EXPECT_EQ(player.DisconnectFilterForScan(), 1);
        EXPECT_EQ(player.m_nConnectMode, -1);
        std::vector<bool> play_links_left(11, true);
        play_links_left[0] = play_links_left[1] = false;
        EXPECT_EQ(links_of(player), play_links_left);
        // With nothing connected the call still returns 1.
        EXPECT_EQ(player.DisconnectFilterForScan(), 1) << "nothing connected";

        // The scan wiring turns the tuner's scan mode on, and off again.
        player.DisconnectFilterForPlay(); // mode -1: does nothing
        EXPECT_EQ(links_of(player), play_links_left);
        // Forcing mode 3 makes the next play disconnect act. It takes down the nine links left, so
        // the scan connects from a clean graph.
        player.m_nConnectMode = 3;
        player.DisconnectFilterForPlay();
        EXPECT_EQ(player.ConnectFilterForScan(), 1);
        EXPECT_EQ(player.m_nConnectMode, 7);
        DWORD scan = 0;
        // Tuner property 7 reads 1 while the scan wiring is up and 0 after its disconnect.
        EXPECT_EQ(tuner->GetProperty(7, &scan), S_OK);
        EXPECT_EQ(scan, 1u);
        EXPECT_EQ(player.DisconnectFilterForScan(), 1);
        EXPECT_EQ(tuner->GetProperty(7, &scan), S_OK);
        EXPECT_EQ(scan, 0u);

        // Preview: the first five links, no window attached by it.
        EXPECT_EQ(player.ConnectFilterForPreview(), 1);
        // The expected list marks the first five connections of the play wiring as standing and
        // the rest as broken.
        std::vector<bool> preview(11, false);
        std::fill(preview.begin(), preview.begin() + 5, true);
        EXPECT_EQ(links_of(player), preview);
        EXPECT_EQ(player.DisconnectFilterForPreview(), 1);
        EXPECT_EQ(links_of(player), std::vector<bool>(11, false));

        player.RemoveFilter();
        player.DestroyFilter();
    });
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(live_filters(), 0);
}

TEST_F(TsPlayerTest, TeardownOnAFreshObjectAndBrolmInit)
{
    run([&](HWND window) {
        TestPlayer fresh;
        // On an object that made nothing, both teardown calls still return 1. The graph stays null
        // and the mode stays -1.
        EXPECT_EQ(fresh.RemoveFilter(), 1);
        EXPECT_EQ(fresh.DestroyFilter(), 1);
        EXPECT_EQ(fresh.m_pGraph, nullptr);
        EXPECT_EQ(fresh.m_nConnectMode, -1);
        EXPECT_EQ(fresh.m_bDestinationFlag, 1u);

        // BrolmInit forgets the set-up's references without releasing them, and resets the
        // connection mode, the run, mute and result flags and the radio picture; windows,
        // destinations, volume and callback stay.
        TestPlayer player;
        ASSERT_EQ(player.CreateFilter(), 1);
        IGraphBuilder* graph = player.m_pGraph;
        // The extra reference keeps the graph alive after BrolmInit forgets it. It is released
        // twice at the end: once for this AddRef and once for the set-up reference BrolmInit
        // dropped.
        graph->AddRef();
        // The count is taken after CreateFilter, so an unchanged count after BrolmInit shows it
        // released nothing.
        int live_before = live_filters();
        auto callback = [](DWORD, void*, void*) { return 0; };
        int context = 0;
        player.SetAppCallback(callback, &context);
        player.SetNotifyWindow(window);
        player.SetPreviewWindow(window);
        // After two calls, the second value is the current destination and the first the previous
        // one, as checked after BrolmInit.
        player.SetDestination(1);
        player.SetDestination(6);
        player.m_nVolumeLevel = 9;
        player.m_nConnectMode = 7;
        player.m_bRunning = 1;
        player.m_bMute = 1;
        player.m_dwLastResult = 21;
        // A buffer is put in the radio picture field so that BrolmInit's reset of it to null can
        // be seen.
        player.m_pRadioBG = new BYTE[RADIO_BG_BYTES];
        // The twelve filter pointers are copied before BrolmInit nulls the fields, so the test can
        // still release them itself.
        std::vector<IBaseFilter*> filters { player.m_pTuner, player.m_pDemux, player.m_pVideoDecoder, player.m_pSplitter,
            player.m_pVideoRenderer, player.m_pAudioDecoder, player.m_pAudioRenderer, player.m_pPsiParser, player.m_pTeletext,
            player.m_pSubtitle, player.m_pNullRenderer, player.m_pImageRenderer };
        player.BrolmInit();

        EXPECT_EQ(live_filters(), live_before) << "nothing released";
        EXPECT_EQ(player.m_pGraph, nullptr);
        EXPECT_EQ(player.m_pTuner, nullptr);
        EXPECT_EQ(player.m_pImageRenderer, nullptr);
        EXPECT_EQ(player.m_pSubtitler, nullptr);
        EXPECT_EQ(player.m_pRadioBG, nullptr);
        EXPECT_EQ(player.m_nConnectMode, -1);
        // The destination flag returns to 1, the value a fresh object starts with.
        EXPECT_EQ(player.m_bDestinationFlag, 1u);
        EXPECT_EQ(player.m_bRunning, 0u);
        EXPECT_EQ(player.m_bMute, 0u);
        EXPECT_EQ(player.m_dwLastResult, 0u);
        EXPECT_EQ(player.m_hNotifyWnd, window);
        EXPECT_EQ(player.m_hPreviewWnd, window);
        EXPECT_EQ(player.m_dwDestination, 6u);
        EXPECT_EQ(player.m_dwPrevDestination, 1u);
        EXPECT_EQ(player.m_nVolumeLevel, 9u);
        EXPECT_EQ(player.m_pAppContext, &context);
        EXPECT_NE(player.m_pAppCallback, nullptr);

        // What the set-up made is still the caller's to let go.
        for (IBaseFilter* filter : filters)
            filter->Release();
        graph->Release();
        graph->Release();
    });
    EXPECT_EQ(live_filters(), 0);
}
