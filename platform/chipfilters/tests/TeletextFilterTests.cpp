/*
 * Tests the vendor teletext decoder, DVB subtitle decoder and image renderer filters on a test
 * device that runs a program with COM. The fixture installs the filter graph and vendor filters
 * and registers two local classes: a demultiplexer with two payload output pins and a counting
 * sink, so a graph can be wired by pin name. Each test runs its body as a program through
 * run_program and copies results into outer variables. Those results are checked after the program
 * ends, when no object of the three vendor classes may still be alive. Teletext input is built
 * with the stream helpers, and a callback records each decoded packet together with the thread it
 * arrived on.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/chipfilters/VendorFilters.h"
#include "platform/chipfilters/ZezImageRenderer.h"
#include "platform/chipfilters/ZezSubtitleDecoder.h"
#include "platform/chipfilters/ZezTeletextDecoder.h"
#include "platform/chipfilters/tests/TeletextTestStream.h"
#include "platform/com/ComClassTable.h"
#include "platform/dshow/Filter.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/dshow/RendererFilter.h"
#include "platform/include/com/ComApi.h"
#include "platform/include/kernel/KernelApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// Class ids registered with the device's class table in the fixture, so CoCreateInstance can build
// these two local filters.
inline constexpr CLSID CLSID_StandInDemuxer = kivo::guid("{3F6B2A10-7C4D-4E8F-9A1B-2C3D4E5F6071}");
inline constexpr CLSID CLSID_StandInSink = kivo::guid("{3F6B2A10-7C4D-4E8F-9A1B-2C3D4E5F6072}");
inline constexpr GUID SUBTYPE_Payload = kivo::guid("{3F6B2A10-7C4D-4E8F-9A1B-2C3D4E5F6073}");

// The only type the demuxer's pins accept or propose, so every connection from them negotiates
// this type.
const MediaType payload_type(MEDIATYPE_Stream, SUBTYPE_Payload);

// The demultiplexer's two pins these filters hang on; the test's program hands samples on them.
class StandInDemuxer final : public Filter {
public:
    // The pin names are the ones the tests pass to FindPin and send.
    StandInDemuxer()
        : Filter(CLSID_StandInDemuxer, u"ZEZ RaruTsDemuxer")
    {
        add_pin(std::make_unique<Output>(*this, u"Ttx Out"));
        add_pin(std::make_unique<Output>(*this, u"Sub Out"));
    }
    // Wraps the bytes in a new sample and pushes it downstream on the named output pin. It returns
    // the pin's deliver result, so after Stop the caller sees VFW_E_WRONG_STATE.
    HRESULT send(std::u16string_view pin_name, std::vector<uint8_t> bytes)
    {
        auto sample = std::make_shared<MediaSample>();
        sample->data = std::move(bytes);
        return static_cast<OutputPin*>(pin(pin_name))->deliver(sample);
    }

private:
    class Output final : public OutputPin {
    public:
        Output(Filter& owner, std::u16string name)
            : OutputPin(owner, std::move(name))
        {
        }
        // Any other type is refused with S_FALSE.
        HRESULT check_type(const MediaType& type) override { return type == payload_type ? S_OK : S_FALSE; }
        std::vector<MediaType> proposed_types() override { return { payload_type }; }
    };
};

// The vendor's null renderer as far as these filters see it: a sink that counts.
class StandInSink final : public RendererFilter {
public:
    StandInSink()
        : RendererFilter(CLSID_StandInSink, u"Null Renderer", u"Input")
    {
    }
    size_t taken() const { return m_taken.load(); }

private:
    // Accepts any input type, so it can connect to the teletext decoder's output.
    HRESULT check_input_type(const MediaType&) override { return S_OK; }
    // Counts every presented sample; nothing else is done with it.
    void present(const SamplePtr&) override { ++m_taken; }
    // Atomic so that taken() can read the count from the program thread while samples are being
    // presented.
    std::atomic<size_t> m_taken = 0;
};

// What the teletext callback received: each record described, with the thread it came on.
struct ReceivedPackets {
    struct Record {
        DWORD thread;
        DWORD code;
        DWORD magazine;
        DWORD packet;
        DWORD page_units; // headers only
    };
    // Records are kept in the order the callback was invoked.
    std::vector<Record> records;
};

// Matches the decoder's callback shape. The record is first read as an address; only when the
// packet number is 0 is it read as a header to take page_units, and every other packet stores 0.
int receive_packet(DWORD code, void* record, void* context)
{
    auto& received = *static_cast<ReceivedPackets*>(context);
    const auto& address = *static_cast<const TeletextPacketAddress*>(record);
    DWORD units = address.packet == 0 ? static_cast<const TeletextHeaderPacket*>(record)->page_units : 0;
    received.records.push_back({ GetCurrentThreadId(), code, address.magazine, address.packet, units });
    return 1;
}

template<typename Interface>
ComRef<Interface> make(const CLSID& class_id)
{
    ComRef<Interface> object;
    // A failed creation is reported but does not stop the test; the returned reference is then
    // empty.
    EXPECT_EQ(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, InterfaceId<Interface>::value, object.put()), S_OK);
    return object;
}

template<typename Interface>
ComRef<Interface> checked_query(IUnknown* object)
{
    ComRef<Interface> wanted;
    // Records a failed QueryInterface without aborting the test.
    EXPECT_EQ(object->QueryInterface(InterfaceId<Interface>::value, wanted.put()), S_OK);
    return wanted;
}

IPin* find_pin(IBaseFilter* filter, const char16_t* name)
{
    ComRef<IPin> pin;
    // If the lookup fails, the pin name is added to the failure message by narrowing each UTF-16
    // unit to a char.
    EXPECT_EQ(filter->FindPin(name, reinterpret_cast<IPin**>(pin.put())), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
    return pin.get(); // the filter keeps its pins
}

struct TeletextFilterTest : ::testing::Test {
    // Each test gets its own device, so class registrations and debug lines do not carry over
    // between tests.
    std::unique_ptr<Device> device = make_test_device();

    TeletextFilterTest()
    {
        // The graph and vendor filters are installed before the local classes are added to the
        // same class table.
        install_filter_graph(*device);
        install_vendor_filters(*device);
        auto& classes = device->component<ComClassTable>();
        classes.add(CLSID_StandInDemuxer, [] { return static_cast<ComObjectBase*>(new StandInDemuxer()); });
        classes.add(CLSID_StandInSink, [] { return static_cast<ComObjectBase*>(new StandInSink()); });
    }

    void run_program(const std::function<void()>& body)
    {
        // Runs the body as the program tv.exe inside a multithreaded COM apartment. ASSERT_TRUE
        // returns from this function if the program does not run to its end.
        ASSERT_TRUE(run_program_to_end(*device, u"\\tv.exe", [&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            body();
            CoUninitialize();
        }));
        auto& classes = device->component<ComClassTable>();
        // After the program ends, each object of the three vendor classes must have been released;
        // a leaked reference shows up as a nonzero live count.
        for (const CLSID& class_id : { CLSID_TeletextDecoder, CLSID_DVBSubtitleDecoder, CLSID_TCCIMGRENDFILTER })
            EXPECT_EQ(classes.live_objects(class_id), 0);
    }

    bool logged(const std::string& text) const
    {
        // A line must match the whole text exactly; a substring does not count.
        for (const auto& line : debug_lines(*device)) {
            if (line == text)
                return true;
        }
        return false;
    }
};

// Builds page 100 as one PES: a header for magazine 1, page 0x00, followed by rows 1 and 2. That
// is three packets, which the decoder reports as three callback records.
std::vector<uint8_t> page_100_stream()
{
    return teletext_pes({ teletext_unit(header_packet(1, 0x00, 0, 0, "KIVO 100")), teletext_unit(row_packet(1, 1, "Row one")),
        teletext_unit(row_packet(1, 2, "Row two")) });
}

} // namespace

// The play wiring's teletext and subtitle connections by their pin names: the teletext arrives
// on the decoder's own thread, goes on to the null renderer, and the subtitles reach the image
// renderer; a stopped decoder takes nothing.
TEST_F(TeletextFilterTest, TheTeletextAndSubtitlePathsConnectByNameAndCarryTheStreams)
{
    // These live outside the program body so they can be checked after run_program returns.
    ReceivedPackets received;
    size_t sink_taken = 0;
    uint64_t images_presented = 0;
    DWORD program_thread = 0;
    run_program([&] {
        program_thread = GetCurrentThreadId();
        auto graph = make<IGraphBuilder>(CLSID_FilterGraph);
        auto demuxer = make<IBaseFilter>(CLSID_StandInDemuxer);
        auto teletext = make<IBaseFilter>(CLSID_TeletextDecoder);
        auto subtitles = make<IBaseFilter>(CLSID_DVBSubtitleDecoder);
        auto sink = make<IBaseFilter>(CLSID_StandInSink);
        auto images = make<IBaseFilter>(CLSID_TCCIMGRENDFILTER);
        // Each filter joins the graph under the name it gives itself.
        for (auto [filter, name] : { std::pair { demuxer.get(), u"ZEZ RaruTsDemuxer" }, { teletext.get(), u"Zez RaruTeletext" },
                 { subtitles.get(), u"Zez RaruSubtitle" }, { sink.get(), u"Null Renderer" }, { images.get(), u"Zez Image Renderer" } })
            EXPECT_EQ(graph->AddFilter(filter, name), S_OK);
        EXPECT_EQ(graph->Connect(find_pin(demuxer.get(), u"Ttx Out"), find_pin(teletext.get(), u"In")), S_OK);
        EXPECT_EQ(graph->Connect(find_pin(teletext.get(), u"Out"), find_pin(sink.get(), u"Input")), S_OK);
        EXPECT_EQ(graph->Connect(find_pin(demuxer.get(), u"Sub Out"), find_pin(subtitles.get(), u"In")), S_OK);
        EXPECT_EQ(graph->Connect(find_pin(subtitles.get(), u"Out"), find_pin(images.get(), u"In")), S_OK);
        // The callback is installed before Run, so every packet decoded while running reaches
        // received.
        EXPECT_EQ(checked_query<IReceiveCallback>(teletext.get())->SetReceiveCallback(receive_packet, &received), S_OK);

        EXPECT_EQ(checked_query<IMediaControl>(graph.get())->Run(), S_OK);
        // Filter::from recovers the C++ object behind the COM interface, giving access to send.
        auto* demux = static_cast<StandInDemuxer*>(Filter::from(demuxer.get()));
        auto damaged = address_packet(1, 3);
        // Flips bits in the address packet's second byte, so this packet should be dropped with
        // the Hamming log line checked at the end.
        damaged[1] ^= 0x11;
        const auto stream = concatenate({ page_100_stream(), teletext_pes({ teletext_unit(damaged) }) });
        const auto payloads = transport_payloads(stream);
        for (const auto& payload : payloads)
            EXPECT_EQ(demux->send(u"Ttx Out", payload), S_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(demux->send(u"Sub Out", std::vector<uint8_t>(184, uint8_t(i))), S_OK);
        // Gives the decoder's own thread time to deliver before the sink and renderer counts are
        // read.
        Sleep(50);
        sink_taken = static_cast<StandInSink*>(Filter::from(sink.get()))->taken();
        // The sink takes one sample per teletext payload, including the payload that carries the
        // damaged packet.
        EXPECT_EQ(sink_taken, payloads.size());
        images_presented = static_cast<ZezImageRenderer*>(Filter::from(images.get()))->samples_presented();

        EXPECT_EQ(checked_query<IMediaControl>(graph.get())->Stop(), S_OK);
        // Once the graph is stopped, delivery is refused.
        EXPECT_EQ(demux->send(u"Ttx Out", payloads.front()), VFW_E_WRONG_STATE);
        // Removing the filters releases the graph's references, so the live counts checked in
        // run_program can reach zero.
        for (IBaseFilter* filter : { demuxer.get(), teletext.get(), subtitles.get(), sink.get(), images.get() })
            graph->RemoveFilter(filter);
    });
    // Three records: the header and two rows of page 100. The damaged packet produces none.
    ASSERT_EQ(received.records.size(), 3u);
    EXPECT_NE(received.records[0].thread, program_thread);
    for (const auto& record : received.records) {
        EXPECT_EQ(record.thread, received.records[0].thread) << "one thread of the decoder's own";
        // The code passed to the callback equals the packet number: 0 for the header, then 1 and
        // 2.
        EXPECT_EQ(record.code, record.packet);
        EXPECT_EQ(record.magazine, 1u);
    }
    EXPECT_EQ(received.records[0].packet, 0u);
    EXPECT_EQ(received.records[2].packet, 2u);
    EXPECT_EQ(images_presented, 3u);
    EXPECT_TRUE(logged("teletext: a packet whose address fails its Hamming code dropped"));
}

// The receive callback is kept and read back; a forced result changes nothing; a decoder without
// a callback or stopped delivers nothing; a flush forgets the PES half assembled.
TEST_F(TeletextFilterTest, TheCallbackIsKeptAndAFlushForgetsHalfAPes)
{
    ReceivedPackets received;
    ReceivedPackets unwanted;
    run_program([&] {
        auto filter = make<IBaseFilter>(CLSID_TeletextDecoder);
        auto* decoder = static_cast<ZezTeletextDecoder*>(Filter::from(filter.get()));
        auto callbacks = checked_query<IReceiveCallback>(filter.get());
        ReceiveCallback callback = nullptr;
        void* context = nullptr;
        EXPECT_EQ(callbacks->GetReceiveCallback(&callback, &context), S_OK);
        EXPECT_EQ(callback, nullptr);
        EXPECT_EQ(callbacks->SetReceiveCallback(receive_packet, &received), S_OK);
        decoder->force_result(ZezTeletextDecoder::Operation::SetReceiveCallback, E_FAIL);
        EXPECT_EQ(callbacks->SetReceiveCallback(receive_packet, &unwanted), E_FAIL);
        decoder->clear_forced_results();
        EXPECT_EQ(callbacks->GetReceiveCallback(&callback, &context), S_OK);
        EXPECT_EQ(callback, &receive_packet);
        EXPECT_EQ(context, &received);
        // A null callback pointer is refused with E_POINTER, and the call is still recorded.
        EXPECT_EQ(callbacks->GetReceiveCallback(nullptr, &context), E_POINTER);

        using Op = ZezTeletextDecoder::Operation;
        std::vector<std::tuple<Op, uint64_t, HRESULT>> calls;
        for (const auto& call : decoder->calls())
            calls.emplace_back(call.operation, call.operation == Op::SetReceiveCallback ? call.second : 0, call.result);
        EXPECT_EQ(calls, (std::vector<std::tuple<Op, uint64_t, HRESULT>> { { Op::GetReceiveCallback, 0, S_OK }, { Op::SetReceiveCallback, reinterpret_cast<uintptr_t>(&received), S_OK }, { Op::SetReceiveCallback, reinterpret_cast<uintptr_t>(&unwanted), E_FAIL }, { Op::GetReceiveCallback, 0, S_OK }, { Op::GetReceiveCallback, 0, E_POINTER } }));

        auto sample = [](std::vector<uint8_t> bytes) {
            auto made = std::make_shared<MediaSample>();
            made->data = std::move(bytes);
            return made;
        };
        const auto page = page_100_stream();
        // A stopped decoder refuses input.
        EXPECT_EQ(decoder->inject(sample(page)), VFW_E_WRONG_STATE) << "stopped";
        // Pausing is enough for the decoder to take samples; the graph is not running.
        decoder->Pause();
        // Half of a PES of two transport packets, a flush, the other half: nothing to decode.
        const auto payloads = transport_payloads(teletext_pes(std::vector<DataUnit>(5, teletext_unit(row_packet(1, 9, "NINE")))));
        ASSERT_EQ(payloads.size(), 2u);
        EXPECT_EQ(decoder->inject(sample(payloads[0])), S_OK);
        Sleep(10);
        // The flush discards the first half, so the second half later arrives with no PES start.
        decoder->input().begin_flush();
        // Input is refused with S_FALSE while flushing.
        EXPECT_EQ(decoder->inject(sample(page)), S_FALSE) << "flushing";
        decoder->input().end_flush();
        // Accepted, but with no PES start the bytes are skipped, which produces the log line
        // checked at the end.
        EXPECT_EQ(decoder->inject(sample(payloads[1])), S_OK);
        EXPECT_EQ(decoder->inject(sample(page)), S_OK);
        Sleep(10);
        // After the callback is cleared, the next page is taken but reported to no one.
        EXPECT_EQ(callbacks->SetReceiveCallback(nullptr, nullptr), S_OK);
        EXPECT_EQ(decoder->inject(sample(page)), S_OK);
        Sleep(10);
        decoder->Stop();
    });
    // Only the page after the flush, once.
    ASSERT_EQ(received.records.size(), 3u);
    EXPECT_EQ(received.records[0].packet, 0u);
    // The header was built with page units 0x00, so the stored value is 0.
    EXPECT_EQ(received.records[0].page_units, 0u);
    EXPECT_TRUE(unwanted.records.empty());
    EXPECT_TRUE(logged("teletext: bytes outside a PES skipped"));
}

// The subtitle decoder and the image renderer keep what they are told and take their streams
// without drawing; forced results are answered and change nothing.
TEST_F(TeletextFilterTest, TheSubtitleDisplayAndWindowAreRecorded)
{
    ZezSubtitleDecoder::Display display;
    HWND window = nullptr;
    std::vector<ZezSubtitleDecoder::Call> display_calls;
    std::vector<ZezImageRenderer::Call> window_calls;
    uint64_t taken = 0;
    uint64_t presented = 0;
    // The handle is compared by value later, both as the stored window and as the call log's
    // 0x2A0.
    const HWND video_window = reinterpret_cast<HWND>(uintptr_t(0x2A0));
    run_program([&] {
        auto subtitles = make<IBaseFilter>(CLSID_DVBSubtitleDecoder);
        auto images = make<IBaseFilter>(CLSID_TCCIMGRENDFILTER);
        auto* decoder = static_cast<ZezSubtitleDecoder*>(Filter::from(subtitles.get()));
        auto* renderer = static_cast<ZezImageRenderer*>(Filter::from(images.get()));
        auto shown = checked_query<ISubtitleDisplay>(subtitles.get());
        auto placed = checked_query<ISubtitleWindow>(images.get());

        EXPECT_EQ(shown->SelectPage(8, 88), S_OK);
        EXPECT_EQ(shown->ShowSubtitle(TRUE), S_OK);
        decoder->force_result(ZezSubtitleDecoder::Operation::SelectPage, E_FAIL);
        // The forced failure must not overwrite the page selected before it; display is later
        // expected to hold 8 and 88.
        EXPECT_EQ(shown->SelectPage(1, 0), E_FAIL);
        decoder->clear_forced_results();
        HWND given = video_window;
        // The renderer receives the handle through a pointer. Its call log records the pointed-to
        // value, and records 0 when the pointer is null.
        EXPECT_EQ(placed->SetSubtitleWindow(0, &given), S_OK);
        EXPECT_EQ(placed->SetSubtitleWindow(0, nullptr), E_POINTER);
        renderer->force_result(ZezImageRenderer::Operation::SetSubtitleWindow, E_UNEXPECTED);
        HWND other = reinterpret_cast<HWND>(uintptr_t(0x2A4));
        // The forced result leaves the window set earlier, which is checked to still be
        // video_window.
        EXPECT_EQ(placed->SetSubtitleWindow(0, &other), E_UNEXPECTED);

        // Unconnected, the decoder takes its stream; the renderer takes its own while running.
        decoder->Pause();
        // The renderer is paused and then run; the decoder is only paused, yet it still takes
        // every sample.
        renderer->Pause();
        renderer->Run(0);
        for (int i = 0; i < 4; ++i) {
            auto sample = std::make_shared<MediaSample>();
            sample->data.assign(184, uint8_t(i));
            EXPECT_EQ(decoder->inject(sample), S_OK);
            EXPECT_EQ(renderer->inject(sample), S_OK);
        }
        Sleep(10);
        // Four samples were injected into each filter, so both counts are expected to be 4.
        taken = decoder->samples_taken();
        presented = renderer->samples_presented();
        decoder->Stop();
        renderer->Stop();
        display = decoder->display();
        window = renderer->window();
        display_calls = decoder->calls();
        window_calls = renderer->calls();
    });
    EXPECT_TRUE(display.shown);
    EXPECT_EQ(display.magazine, 8u);
    EXPECT_EQ(display.page, 88u);
    EXPECT_EQ(window, video_window);
    EXPECT_EQ(taken, 4u);
    EXPECT_EQ(presented, 4u);

    using Show = ZezSubtitleDecoder::Operation;
    std::vector<std::tuple<Show, uint64_t, uint64_t, HRESULT>> shows;
    for (const auto& call : display_calls)
        shows.emplace_back(call.operation, call.first, call.second, call.result);
    // ShowSubtitle(TRUE) is logged with its flag as first, which is 1. The forced SelectPage is
    // logged with its arguments and E_FAIL.
    EXPECT_EQ(shows, (std::vector<std::tuple<Show, uint64_t, uint64_t, HRESULT>> { { Show::SelectPage, 8, 88, S_OK }, { Show::ShowSubtitle, 1, 0, S_OK }, { Show::SelectPage, 1, 0, E_FAIL } }));
    std::vector<std::pair<uint64_t, HRESULT>> windows;
    for (const auto& call : window_calls)
        windows.emplace_back(call.second, call.result);
    EXPECT_EQ(windows, (std::vector<std::pair<uint64_t, HRESULT>> { { 0x2A0, S_OK }, { 0, E_POINTER }, { 0x2A4, E_UNEXPECTED } }));
}
