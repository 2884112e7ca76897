/*
 * Drives the vendor TV filters inside a simulated device: each test registers a program whose body
 * builds a Graph of the twelve named filters, wires or connects their pins, tunes a looping
 * transport stream, lets device time pass with Sleep, then checks what reached the helper sinks,
 * the video plane, the graph's events, the clock and the demultiplexer's control records.
 * StandInTuner feeds 188-byte packets on its own streaming thread; StandIn records each sample per
 * input pin with its arrival tick; StuckSink blocks its caller to hold a sample back. The Graph
 * constructor puts these helpers in place of five named filters and keeps raw pointers to them, so
 * a body can steer the tuner and read the sinks while the graph holds the filters. Every tick
 * count and sleep here is on the device clock, which TvFilterTest::run moves forward.
 */
#include "platform/chipfilters/RaruTsDemuxer.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/chipfilters/VendorNullRenderer.h"
#include "platform/chipfilters/ZezMp2AudioDecoder.h"
#include "platform/chipfilters/ZezMpeg2VideoDecoder.h"
#include "platform/chipfilters/ZezSplitter.h"
#include "platform/chipfilters/ZezVideoRenderer.h"
#include "platform/chipfilters/tests/TsStreams.h"
#include "platform/chipfilters/tests/kit/TvGraph.h"
#include "platform/gdi/VideoPlane.h"
#include "platform/kernel/tests/TestDevice.h"

#include "platform/dshow/Filter.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/include/com/ComApi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/SimCondition.h"
#include "platform/kernel/SimMutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

// One class id shared by every helper filter below; the graph tells them apart by the names they
// are added under, not by this id.
inline constexpr CLSID CLSID_StandIn = kivo::guid("{8E3B2C71-5A4D-4F19-B0C2-7D6E5F4A3B21}");

// The tuner's stand-in, "Out": loops a transport stream at its rate on the device clock (10 ms of
// it at a time), with a discontinuity at each loop and each retune; a PID may be withheld.
class StandInTuner final : public Filter {
public:
    // Owns its single output pin through add_pin and keeps a raw pointer to it, so the streaming
    // thread can deliver without looking the pin up.
    StandInTuner()
        : Filter(CLSID_StandIn, u"Tuner stand-in")
    {
        auto out = std::make_unique<Output>(*this);
        m_out = out.get();
        add_pin(std::move(out));
    }
    // Ends the streaming thread before the members it reads are destroyed, in case the graph never
    // stopped the filter.
    ~StandInTuner() override { stop_thread(); }

    // Keeps only the vector's address, so the stream must stay alive while the tuner runs;
    // restarting at offset 0 and setting m_retuned marks the next delivered sample as a
    // discontinuity. The lock keeps the thread from reading a half-switched stream.
    void tune(const std::vector<uint8_t>& stream)
    {
        std::lock_guard guard(m_stream_lock);
        m_stream = &stream;
        m_at = 0;
        m_retuned = true;
    }
    // Takes effect on the next packet the thread reads, as m_withheld is atomic and read without
    // the stream lock.
    void withhold(uint32_t pid) { m_withheld = pid; }
    // 0xFFFF can never equal a PID read from a packet, since the 13-bit field tops out at 0x1FFF,
    // so nothing is filtered.
    void withhold_nothing() { m_withheld = 0xFFFF; }
    // The longest time, in device milliseconds, the input downstream kept the thread in one delivery.
    DWORD longest_delivery_ms() const { return m_longest_delivery_ms; }

private:
    class Output final : public OutputPin {
    public:
        explicit Output(Filter& owner)
            : OutputPin(owner, u"Out")
        {
        }
        // Accepts any subtype of MEDIATYPE_Stream but proposes only MPEG-2 transport.
        HRESULT check_type(const MediaType& type) override { return type.major == MEDIATYPE_Stream ? S_OK : S_FALSE; }
        std::vector<MediaType> proposed_types() override { return { MediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT) }; }
    };

    // Only a pause out of Stopped starts the thread; a pause from Running leaves the thread
    // already there alone, so there is never a second one.
    void on_pause(FILTER_STATE from) override
    {
        if (from != State_Stopped)
            return;
        m_stopping = false;
        m_thread.start([this] {
            // Each pass builds one sample of up to m_packets_per_tick packets, delivers it if it
            // holds anything, then sleeps 10 ms, which paces the stream near its mux rate.
            while (!m_stopping) {
                auto sample = std::make_shared<MediaSample>();
                {
                    std::lock_guard guard(m_stream_lock);
                    if (m_stream) {
                        // std::exchange reads and clears the flag in one step, so only the first
                        // sample after a tune is marked.
                        sample->discontinuity = std::exchange(m_retuned, false);
                        for (size_t i = 0; i < m_packets_per_tick; ++i) {
                            // When less than a whole packet is left, the read position wraps to 0
                            // and this pass ends early; the following pass starts again from the
                            // first packet.
                            if (m_at + 188 > m_stream->size()) {
                                m_at = 0;
                                sample->discontinuity = sample->discontinuity || sample->data.empty();
                                break;
                            }
                            const uint8_t* packet = m_stream->data() + m_at;
                            m_at += 188;
                            // The PID is the low 5 bits of byte 1 and all of byte 2; a withheld
                            // PID's packets are skipped yet still advance m_at, so the stream
                            // keeps its place.
                            if ((uint32_t(packet[1] & 0x1F) << 8 | packet[2]) != m_withheld)
                                sample->data.insert(sample->data.end(), packet, packet + 188);
                        }
                    }
                }
                // A pass whose packets were all withheld delivers nothing, so downstream sees a
                // gap rather than an empty sample.
                if (!sample->data.empty()) {
                    // The time spent inside deliver shows whether downstream blocks the tuner's
                    // thread; the maximum only ever grows and is never reset.
                    const DWORD handing = GetTickCount();
                    const HRESULT delivered = m_out->deliver(sample);
                    const DWORD took = GetTickCount() - handing;
                    if (took > m_longest_delivery_ms)
                        m_longest_delivery_ms = took;
                    // Downstream no longer running ends the thread; stop_thread then joins it.
                    if (delivered == VFW_E_WRONG_STATE)
                        return;
                }
                Sleep(10);
            }
        });
    }
    void on_stop() override { stop_thread(); }
    // Flushing before the join lets a downstream receive that is blocked (as StuckSink's is)
    // return, otherwise join would wait on it forever; the flush ends only after the thread is
    // gone.
    void stop_thread()
    {
        m_stopping = true;
        m_out->deliver_begin_flush();
        m_thread.join();
        m_out->deliver_end_flush();
    }

    OutputPin* m_out;
    SimMutex m_stream_lock;
    const std::vector<uint8_t>* m_stream = nullptr;
    // Integer division turns mux_rate into whole packets per 10 ms tick: were it 6,016,000 bits a
    // second, 752,000 bytes make 4,000 packets a second and 40 per tick.
    static constexpr size_t m_packets_per_tick = mux_rate / 8 / 188 / 100;
    // Byte offset of the next packet to read; only changed under m_stream_lock.
    size_t m_at = 0;
    bool m_retuned = false;
    std::atomic<uint32_t> m_withheld = 0xFFFF;
    std::atomic<DWORD> m_longest_delivery_ms = 0;
    std::atomic<bool> m_stopping = false;
    StreamingThread m_thread;
};

// The other helpers' filters as the wirings see them (the PSI/SI parser, the teletext and subtitle
// decoders, the image renderer), and a sink for what a filter hands on: named pins that take any
// type; what comes in is kept per input pin.
class StandIn final : public Filter {
public:
    // Inputs are added before outputs, each under the name given, and any list may be empty, as
    // for the parser and image renderer with no outputs.
    StandIn(std::vector<std::u16string> inputs, std::vector<std::u16string> outputs)
        : Filter(CLSID_StandIn, u"Stand-in")
    {
        for (auto& name : inputs)
            add_pin(std::make_unique<Input>(*this, name));
        for (auto& name : outputs)
            add_pin(std::make_unique<Output>(*this, name));
    }

    // Returns a copy taken under the lock, so a test can read it while receive keeps adding; an
    // unknown or unfed pin gives an empty list.
    std::vector<SamplePtr> taken(std::u16string_view pin) const
    {
        std::lock_guard guard(m_lock);
        auto found = m_taken.find(std::u16string(pin));
        return found == m_taken.end() ? std::vector<SamplePtr> {} : found->second;
    }
    // The tick count when each sample came, in the order they came.
    std::vector<DWORD> arrivals(std::u16string_view pin) const
    {
        std::lock_guard guard(m_lock);
        auto found = m_arrivals.find(std::u16string(pin));
        return found == m_arrivals.end() ? std::vector<DWORD> {} : found->second;
    }
    // Clears both records together, so taken and arrivals stay index-aligned for each pin.
    void forget()
    {
        std::lock_guard guard(m_lock);
        m_taken.clear();
        m_arrivals.clear();
    }

private:
    class Input final : public InputPin {
    public:
        Input(StandIn& owner, std::u16string name)
            : InputPin(owner, std::move(name))
            , m_owner(owner)
        {
        }
        HRESULT check_type(const MediaType&) override { return S_OK; }
        // Reads the tick before taking the lock, so waiting for the lock does not delay the
        // recorded arrival; the sample is kept by shared pointer, not copied.
        HRESULT receive(const SamplePtr& sample) override
        {
            const DWORD tick = GetTickCount();
            std::lock_guard guard(m_owner.m_lock);
            m_owner.m_taken[name()].push_back(sample);
            m_owner.m_arrivals[name()].push_back(tick);
            return S_OK;
        }
        void end_of_stream() override { }
        void begin_flush() override { }
        void end_flush() override { }

    private:
        StandIn& m_owner;
    };
    class Output final : public OutputPin {
    public:
        Output(Filter& owner, std::u16string name)
            : OutputPin(owner, std::move(name))
        {
        }
        HRESULT check_type(const MediaType&) override { return S_OK; }
        // Proposes a stream type with an all-zero subtype; check_type accepts anything on both
        // sides.
        std::vector<MediaType> proposed_types() override { return { MediaType(MEDIATYPE_Stream, GUID {}) }; }
    };

    std::map<std::u16string, std::vector<SamplePtr>> m_taken;
    std::map<std::u16string, std::vector<DWORD>> m_arrivals;
};

// A sink whose input "In" holds on to the first sample it takes, as a renderer waiting for a
// sample's time far ahead does, until the test releases it (or a stop or a flush lets it go); it
// keeps every sample it took.
class StuckSink final : public Filter {
public:
    StuckSink()
        : Filter(CLSID_StandIn, u"Stuck sink")
    {
        add_pin(std::make_unique<Input>(*this));
    }

    // Lets the input go, for good; answers how many samples it had taken.
    size_t release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_wake.notify_all();
        return m_taken.size();
    }
    // A copy under the lock, safe to read while the input is still blocked in receive.
    std::vector<SamplePtr> taken() const
    {
        std::lock_guard guard(m_lock);
        return m_taken;
    }

private:
    class Input final : public InputPin {
    public:
        explicit Input(StuckSink& owner)
            : InputPin(owner, u"In")
            , m_owner(owner)
        {
        }
        HRESULT check_type(const MediaType&) override { return S_OK; }
        HRESULT receive(const SamplePtr& sample) override { return m_owner.receive(sample); }
        void end_of_stream() override { }
        void begin_flush() override { m_owner.set_flushing(true); }
        void end_flush() override { m_owner.set_flushing(false); }

    private:
        StuckSink& m_owner;
    };

    // A stopped filter refuses the sample without keeping it; otherwise the sample is kept first
    // and the call then waits until release, a flush or a stop, so the one sample held blocks
    // whoever delivered it and no later sample arrives meanwhile.
    HRESULT receive(const SamplePtr& sample)
    {
        std::unique_lock held(m_lock);
        if (state() == State_Stopped)
            return VFW_E_WRONG_STATE;
        m_taken.push_back(sample);
        // The loop rechecks every condition after each wake-up, so a spurious or unrelated notify
        // does not let the sample go.
        while (!m_released && !m_flushing && state() != State_Stopped)
            m_wake.wait(held);
        return S_OK;
    }
    // begin_flush frees a waiting receive; once end_flush clears the flag, the next sample is held
    // again until released.
    void set_flushing(bool flushing)
    {
        std::lock_guard guard(m_lock);
        m_flushing = flushing;
        m_wake.notify_all();
    }
    // Wakes a waiting receive so it sees the stopped state and returns; without this a stop would
    // leave the delivering thread blocked.
    void on_stop() override
    {
        std::lock_guard guard(m_lock);
        m_wake.notify_all();
    }

    SimCondition m_wake;
    bool m_released = false;
    bool m_flushing = false;
    std::vector<SamplePtr> m_taken;
};

// The twelve filters under their names in the graph; the other helpers' filters are stand-ins.
struct Graph : TvGraph {
    StandInTuner* tuner = nullptr;
    StandIn* parser = nullptr;
    StandIn* teletext = nullptr;
    StandIn* subtitle = nullptr;
    StandIn* image = nullptr;

    // Each of the twelve made filters is added under its name, except the five listed here, which
    // are added as the helper objects under the same names; ComRef adopt hands the new objects to
    // the graph, and the raw pointers are valid only while it holds them.
    Graph()
    {
        tuner = new StandInTuner();
        parser = new StandIn({ u"Input" }, {});
        teletext = new StandIn({ u"In" }, { u"Out" });
        subtitle = new StandIn({ u"In" }, { u"Out" });
        image = new StandIn({ u"In" }, {});
        const std::map<std::u16string_view, Filter*> stand_ins { { u"TCCDVBTTuneFilter", tuner }, { u"ZEZ PSI Parser3", parser },
            { u"Zez RaruTeletext", teletext }, { u"Zez RaruSubtitle", subtitle }, { u"Zez Image Renderer", image } };
        for (auto& made : tv_filters()) {
            auto stand_in = stand_ins.find(made.name);
            if (stand_in == stand_ins.end())
                add(made);
            else
                add(made.name, ComRef<IBaseFilter>::adopt(stand_in->second));
        }
    }

    // Filter::from gives the implementation behind a graph filter; the static_cast trusts the
    // caller to name a filter that really is a Layer.
    template<typename Layer>
    Layer& layer(std::u16string_view name)
    {
        return *static_cast<Layer*>(Filter::from(filter(name)));
    }
    // "ZEZ RaruTsDemuxer" is never replaced in the constructor, so this cast always meets the real
    // demultiplexer.
    RaruTsDemuxer& demuxer() { return layer<RaruTsDemuxer>(u"ZEZ RaruTsDemuxer"); }
    // The graph's events so far.
    std::vector<std::tuple<long, LONG_PTR, LONG_PTR>> events()
    {
        std::vector<std::tuple<long, LONG_PTR, LONG_PTR>> list;
        auto events = query<IMediaEventEx>(builder.get());
        long code = 0;
        LONG_PTR first = 0, second = 0;
        // A zero timeout drains only the events already queued, without waiting; each is freed as
        // IMediaEventEx requires, and drained events are gone for the next call.
        while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
            list.emplace_back(code, first, second);
            events->FreeEventParams(code, first, second);
        }
        return list;
    }
};

class TvFilterTest : public ::testing::Test {
protected:
    // Registers the media classes and the vendor filters on the device before any test program
    // creates a graph.
    TvFilterTest()
    {
        install_media_classes(*device);
        install_vendor_filters(*device);
    }

    // Runs the body in a program of its own with a graph of the twelve filters.
    void run(std::function<void(Graph&)> body, uint64_t run_ms = 60'000)
    {
        // The body is copied into the program's entry; the graph lives in an inner scope so it is
        // destroyed before CoUninitialize.
        device->programs().add(u"\\tv.exe", [body](std::u16string_view) {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            {
                Graph graph;
                body(graph);
            }
            CoUninitialize();
            return 0;
        });
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(u"\\tv.exe", u"", error));
        // Runs device time for run_ms, 60 seconds by default, which is when the body's sleeps and
        // checks take place.
        device->advance(run_ms);
    }

    std::unique_ptr<Device> device = make_test_device();
};

// Treats each sample as interleaved 16-bit stereo: channel 0 or 1 picks every other value from
// that offset, skipping the first skip samples. Values of 1000 and -1000 give 1000; with no values
// at all it returns -1.
double rms(const std::vector<SamplePtr>& samples, int channel, size_t skip)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = skip; i < samples.size(); ++i) {
        const auto* pcm = reinterpret_cast<const int16_t*>(samples[i]->data.data());
        for (size_t at = size_t(channel); at < samples[i]->data.size() / 2; at += 2, ++count)
            sum += double(pcm[at]) * pcm[at];
    }
    return count ? std::sqrt(sum / double(count)) : -1;
}

} // namespace

// Each wiring gets a fresh Graph inside one program; SCOPED_TRACE names the failing wiring.
TEST_F(TvFilterTest, ThePlayScanAndPreviewWiringsConnectByPinNames)
{
    const std::pair<const char*, const std::vector<TvConnection>*> wirings[] = { { "play", &tv_play_wiring() }, { "scan", &tv_scan_wiring() }, { "preview", &tv_preview_wiring() } };
    run([&](Graph&) {
        for (auto [name, wiring] : wirings) {
            SCOPED_TRACE(name);
            Graph graph;
            graph.wire(*wiring);
            for (auto& c : *wiring) {
                ComRef<IPin> peer;
                // Checks that each out pin's peer is exactly the named in pin, so the wiring
                // connected by pin name and not to some other free pin.
                EXPECT_EQ(graph.pin(c.out_filter, c.out_pin)->ConnectedTo(reinterpret_cast<IPin**>(peer.put())), S_OK);
                EXPECT_EQ(peer.get(), graph.pin(c.in_filter, c.in_pin).get());
            }
            ComRef<IPin> none;
            EXPECT_EQ(graph.pin(u"ZEZ RaruTsDemuxer", u"EPG")->ConnectedTo(reinterpret_cast<IPin**>(none.put())), VFW_E_NOT_CONNECTED);
            // A pin already connected refuses a second connection.
            EXPECT_EQ(graph.connect(u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream"), VFW_E_ALREADY_CONNECTED);
            // Disconnecting both ends of each connection must succeed, so neither pin stays half
            // connected.
            for (auto& c : *wiring) {
                EXPECT_EQ(graph.builder->Disconnect(graph.pin(c.out_filter, c.out_pin).get()), S_OK);
                EXPECT_EQ(graph.builder->Disconnect(graph.pin(c.in_filter, c.in_pin).get()), S_OK);
            }
        }
    });
}

TEST_F(TvFilterTest, PidMapsGateWhatEachPinSees)
{
    run([&](Graph& graph) {
        graph.wire(tv_play_wiring());
        graph.tuner->tune(mpeg2_stream(720, 480, 1));
        // PID 0 and the PMT PID go to the parser's pin as sections; a section's first byte is its
        // table id, which is why 0x00 and 0x02 are the only ids expected after two seconds.
        EXPECT_EQ(graph.map(u"psi", { 0, pmt_pid }, MEDIA_MPEG2_PSI), S_OK);
        EXPECT_EQ(graph.map(u"Video", { video_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        EXPECT_EQ(graph.map(u"Audio", { audio_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        // "EPG" is never connected and still keeps its maps.
        EXPECT_EQ(graph.map(u"EPG", { 0x12, 0x11 }, MEDIA_MPEG2_PSI), S_OK);
        graph.run();
        Sleep(2'000);

        std::set<int> tables;
        for (auto& section : graph.parser->taken(u"Input"))
            tables.insert(section->data.at(0));
        EXPECT_EQ(tables, (std::set<int> { 0x00, 0x02 }));
        // Teletext and subtitle pins have no PIDs mapped yet, so they must have received nothing.
        EXPECT_TRUE(graph.teletext->taken(u"In").empty());
        EXPECT_TRUE(graph.subtitle->taken(u"In").empty());
        EXPECT_GT(graph.layer<ZezSplitter>(u"ZEZ SPLITTER").received(), 40u);
        DWORD video_tick = 0, audio_tick = 0;
        EXPECT_EQ(query<IVideoReceiveTick>(graph.filters[u"ZEZ Video Renderer"].get())->GetLastReceiveTick(&video_tick), S_OK);
        EXPECT_EQ(query<IAudioReceiveTick>(graph.filters[u"ZEZ MP2Dec Filter"].get())->GetLastReceiveTick(&audio_tick), S_OK);
        // Either tick must fall within the last second, so stale data from start-up does not count
        // as a picture or sound reaching its end.
        EXPECT_GT(video_tick, GetTickCount() - 1'000) << "no picture reached the renderer";
        EXPECT_GT(audio_tick, GetTickCount() - 1'000) << "no sound reached the decoder";

        // Audio packets as they are to the teletext pin; the PMT off the parser's pin.
        ULONG pmt = pmt_pid;
        // Once the PMT is unmapped, only the PAT should keep coming to the parser.
        EXPECT_EQ(graph.pid_map(u"psi")->UnmapPID(1, &pmt), S_OK);
        EXPECT_EQ(graph.map(u"Ttx Out", { audio_pid }, MEDIA_TRANSPORT_PACKET), S_OK);
        // Sections already under way when the map changed may still arrive; clearing after 200 ms
        // keeps them from failing the check.
        Sleep(200);
        graph.parser->forget();
        Sleep(1'000);
        for (auto& section : graph.parser->taken(u"Input"))
            EXPECT_EQ(section->data.at(0), 0x00) << "the unmapped PMT still came";
        auto packets = graph.teletext->taken(u"In");
        EXPECT_GT(packets.size(), 10u);
        for (auto& packet : packets) {
            ASSERT_EQ(packet->data.size(), 188u);
            // Transport-packet content must hand on whole 188-byte packets, each still carrying
            // the audio PID in its header.
            EXPECT_EQ((uint32_t(packet->data[1] & 0x1F) << 8) | packet->data[2], audio_pid);
        }

        // The maps as the pin lists them; unmapping what is not mapped fails and changes nothing.
        ULONG not_mapped[] = { 0x11, 0x13 };
        // 0x11 is mapped and 0x13 is not; the call fails as a whole, and the two-entry listing
        // below shows 0x11 was not removed.
        EXPECT_EQ(graph.pid_map(u"EPG")->UnmapPID(2, not_mapped), E_INVALIDARG);
        ComRef<IEnumPIDMap> maps;
        ASSERT_EQ(graph.pid_map(u"EPG")->EnumPIDMap(reinterpret_cast<IEnumPIDMap**>(maps.put())), S_OK);
        PID_MAP listed[3] {};
        ULONG count = 0;
        // Asking for three with two mapped gives S_FALSE and a count of 2; the entries come in
        // ascending PID order although 0x12 was mapped first.
        EXPECT_EQ(maps->Next(3, listed, &count), S_FALSE);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(listed[0].ulPID, 0x11u);
        EXPECT_EQ(listed[1].ulPID, 0x12u);
        EXPECT_EQ(listed[1].MediaSampleContent, MEDIA_MPEG2_PSI);
        EXPECT_EQ(maps->Reset(), S_OK);
        // After Reset the enumerator starts over, and a null count is accepted when only one entry
        // is asked for.
        EXPECT_EQ(maps->Next(1, listed, nullptr), S_OK);
        graph.stop();
    });
}

TEST_F(TvFilterTest, ResolutionEventAfterEachReArmGivesTheNextSequenceHeadersSize)
{
    run([&](Graph& graph) {
        graph.wire(tv_preview_wiring());
        auto& decoder = graph.layer<ZezMpeg2VideoDecoder>(u"ZEZ MPG2Dec Filter");
        auto resolution = query<IVideoResolution>(graph.filters[u"ZEZ MPG2Dec Filter"].get());
        // Drains the graph's events and keeps the first parameter of each resolution event; each
        // call sees only events since the last call.
        auto resolution_events = [&] {
            std::vector<LONG_PTR> sizes;
            for (auto [code, first, second] : graph.events()) {
                if (code == EC_VIDEO_RESOLUTION)
                    sizes.push_back(first);
            }
            return sizes;
        };
        graph.tuner->tune(mpeg2_stream(720, 480, 1));
        EXPECT_EQ(graph.map(u"Video", { video_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        graph.run();
        Sleep(1'500);
        // Sequence headers flow for 1.5 s with no arm, so any event here would mean the decoder
        // reports without being asked.
        EXPECT_TRUE(resolution_events().empty()) << "an event before any re-arm";

        EXPECT_EQ(resolution->ArmResolutionEvent(), S_OK);
        Sleep(1'500);
        // The size is packed as width | height << 16: 720 and 480 give 31,458,000. Several
        // sequence headers pass in 1.5 s, yet one arm yields one event.
        EXPECT_EQ(resolution_events(), (std::vector<LONG_PTR> { 720 | 480 << 16 })) << "one event for several sequence headers";

        graph.tuner->tune(mpeg2_stream(1280, 720, 1));
        EXPECT_EQ(resolution->ArmResolutionEvent(), S_OK);
        Sleep(1'500);
        // After the retune the new size 1280 × 720 packs to 47,187,200, and still only one event
        // for the one arm.
        EXPECT_EQ(resolution_events(), (std::vector<LONG_PTR> { 1280 | 720 << 16 }));
        DWORD tick = 0;
        EXPECT_EQ(query<IVideoReceiveTick>(graph.filters[u"ZEZ Video Renderer"].get())->GetLastReceiveTick(&tick), S_OK);
        EXPECT_GT(tick, GetTickCount() - 500) << "the larger pictures did not reach the renderer";

        // The forced result makes the next arm fail without arming; the call is still recorded, so
        // three arm calls appear in total.
        decoder.control().force_result(ZezMpeg2VideoDecoder::Operation::ArmResolutionEvent, E_FAIL);
        EXPECT_EQ(resolution->ArmResolutionEvent(), E_FAIL);
        Sleep(1'500);
        EXPECT_TRUE(resolution_events().empty()) << "a forced failure armed the event";
        EXPECT_EQ(decoder.control().calls_of(ZezMpeg2VideoDecoder::Operation::ArmResolutionEvent).size(), 3u);
        graph.stop();
    });
}

TEST_F(TvFilterTest, EachPictureShowsAtItsDisplayAspectWhateverItsSize)
{
    // The screen's 480 × 272 holds a 16:9 picture full wide (270 rows from row 1) and a 4:3 one
    // full high (363 columns from column 58), whatever the size it was coded at.
    struct Case {
        int width;
        int height;
        const char* aspect;
        RECT drawn;
    };
    const Case cases[] = {
        { 720, 576, "16:9", { 0, 1, 480, 271 } },
        { 720, 576, "4:3", { 58, 0, 421, 272 } },
        { 720, 480, "16:9", { 0, 1, 480, 271 } },
        { 720, 480, "4:3", { 58, 0, 421, 272 } },
        { 704, 480, "16:9", { 0, 1, 480, 271 } },
        { 704, 480, "4:3", { 58, 0, 421, 272 } },
    };
    // Where a picture of the display aspect ffprobe reads is fitted in the screen, centred.
    auto fitted = [](const std::string& aspect) {
        // std::stoi stops at the colon, so "16:9" yields 16 here and the substring after the colon
        // yields 9.
        const int across = std::stoi(aspect);
        const int down = std::stoi(aspect.substr(aspect.find(':') + 1));
        // Compares the picture's shape with the 480 × 272 screen: a 16:9 picture gives 4320
        // against 4352, so it is fitted full wide with height lround(270.0) = 270 and top (272 −
        // 270) / 2 = 1; a 4:3 picture gives 1440 against 1088, so it is fitted full high with
        // width lround(362.67) = 363 and left 58.
        if (480 * down > 272 * across) {
            const int width = int(std::lround(272.0 * across / down));
            return RECT { (480 - width) / 2, 0, (480 - width) / 2 + width, 272 };
        }
        const int height = int(std::lround(480.0 * down / across));
        return RECT { 0, (272 - height) / 2, 480, (272 - height) / 2 + height };
    };
    // The bounds of what is not black on the video plane.
    auto drawn = [&] {
        // The bounds start inverted, so an all-black plane returns {480, 272, 0, 0} rather than a
        // real rectangle; a plane with no picture returns an empty one.
        RECT bounds { 480, 272, 0, 0 };
        auto picture = device->component<VideoPlane>().picture();
        if (!picture)
            return RECT {};
        for (LONG y = 0; y < 272; ++y) {
            for (LONG x = 0; x < 480; ++x) {
                if (picture->pixels[size_t(y) * 480 + size_t(x)] != 0)
                    bounds = { std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1) };
            }
        }
        return bounds;
    };
    // RECT has no equality operator, so rectangles are compared as tuples of their four edges.
    auto corners = [](const RECT& r) { return std::tuple(r.left, r.top, r.right, r.bottom); };
    run([&](Graph&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.aspect);
            const auto& stream = mpeg2_stream(c.width, c.height, 1, 48'000, c.aspect);
            // ffprobe's reading is checked first, so a wrong table row shows up apart from a wrong
            // drawing by the filters.
            const std::string probed = ffprobe_video(stream);
            EXPECT_EQ(probed, std::to_string(c.width) + "," + std::to_string(c.height) + "," + c.aspect);
            EXPECT_EQ(corners(fitted(probed.substr(probed.rfind(',') + 1))), corners(c.drawn)) << "the table disagrees with ffprobe's aspect";
            // A fresh graph per case keeps one case's picture on the plane from counting for the
            // next; the plane is read only after 1.5 s of running.
            Graph graph;
            graph.wire(tv_preview_wiring());
            graph.tuner->tune(stream);
            EXPECT_EQ(graph.map(u"Video", { video_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
            graph.run();
            Sleep(1'500);
            EXPECT_EQ(corners(drawn()), corners(c.drawn));
            graph.stop();
        }
    });
}

TEST_F(TvFilterTest, TheAudioChannelSettingPicksTheChannelsAndTheTickStopsWithThePid)
{
    run([&](Graph& graph) {
        // The decoder's sound goes to a sink here, where it can be measured.
        auto* sink = new StandIn({ u"In" }, {});
        graph.add(u"Sink", ComRef<IBaseFilter>::adopt(sink));
        // Only the demuxer's audio path is connected, ending at the sink rather than at a
        // renderer, so the decoded PCM can be measured.
        ASSERT_EQ(graph.connect(u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"Audio", u"ZEZ MP2Dec Filter", u"XForm In"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ MP2Dec Filter", u"XForm Out", u"Sink", u"In"), S_OK);
        auto info = query<IMp2AudioInfo>(graph.filters[u"ZEZ MP2Dec Filter"].get());
        auto tick = query<IAudioReceiveTick>(graph.filters[u"ZEZ MP2Dec Filter"].get());
        graph.tuner->tune(mpeg2_stream(720, 480, 1));
        EXPECT_EQ(graph.map(u"Audio", { audio_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        graph.run();

        struct Case {
            DWORD setting;
            bool left_loud, right_loud;
        };
        // The stream has a tone on the left and silence on the right.
        for (auto [setting, left_loud, right_loud] : { Case { 1, true, true }, Case { 2, false, false }, Case { 0, true, false } }) {
            EXPECT_EQ(info->SetAudioSetting(2, setting), S_OK);
            // The 100 ms wait lets sound decoded under the old setting drain before the record is
            // cleared.
            Sleep(100);
            sink->forget();
            Sleep(1'000);
            auto sound = sink->taken(u"In");
            size_t frames = 0;
            // Each frame is two 16-bit channels, four bytes; more than 24,000 frames in one second
            // rules out a starved decoder making the quiet results meaningless.
            for (auto& sample : sound)
                frames += sample->data.size() / 4;
            ASSERT_GT(frames, 48'000u / 2) << "less than half a second of sound in a second";
            EXPECT_EQ(rms(sound, 0, 0) > 1'000, left_loud) << "setting " << setting << ": left " << rms(sound, 0, 0);
            EXPECT_EQ(rms(sound, 1, 0) > 1'000, right_loud) << "setting " << setting << ": right " << rms(sound, 1, 0);
        }
        // A setting of 3 and a first argument of 1 are both refused.
        EXPECT_EQ(info->SetAudioSetting(2, 3), E_INVALIDARG);
        EXPECT_EQ(info->SetAudioSetting(1, 0), E_INVALIDARG);

        // The tick follows the packets: still while the PID is withheld, moving again after.
        DWORD before = 0, during = 0, later = 0, after = 0;
        tick->GetLastReceiveTick(&before);
        EXPECT_GE(before, GetTickCount() - 200);
        graph.tuner->withhold(audio_pid);
        // 300 ms lets packets already on their way reach the decoder before the reading the tick
        // must then keep for two more seconds.
        Sleep(300);
        tick->GetLastReceiveTick(&during);
        Sleep(2'000);
        tick->GetLastReceiveTick(&later);
        EXPECT_EQ(later, during) << "the tick moved without packets";
        EXPECT_GE(GetTickCount() - later, 2'000u);
        graph.tuner->withhold_nothing();
        Sleep(500);
        tick->GetLastReceiveTick(&after);
        EXPECT_GT(after, later);
        graph.stop();
    });
}

TEST_F(TvFilterTest, SoundAt44kHzComesOutResampledTo48kHz)
{
    run([&](Graph& graph) {
        auto* sink = new StandIn({ u"In" }, {});
        graph.add(u"Sink", ComRef<IBaseFilter>::adopt(sink));
        ASSERT_EQ(graph.connect(u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"Audio", u"ZEZ MP2Dec Filter", u"XForm In"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ MP2Dec Filter", u"XForm Out", u"Sink", u"In"), S_OK);
        EXPECT_EQ(graph.map(u"Audio", { audio_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        graph.run();
        // A stream with its sound at 48 kHz and one at 44.1 kHz give as much sound per second of
        // the stream's own times: the frames from the first sample's start to the last one's.
        auto frames_per_second = [&](int rate) {
            graph.tuner->tune(mpeg2_stream(720, 480, 1, rate));
            // Half a second after the retune lets the old stream's sound drain before recording
            // starts.
            Sleep(500);
            sink->forget();
            Sleep(3'000);
            auto sound = sink->taken(u"In");
            EXPECT_GT(rms(sound, 0, 0), 1'000) << rate;
            EXPECT_LT(rms(sound, 1, 0), 100) << rate;
            if (sound.size() < 2)
                return 0.0;
            // Frames are handed on together: a sample is shorter than 160 ms only before a break.
            for (size_t i = 0; i + 1 < sound.size(); ++i) {
                // Samples whose times meet within 1 ms are back to back; each of those must span
                // at least 1,600,000 units, 160 ms, so only a sample before a break may be
                // shorter.
                if (std::abs(sound[i + 1]->start - sound[i]->stop) <= 10'000) {
                    EXPECT_GE(sound[i]->stop - sound[i]->start, 1'600'000) << rate << ": sample " << i;
                }
            }
            size_t frames = 0;
            // The last sample's frames are left out because the span ends at its start, not its
            // stop.
            for (size_t i = 0; i + 1 < sound.size(); ++i)
                frames += sound[i]->data.size() / 4;
            return double(frames) * UNITS / double(sound.back()->start - sound.front()->start);
        };
        // The stream's sound is a little shorter than its pictures, which set the loop's length.
        const double at_48k = frames_per_second(48'000);
        const double at_44k = frames_per_second(44'100);
        EXPECT_GT(at_48k, 0.9 * 48'000);
        // A 44.1 kHz source resampled to 48 kHz must give within 2% of the frames per stream
        // second that the 48 kHz source gives.
        EXPECT_NEAR(at_44k, at_48k, 0.02 * at_48k);
        graph.stop();
    });
}

// The demultiplexer hands each output on from a queue of its own, on a thread of its own: an
// output whose downstream holds on to a sample (here the video, as whole packets) keeps neither
// the other outputs from their samples nor the tuner's thread from its next delivery. Its queue
// keeps the newest samples: when it is full the oldest go, and once downstream takes samples
// again they come in the stream's order from there, the first after the gap marked.
TEST_F(TvFilterTest, AnOutputWhoseDownstreamHoldsOnStopsNeitherTheOthersNorTheTuner)
{
    const std::vector<uint8_t>& stream = mpeg2_stream(720, 480, 6);
    std::vector<std::vector<uint8_t>> video_packets;
    // Lists the stream's video packets in order, so a packet the sink receives can be placed by
    // its index in the stream.
    for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
        if (((uint32_t(stream[at + 1] & 0x1F) << 8) | stream[at + 2]) == video_pid)
            video_packets.emplace_back(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + 188));
    }
    run([&](Graph& graph) {
        auto* stuck = new StuckSink();
        graph.add(u"Stuck", ComRef<IBaseFilter>::adopt(stuck));
        ASSERT_EQ(graph.connect(u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"psi", u"ZEZ PSI Parser3", u"Input"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"Audio", u"Zez RaruTeletext", u"In"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"Video", u"Stuck", u"In"), S_OK);
        graph.tuner->tune(stream);
        EXPECT_EQ(graph.map(u"psi", { 0, pmt_pid }, MEDIA_MPEG2_PSI), S_OK);
        EXPECT_EQ(graph.map(u"Audio", { audio_pid }, MEDIA_ELEMENTARY_STREAM), S_OK);
        EXPECT_EQ(graph.map(u"Video", { video_pid }, MEDIA_TRANSPORT_PACKET), S_OK);
        graph.run();
        const DWORD start = GetTickCount();
        Sleep(3'000);
        const DWORD released_at = GetTickCount();
        // Releasing returns how many samples the sink had while stuck; only the first, which it
        // was still holding, should be there.
        const size_t taken_while_stuck = stuck->release();
        Sleep(200);
        const uint64_t dropped = graph.demuxer().samples_dropped(u"Video");

        // The tuner's deliveries must never have waited on the stuck video output, not even for 2
        // ms.
        EXPECT_LE(graph.tuner->longest_delivery_ms(), 1u) << "the tuner's thread waited for the stuck output";
        EXPECT_EQ(taken_while_stuck, 1u);
        // The sound and the tables came all along, as the stream carries them.
        for (auto [sink, pin, most_apart] : { std::tuple { graph.teletext, u"In", 300u }, std::tuple { graph.parser, u"Input", 200u } }) {
            SCOPED_TRACE(to_utf8(pin));
            auto arrivals = sink->arrivals(pin);
            ASSERT_GT(arrivals.size(), 5u);
            DWORD last = start;
            for (DWORD tick : arrivals) {
                if (tick > released_at)
                    break;
                EXPECT_LE(tick - last, most_apart) << "nothing came for a while from " << tick - start << " ms after the start";
                last = tick;
            }
            // The last arrival before the release must fall within the allowed gap of it, so the
            // flow did not stop shortly before.
            EXPECT_GE(last + most_apart, released_at);
        }

        // The stuck output: the first packet, then the newest it had queued, in order, into what
        // came after the release.
        auto taken = stuck->taken();
        ASSERT_GT(taken.size(), RaruTsDemuxer::most_queued + 10);
        EXPECT_EQ(taken[0]->data, video_packets[0]);
        auto resumed = std::find(video_packets.begin(), video_packets.end(), taken[1]->data);
        ASSERT_NE(resumed, video_packets.end()) << "not a packet of the stream";
        const size_t first_after_gap = size_t(resumed - video_packets.begin());
        // The second sample taken is packet first_after_gap; all packets from index 1 up to it
        // were dropped, which is first_after_gap − 1 of them, showing the oldest went and not the
        // newest.
        EXPECT_EQ(dropped, first_after_gap - 1) << "the dropped packets are not the oldest";
        EXPECT_GT(dropped, 1'000u) << "the queue never filled";
        EXPECT_TRUE(taken[1]->discontinuity) << "the first packet after the gap is not marked";
        // Every packet after the first one past the gap must follow in the stream's order with no
        // gap and no mark; packet i is at index first_after_gap + i − 1.
        for (size_t i = 2; i < taken.size(); ++i) {
            ASSERT_LT(first_after_gap + i - 1, video_packets.size());
            ASSERT_EQ(taken[i]->data, video_packets[first_after_gap + i - 1]) << "packet " << i << " out of order or missing";
            EXPECT_FALSE(taken[i]->discontinuity) << "packet " << i;
        }
        graph.stop();
    });
}

// A flush empties the outputs' queues: what an output had queued while its downstream held on is
// not handed on after it, and the next sample, from the stream after the flush, is marked.
TEST_F(TvFilterTest, AFlushEmptiesTheOutputsQueues)
{
    const std::vector<uint8_t>& stream = mpeg2_stream(720, 480, 6);
    std::vector<std::vector<uint8_t>> video_packets;
    for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
        if (((uint32_t(stream[at + 1] & 0x1F) << 8) | stream[at + 2]) == video_pid)
            video_packets.emplace_back(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + 188));
    }
    run([&](Graph& graph) {
        auto* stuck = new StuckSink();
        graph.add(u"Stuck", ComRef<IBaseFilter>::adopt(stuck));
        ASSERT_EQ(graph.connect(u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream"), S_OK);
        ASSERT_EQ(graph.connect(u"ZEZ RaruTsDemuxer", u"Video", u"Stuck", u"In"), S_OK);
        graph.tuner->tune(stream);
        EXPECT_EQ(graph.map(u"Video", { video_pid }, MEDIA_TRANSPORT_PACKET), S_OK);
        graph.run();
        // A second with the sink holding its first packet must fill the video queue until it
        // drops.
        Sleep(1'000);
        const uint64_t dropped = graph.demuxer().samples_dropped(u"Video");
        ASSERT_GT(dropped, 0u) << "the queue is not full";
        // The flush lets the stuck sink go; once it ends, the sink holds on to the next sample.
        graph.demuxer().input().begin_flush();
        graph.demuxer().input().end_flush();
        Sleep(100);

        auto taken = stuck->taken();
        ASSERT_EQ(taken.size(), 2u);
        auto next = std::find(video_packets.begin(), video_packets.end(), taken[1]->data);
        ASSERT_NE(next, video_packets.end()) << "not a packet of the stream";
        // Dropped and queued packets both come before any packet read after the flush, so the next
        // packet's index must lie beyond dropped + most_queued.
        EXPECT_GT(size_t(next - video_packets.begin()), dropped + RaruTsDemuxer::most_queued) << "a packet queued before the flush came after it";
        EXPECT_TRUE(taken[1]->discontinuity);
        graph.stop();
    });
}

TEST_F(TvFilterTest, TheDemultiplexerIsAClockOnThePcrThatNeverGoesBack)
{
    run([&](Graph& graph) {
        graph.wire(tv_scan_wiring());
        auto clock = query<IReferenceClock>(graph.filters[u"ZEZ RaruTsDemuxer"].get());
        // Makes the demuxer the graph's reference clock, so its GetTime is read off the stream's
        // PCR.
        ASSERT_EQ(query<IMediaFilter>(graph.builder.get())->SetSyncSource(clock.get()), S_OK);
        graph.tuner->tune(mpeg2_stream(720, 480, 1));
        graph.run();
        std::vector<std::pair<DWORD, REFERENCE_TIME>> readings;
        // Thirty readings 97 ms apart cover about 2.9 s; retuning at the sixteenth reading jumps
        // the PCR to another stream's values.
        for (int i = 0; i < 30; ++i) {
            REFERENCE_TIME now = 0;
            EXPECT_EQ(clock->GetTime(&now), S_OK);
            readings.emplace_back(GetTickCount(), now);
            if (i == 15)
                graph.tuner->tune(mpeg2_stream(1280, 720, 1)); // a PCR far from the last
            Sleep(97);
        }
        EXPECT_GT(graph.demuxer().pcr_count(), 20u);
        for (size_t i = 1; i < readings.size(); ++i) {
            const REFERENCE_TIME ran = readings[i].second - readings[i - 1].second;
            // Device ticks are milliseconds; multiplying by 10,000 gives the same 100 ns units as
            // the clock.
            const REFERENCE_TIME device_ran = REFERENCE_TIME(readings[i].first - readings[i - 1].first) * 10'000;
            EXPECT_GE(ran, 0) << "the clock went back at reading " << i;
            // Each step must be non-negative and within 400,000 units (40 ms) of the device's own
            // time, including the step across the retune.
            EXPECT_NEAR(double(ran), double(device_ran), 400'000.0) << "reading " << i;
        }
        graph.demuxer().control().force_result(RaruTsDemuxer::Operation::GetTime, E_FAIL);
        REFERENCE_TIME ignored = 0;
        EXPECT_EQ(clock->GetTime(&ignored), E_FAIL);
        // Clearing the forced result keeps the failure from leaking into graph.stop.
        graph.demuxer().control().clear_forced_results();
        graph.stop();
    });
}

TEST_F(TvFilterTest, TheControlSideRecordsMapCallsAndForcesTheirResults)
{
    run([&](Graph& graph) {
        auto& control = graph.demuxer().control();
        control.force_result(RaruTsDemuxer::Operation::MapPID, E_FAIL);
        // The forced failure comes back from MapPID, and the unmap below shows no PID was mapped
        // under it.
        EXPECT_EQ(graph.map(u"Video", { 0x100 }, MEDIA_ELEMENTARY_STREAM), E_FAIL);
        control.clear_forced_results();
        ULONG pid = 0x100;
        EXPECT_EQ(graph.pid_map(u"Video")->UnmapPID(1, &pid), E_INVALIDARG) << "the forced failure mapped the PID";
        // 0x2000 exceeds the 13-bit PID limit of 0x1FFF, and content value 4 is not among the
        // accepted kinds; both are refused.
        EXPECT_EQ(graph.map(u"Video", { 0x2000 }, MEDIA_ELEMENTARY_STREAM), E_INVALIDARG);
        EXPECT_EQ(graph.map(u"Video", { 0x100 }, MEDIA_SAMPLE_CONTENT(4)), E_INVALIDARG);
        EXPECT_EQ(graph.map(u"Audio", { 0x101 }, MEDIA_ELEMENTARY_STREAM), S_OK);

        auto calls = control.calls();
        // Every call is recorded, failed or refused ones included: the forced map, the unmap, both
        // refused maps and the audio map make five, in call order.
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].operation, RaruTsDemuxer::Operation::MapPID);
        EXPECT_EQ(calls[0].result, E_FAIL);
        EXPECT_EQ(calls[1].operation, RaruTsDemuxer::Operation::UnmapPID);
        EXPECT_EQ(calls[1].target, u"Video");
        EXPECT_EQ(calls[4].target, u"Audio");
        EXPECT_EQ(calls[4].result, S_OK);

        // A sample handed straight to the input: the null renderer and the splitter take anything.
        auto sample = std::make_shared<MediaSample>();
        sample->data.assign(7, 1);
        auto& null_renderer = graph.layer<VendorNullRenderer>(u"Null Renderer");
        // The null renderer is stopped until Pause, so the first injected sample is refused with a
        // wrong-state result.
        EXPECT_EQ(inject(null_renderer, u"Input", sample), VFW_E_WRONG_STATE) << "a stopped sink took a sample";
        null_renderer.Pause();
        EXPECT_EQ(inject(null_renderer, u"Input", sample), S_OK);
        // Injecting into a pin name the renderer has no input under is not found, and the byte
        // count shows only the one accepted 7-byte sample was taken.
        EXPECT_EQ(inject(null_renderer, u"Output", sample), VFW_E_NOT_FOUND);
        EXPECT_EQ(null_renderer.received_bytes(), 7u);
        null_renderer.Stop();
    });
}
