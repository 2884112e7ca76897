// The twelve filters together on a default multiplex of a fresh device: the tuner receives the
// radio's channel 24 (made by the multiplex builder from its description and the build's streams),
// the demultiplexer hands it to the real parser, decoders and renderers, and what comes out is
// checked against the description itself.

#include "platform/chipfilters/tests/kit/TvGraph.h"
#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "world/broadcast/testkit/RadioTestKit.h"

#include "platform/chipfilters/VendorFilters.h"
#include "platform/com/ComClassTable.h"
#include "platform/dshow/Filter.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/SimMutex.h"
#include "world/broadcast/DefaultMultiplexes.h"
#include "world/broadcast/MultiplexBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every test tunes this channel, and its description is read from channel-24.json in the built-in
// descriptions folder.
constexpr DWORD test_channel = 24;

MultiplexDescription default_description(DWORD channel)
{
    auto path = DefaultMultiplexFolders::built_in().descriptions / ("channel-" + std::to_string(channel) + ".json");
    // A file that cannot be opened yields empty text, which is handed to the parser like any
    // other.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto description = parse_multiplex_description(text.str(), error);
    if (!description)
        throw std::runtime_error(path.string() + ": " + error);
    return *description;
}

std::vector<uint8_t> encoded(const DvbText& text)
{
    // Service names and event titles are compared as these encoded bytes, because the parser
    // delivers raw bytes, not decoded text.
    return encode_dvb_text(text).value_or(std::vector<uint8_t> { 0xEE });
}

int64_t seconds_of(const SYSTEMTIME& time)
{
    uint64_t filetime = 0;
    // FILETIME counts 100 ns units, so dividing by 10 000 000 gives whole seconds; a failed
    // conversion gives -1.
    return system_time_to_filetime(time, filetime) ? int64_t(filetime / 10'000'000) : -1;
}

int64_t seconds_now()
{
    SYSTEMTIME now {};
    // The device's UTC, the reference the TDT and TOT drifts are measured against.
    GetSystemTime(&now);
    return seconds_of(now);
}

// What the parser and the teletext decoder delivered, copied on their threads.
struct Received {
    // Taken by both callbacks, which run on the filters' threads, and by the test body before it
    // reads any field.
    SimMutex lock;
    // Callbacks counted per record code, codes with no branch below included, so an unexpected
    // kind shows up as an extra key.
    std::map<unsigned long, size_t> records; // per code
    uint16_t pat_transport_stream = 0;
    std::map<uint16_t, uint16_t> pmt_pid_of;               // program → PMT PID
    std::map<uint16_t, std::set<uint16_t>> stream_pids_of; // program → elementary PIDs
    uint16_t sdt_transport_stream = 0, sdt_original_network = 0;
    std::map<uint16_t, std::vector<uint8_t>> service_name_of;
    struct Event {
        int64_t start, seconds;
        std::vector<uint8_t> name;
    };
    // on_psi files table id 0x4E under present_following_of and every other EIT table id under
    // schedule_of.
    std::map<uint16_t, std::vector<Event>> present_following_of, schedule_of; // per service
    std::vector<int64_t> tdt_drift, tot_drift;                                // broadcast time minus the device's, seconds
    std::vector<std::pair<std::string, int32_t>> offsets;
    // Teletext: the rows of each page (magazine × 100 + tens × 10 + units), parity stripped.
    std::map<int, int> page_of_magazine;
    std::map<int, std::map<int, std::string>> teletext_rows;

    static int on_psi(DWORD code, void* record, void* context);
    static int on_teletext(DWORD code, void* record, void* context);
};

std::vector<uint8_t> bytes_of(const uint8_t* text, size_t length)
{
    return text ? std::vector<uint8_t>(text, text + length) : std::vector<uint8_t> {};
}

int Received::on_psi(DWORD code, void* record, void* context)
{
    auto& self = *static_cast<Received*>(context);
    std::lock_guard guard(self.lock);
    // Counted before the code is examined, so any code is recorded, even one that has no branch
    // below.
    ++self.records[code];
    if (code == PSI_RECORD_PAT) {
        auto& pat = *static_cast<PsiPat*>(record);
        self.pat_transport_stream = pat.transport_stream_id;
        for (auto* program = pat.programs; program; program = program->next) {
            // Program number 0 carries the network PID rather than a PMT, so it is left out and
            // pmt_pid_of can match the description's services one to one.
            if (program->program_number)
                self.pmt_pid_of[program->program_number] = program->pmt_pid;
        }
    } else if (code == PSI_RECORD_PMT) {
        auto& pmt = *static_cast<PsiPmt*>(record);
        // Repeated PMTs add to the same set, so duplicate PIDs collapse.
        auto& pids = self.stream_pids_of[pmt.program_number];
        for (auto* stream = pmt.streams; stream; stream = stream->next)
            pids.insert(stream->elementary_pid);
    } else if (code == PSI_RECORD_SDT) {
        auto& sdt = *static_cast<PsiSdt*>(record);
        self.sdt_transport_stream = sdt.transport_stream_id;
        self.sdt_original_network = sdt.original_network_id;
        for (auto* service = sdt.services; service; service = service->next) {
            auto* descriptor = service->service_descriptor;
            // A service without a service descriptor is stored as {0xEE}, so it differs from a
            // service with an empty name.
            self.service_name_of[service->service_id] = descriptor ? bytes_of(descriptor->service_name, descriptor->service_name_length)
                                                                   : std::vector<uint8_t> { 0xEE };
        }
    } else if (code == PSI_RECORD_EIT) {
        auto& eit = *static_cast<PsiEit*>(record);
        // Every EIT received is appended, so repeated tables repeat events; the checks only look
        // at the first event, at membership and at the latest start.
        auto& events = eit.table_id == 0x4E ? self.present_following_of[eit.service_id] : self.schedule_of[eit.service_id];
        for (auto* event = eit.events; event; event = event->next) {
            auto* name = event->short_event;
            events.push_back({ seconds_of(event->start),
                event->duration.wHour * 3600 + event->duration.wMinute * 60 + event->duration.wSecond,
                name ? bytes_of(name->name, name->name_length) : std::vector<uint8_t> {} });
        }
    } else if (code == PSI_RECORD_TDT) {
        // Measured on arrival, so the delay through the graph counts toward the 2 s the test
        // allows.
        self.tdt_drift.push_back(seconds_of(static_cast<PsiTdt*>(record)->utc) - seconds_now());
    } else if (code == PSI_RECORD_TOT) {
        auto& tot = *static_cast<PsiTot*>(record);
        self.tot_drift.push_back(seconds_of(tot.utc) - seconds_now());
        if (tot.offsets) {
            for (auto* offset = tot.offsets->first; offset; offset = offset->next)
                self.offsets.emplace_back(std::string(offset->country_code, 3), offset->offset_minutes);
        }
    }
    return 0;
}

int Received::on_teletext(DWORD code, void* record, void* context)
{
    auto& self = *static_cast<Received*>(context);
    std::lock_guard guard(self.lock);
    if (code == 0) {
        auto& header = *static_cast<TeletextHeaderPacket*>(record);
        // The three magazine bits send magazine 8 as 0, so 0 maps back to 8; e.g. magazine 1, tens
        // 0, units 2 files as page 102.
        int magazine = header.magazine ? int(header.magazine) : 8;
        self.page_of_magazine[magazine] = magazine * 100 + int(header.page_tens) * 10 + int(header.page_units);
    } else if (code >= 1 && code <= 25) {
        auto& row = *static_cast<TeletextRowPacket*>(record);
        int magazine = row.magazine ? int(row.magazine) : 8;
        auto page = self.page_of_magazine.find(magazine);
        // A row that comes before any header of its magazine has no page and is dropped.
        if (page == self.page_of_magazine.end())
            return 0;
        std::string text;
        for (BYTE character : row.text)
            text.push_back(char(character & 0x7F));
        // A later copy of a row overwrites the earlier one, so repeated transmissions of a page
        // leave one string per row.
        self.teletext_rows[page->second][int(row.packet)] = text;
    }
    return 0;
}

// The twelve filters made by class id under their names in the graph.
struct Graph : TvGraph {
    Graph()
    {
        for (auto& made : tv_filters())
            add(made);
    }

    ComRef<ITsTuner> tuner() { return query<ITsTuner>(filter(u"TCCDVBTTuneFilter")); }
    void listen(Received& received)
    {
        // Both callbacks get the same Received, which is why all its fields sit behind one lock.
        EXPECT_EQ(query<IReceiveCallback>(filter(u"ZEZ PSI Parser3"))->SetReceiveCallback(&Received::on_psi, &received), S_OK);
        EXPECT_EQ(query<IReceiveCallback>(filter(u"Zez RaruTeletext"))->SetReceiveCallback(&Received::on_teletext, &received), S_OK);
    }
    DWORD video_tick()
    {
        // Stays 0 when the call writes nothing, which the tests read as no sample having arrived.
        DWORD tick = 0;
        query<IVideoReceiveTick>(filter(u"ZEZ Video Renderer"))->GetLastReceiveTick(&tick);
        return tick;
    }
    DWORD audio_tick()
    {
        DWORD tick = 0;
        query<IAudioReceiveTick>(filter(u"ZEZ MP2Dec Filter"))->GetLastReceiveTick(&tick);
        return tick;
    }
};

// A fresh device whose radio carries the default multiplexes, the tuner fitted and powered.
class TvEndToEndTest : public ::testing::Test {
protected:
    TvEndToEndTest()
    {
        // Installed in the constructor, before any test body, so the graph can make the filters by
        // class id.
        install_media_classes(*device);
        install_vendor_filters(*device);
    }

    void run(const std::function<void(Graph&)>& body)
    {
        // The body runs as the device's tv.exe with COM in the multithreaded apartment; the graph
        // is scoped so that it is destroyed before CoUninitialize.
        bool ran = run_program_to_end(*device, u"\\tv.exe", [&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            {
                Graph graph;
                body(graph);
            }
            CoUninitialize();
        });
        // Checked after the program ends, so a program that did not run to its end fails the test
        // even if the body's expectations held.
        ASSERT_TRUE(ran);
    }

    std::unique_ptr<Device> device = make_test_device();
    // Members are initialised in declaration order, so device exists before radio and kit use it.
    Radio& radio = device->let_in<TunerAir, Radio>(); // a fresh root: the default multiplexes
    RadioTestKit kit { *device };
    const MultiplexDescription description = default_description(test_channel);
};

const ServiceDescription& service_with_teletext(const MultiplexDescription& description)
{
    // The first service in description order with a teletext stream; a channel without one throws,
    // and the test fails.
    for (auto& service : description.services) {
        for (auto& stream : service.streams) {
            if (stream.kind == StreamKind::teletext)
                return service;
        }
    }
    throw std::runtime_error("no teletext service on the channel");
}

const ServiceDescription& service_named(const MultiplexDescription& description, const std::string& name)
{
    for (auto& service : description.services) {
        if (service.name.text == name)
            return service;
    }
    throw std::runtime_error("no service " + name + " on the channel");
}

// The page the television shows its picture in: the video key where the picture goes, a white
// band under it.
constexpr RECT key_area { 0, 0, 480, 240 };

// WM_PAINT covers the whole 480 × 272 page, and WM_ERASEBKGND returns 1 so that no separate erase
// paints over it.
LRESULT CALLBACK key_page_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT all { 0, 0, 480, 272 };
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        HBRUSH key = CreateSolidBrush(Gdi::video_key);
        FillRect(dc, &all, white);
        FillRect(dc, &key_area, key);
        DeleteObject(white);
        DeleteObject(key);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(window, message, wparam, lparam);
}

uint16_t pid_of(const ServiceDescription& service, StreamKind kind)
{
    for (auto& stream : service.streams) {
        if (stream.kind == kind)
            return stream.pid;
    }
    // 0 when the service has no stream of that kind.
    return 0;
}

} // namespace

TEST_F(TvEndToEndTest, ThePlayScanAndPreviewWiringsConnectTheRealFiltersByPinNames)
{
    // Each wiring is built on a Graph of its own, separate from the one run passes in, so the
    // three share no connections.
    const std::pair<const char*, const std::vector<TvConnection>*> wirings[] = { { "play", &tv_play_wiring() }, { "scan", &tv_scan_wiring() }, { "preview", &tv_preview_wiring() } };
    run([&](Graph&) {
        for (auto [name, wiring] : wirings) {
            SCOPED_TRACE(name);
            Graph graph;
            graph.wire(*wiring);
            for (auto& c : *wiring) {
                ComRef<IPin> peer;
                // The connection must succeed and its peer must be the very input pin the wiring
                // names, so a connection to the wrong pin fails.
                EXPECT_EQ(graph.pin(c.out_filter, c.out_pin)->ConnectedTo(reinterpret_cast<IPin**>(peer.put())), S_OK);
                EXPECT_EQ(peer.get(), graph.pin(c.in_filter, c.in_pin).get());
            }
        }
    });
}

TEST_F(TvEndToEndTest, ATunedMultiplexDeliversTheSixRecordKindsWithItsDescriptionsValues)
{
    Received received;
    run([&](Graph& graph) {
        graph.wire(tv_play_wiring());
        graph.listen(received);
        ASSERT_EQ(graph.tuner()->SetChannel(test_channel, 1), S_OK);
        // Only the PAT is mapped at first: the parser sees nothing else.
        EXPECT_EQ(graph.map(u"psi", { 0 }, MEDIA_MPEG2_PSI), S_OK);
        graph.run();
        // After 1.5 s the map must equal {PAT: 1}, so a record of any other kind, or a second PAT
        // record, fails.
        Sleep(1'500);
        {
            std::lock_guard guard(received.lock);
            EXPECT_EQ(received.records, (std::map<unsigned long, size_t> { { PSI_RECORD_PAT, 1 } }));
        }
        // 0x11, 0x12 and 0x14 are the DVB PIDs of the SDT, the EIT and the TDT/TOT; each service's
        // PMT PID is added so that the PMTs come too.
        std::vector<ULONG> tables { 0x11, 0x12, 0x14 };
        for (auto& service : description.services)
            tables.push_back(service.pmt_pid);
        // Mapped as whole transport packets, unlike the PSI mapping of the PAT at first.
        EXPECT_EQ(graph.map(u"psi", tables, MEDIA_TRANSPORT_PACKET), S_OK);
        Sleep(11'000); // the schedule comes every 10 s
    });

    std::lock_guard guard(received.lock);
    for (auto code : { PSI_RECORD_PAT, PSI_RECORD_PMT, PSI_RECORD_SDT, PSI_RECORD_EIT, PSI_RECORD_TDT, PSI_RECORD_TOT })
        EXPECT_GT(received.records[code], 0u) << "code " << code;
    EXPECT_EQ(received.records.size(), 6u) << "no other kind (the NIT is not delivered)";
    EXPECT_EQ(received.pat_transport_stream, description.transport_stream_id);
    EXPECT_EQ(received.sdt_transport_stream, description.transport_stream_id);
    EXPECT_EQ(received.sdt_original_network, description.original_network_id);

    // Taken after the graph has stopped, about 12.5 s after tuning, so the present event may have
    // ended meanwhile; the 15 s margin below allows for that.
    int64_t now = seconds_now();
    std::map<uint16_t, uint16_t> pmt_pids;
    for (auto& service : description.services) {
        SCOPED_TRACE(service.service_id);
        pmt_pids[service.service_id] = service.pmt_pid;
        std::set<uint16_t> pids;
        for (auto& stream : service.streams)
            pids.insert(stream.pid);
        EXPECT_EQ(received.stream_pids_of[service.service_id], pids);
        EXPECT_EQ(received.service_name_of[service.service_id], encoded(service.name));

        // The present event is running now and is one of the service's rota; the schedule lies
        // ahead over the coming days.
        std::set<std::vector<uint8_t>> titles;
        for (auto& entry : service.rota) {
            for (auto& texts : entry.texts)
                titles.insert(encoded(texts.name));
        }
        auto& present_following = received.present_following_of[service.service_id];
        ASSERT_FALSE(present_following.empty());
        auto& present = present_following.front();
        EXPECT_LE(present.start, now);
        EXPECT_GT(present.start + present.seconds, now - 15);
        EXPECT_TRUE(titles.count(present.name)) << "an event title not in the description";
        auto& schedule = received.schedule_of[service.service_id];
        ASSERT_FALSE(schedule.empty());
        int64_t latest = 0;
        for (auto& event : schedule) {
            EXPECT_TRUE(titles.count(event.name));
            latest = std::max(latest, event.start);
        }
        // The latest scheduled start must be more than 518 400 s (six days) ahead.
        EXPECT_GT(latest, now + 6 * 86'400) << "the schedule does not reach a week ahead";
    }
    EXPECT_EQ(received.pmt_pid_of, pmt_pids);
    for (auto drift : received.tdt_drift)
        EXPECT_LE(std::abs(drift), 2) << "the TDT is not the device's UTC";
    for (auto drift : received.tot_drift)
        EXPECT_LE(std::abs(drift), 2) << "the TOT is not the device's UTC";
    // At least one local time offset must have come, and each must carry the description's country
    // and offset.
    ASSERT_FALSE(received.offsets.empty());
    for (auto& [country, minutes] : received.offsets) {
        EXPECT_EQ(country, description.country);
        EXPECT_EQ(minutes, description.local_time_offset_minutes);
    }
}

TEST_F(TvEndToEndTest, PidMapsGateThePinsTeletextComesAndTheAudioTickStopsWithItsPid)
{
    const ServiceDescription& service = service_with_teletext(description);
    uint16_t video = pid_of(service, StreamKind::video), audio = pid_of(service, StreamKind::audio);
    uint16_t teletext = pid_of(service, StreamKind::teletext);
    Received received;
    run([&](Graph& graph) {
        graph.wire(tv_play_wiring());
        graph.listen(received);
        ASSERT_EQ(graph.tuner()->SetChannel(test_channel, 1), S_OK);
        // Only Audio is mapped at first, so after 1.5 s the audio tick must be under 200 ms old
        // while the video tick is still 0.
        EXPECT_EQ(graph.map(u"Audio", { audio }, MEDIA_ELEMENTARY_STREAM), S_OK);
        graph.run();
        Sleep(1'500);
        // Nothing mapped on "Video" and "Ttx Out": no picture, no teletext.
        EXPECT_EQ(graph.video_tick(), 0u);
        EXPECT_GT(graph.audio_tick(), GetTickCount() - 200);
        {
            std::lock_guard guard(received.lock);
            EXPECT_TRUE(received.teletext_rows.empty());
        }

        EXPECT_EQ(graph.map(u"Video", { video }, MEDIA_ELEMENTARY_STREAM), S_OK);
        // Teletext goes out as transport payload rather than PES, and is mapped together with
        // Video only after the first checks.
        EXPECT_EQ(graph.map(u"Ttx Out", { teletext }, MEDIA_TRANSPORT_PAYLOAD), S_OK);
        Sleep(2'500);
        EXPECT_GT(graph.video_tick(), GetTickCount() - 500) << "no picture reached the renderer";

        // The tuner's PID filter leaves the audio out: the audio tick stands still, the picture goes on.
        USHORT passing[] = { 0, video, teletext };
        // Mode 1 with this list passes only the PAT, video and teletext, so the audio decoder gets
        // no more packets; mode 0 with no list later lifts the filter.
        EXPECT_EQ(graph.tuner()->SetPidFilter(1, passing, DWORD(std::size(passing))), S_OK);
        // The 300 ms let packets already in the graph drain before the tick is sampled, so any
        // later movement would mean new audio.
        Sleep(300);
        DWORD still = graph.audio_tick();
        Sleep(2'000);
        EXPECT_EQ(graph.audio_tick(), still) << "the tick moved without the audio's packets";
        EXPECT_GT(graph.video_tick(), GetTickCount() - 500);
        EXPECT_EQ(graph.tuner()->SetPidFilter(0, nullptr, 0), S_OK);
        Sleep(500);
        // The tick must move again once the filter is lifted, which shows that the filter stopped
        // it.
        EXPECT_GT(graph.audio_tick(), still);
    });

    std::lock_guard guard(received.lock);
    for (auto& stream : service.streams) {
        for (auto& page : stream.pages) {
            SCOPED_TRACE(page.number);
            // The row counts must match, and the description's row i must equal received row i +
            // 1, since packet 0 is the header.
            auto& rows = received.teletext_rows[page.number];
            ASSERT_EQ(rows.size(), page.rows.size());
            for (size_t row = 0; row < page.rows.size(); ++row) {
                auto& characters = page.rows[row].characters;
                EXPECT_EQ(rows[int(row) + 1], std::string(characters.begin(), characters.end())) << "row " << row + 1;
            }
        }
    }
    // Pages 100, 101 and 102 must all have come, whichever pages the description lists.
    EXPECT_TRUE(received.teletext_rows.count(100) && received.teletext_rows.count(101) && received.teletext_rows.count(102));
}

TEST_F(TvEndToEndTest, NoLockWithoutAFittedPoweredTunerASignalAndTheRadioOn)
{
    struct Case {
        const char* what;
        bool fitted, powered, radio_on;
        int strength;
        HRESULT expected;
    } cases[] = {
        { "no tuner fitted", false, true, true, 80, E_FAIL },
        { "tuner unpowered", true, false, true, 80, E_FAIL },
        { "signal 0", true, true, true, 0, E_FAIL },
        { "radio off", true, true, false, 80, E_FAIL },
        { "all well", true, true, true, 80, S_OK },
    };
    // Every case sets the tuner, the radio and the signal again, so no case depends on the one
    // before it.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit.set_tuner(c.fitted, c.powered);
        kit.set_radio_on(c.radio_on);
        kit.signal(test_channel, c.strength, 100);
        Received received;
        run([&](Graph& graph) {
            graph.wire(tv_scan_wiring());
            graph.listen(received);
            // Even a failed tune must let the graph run; the parser must then hear a PAT exactly
            // when SetChannel returned S_OK.
            EXPECT_EQ(graph.tuner()->SetChannel(test_channel, 1), c.expected);
            EXPECT_EQ(graph.map(u"psi", { 0 }, MEDIA_MPEG2_PSI), S_OK);
            graph.run();
            Sleep(1'000);
        });
        std::lock_guard guard(received.lock);
        EXPECT_EQ(received.records[PSI_RECORD_PAT] > 0, c.expected == S_OK) << "what the parser heard does not follow the lock";
    }
}

// A default 720 × 480 service through the tuner, the demultiplexer, the MPEG-2 decoder and the
// vendor's renderer under a key-coloured page; the screenshot is kept for a person to look at.
TEST_F(TvEndToEndTest, ADefaultServicePlaysUnderTheKeyColouredPage)
{
    // The name must match a service in the channel's description, or service_named throws.
    const ServiceDescription& service = service_named(description, "Mountain News");
    DecodedPng shot;
    run([&](Graph& graph) {
        WNDCLASS page_class {};
        page_class.lpfnWndProc = key_page_procedure;
        page_class.lpszClassName = u"TvPage";
        RegisterClass(&page_class);
        // The page sits at the origin and is as large as the screenshot (480 wide, checked below),
        // so page and screenshot coordinates agree.
        HWND page = CreateWindowEx(0, u"TvPage", u"tv", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(page);
        graph.wire(tv_preview_wiring());
        ASSERT_EQ(graph.tuner()->SetChannel(test_channel, 1), S_OK);
        EXPECT_EQ(graph.map(u"Video", { pid_of(service, StreamKind::video) }, MEDIA_ELEMENTARY_STREAM), S_OK);
        graph.run();
        Sleep(2'000);
        // Taken while the graph runs; Stop comes before the page is destroyed.
        shot = review_screenshot(*device, "tv_default_service");
        query<IMediaControl>(graph.builder.get())->Stop();
        DestroyWindow(page);
    });
    ASSERT_EQ(shot.width, 480u);
    // The 3:2 picture is fitted to the key (360 × 240, black boxes beside it), in several colours
    // (neither black nor the key); the band under it stays white.
    std::set<uint16_t> colours;
    int picture = 0;
    for (int y = key_area.top; y < key_area.bottom; ++y) {
        for (int x = key_area.left; x < key_area.right; ++x) {
            uint16_t pixel = shot.pixel_565(x, y);
            colours.insert(pixel);
            // Counts the pixels that are neither black nor the key colour; the 360 × 240 picture
            // has 86 400 pixels, and more than 43 200 must be picture.
            picture += pixel != 0 && pixel != Gdi::video_key_565;
        }
    }
    EXPECT_GT(picture, 360 * 240 / 2);
    // (20, 100) lies in the black box left of the picture: 360 wide and centred in 480 leaves 60
    // pixels on each side.
    EXPECT_EQ(shot.pixel_565(20, 100), 0);
    EXPECT_GT(colours.size(), 8u);
    // (240, 260) lies in the white band below the key, which ends at y = 240; 0xFFFF is white in
    // RGB 565.
    EXPECT_EQ(shot.pixel_565(240, 260), 0xFFFF);
}
