/*
 * Builds filter graphs for tests. tv_filters names twelve vendor and system filters with their
 * class ids, and the wiring lists name each connection by filter and pin names. A TvGraph creates
 * a graph builder, adds filters under their names and keeps a reference to each in filters; wire
 * then connects pins looked up by those names, in list order. The scan and preview wirings are
 * prefixes of the play wiring, so the order of its entries matters. pid_map and map reach the
 * demuxer's named output pins, and run and stop go through the graph's IMediaControl.
 */
#include "platform/chipfilters/tests/kit/TvGraph.h"

#include "platform/include/chipfilters/VendorTvApi.h"
#include "platform/include/chipfilters/VendorVideoApi.h"
#include "platform/include/kernel/Utf8.h"

namespace kivo::test {

const std::vector<TvConnection>& tv_play_wiring()
{
    static const std::vector<TvConnection> wiring {
        { u"TCCDVBTTuneFilter", u"Out", u"ZEZ RaruTsDemuxer", u"MPEG-2 Stream" },
        { u"ZEZ RaruTsDemuxer", u"psi", u"ZEZ PSI Parser3", u"Input" },
        { u"ZEZ RaruTsDemuxer", u"Video", u"ZEZ SPLITTER", u"XForm In" },
        { u"ZEZ SPLITTER", u"XForm Out", u"ZEZ MPG2Dec Filter", u"XForm In" },
        { u"ZEZ MPG2Dec Filter", u"XForm Out", u"ZEZ Video Renderer", u"Input" },
        { u"ZEZ RaruTsDemuxer", u"Audio", u"ZEZ MP2Dec Filter", u"XForm In" },
        { u"ZEZ MP2Dec Filter", u"XForm Out", u"Audio Renderer", u"Audio Input pin (rendered)" },
        { u"ZEZ RaruTsDemuxer", u"Ttx Out", u"Zez RaruTeletext", u"In" },
        { u"Zez RaruTeletext", u"Out", u"Null Renderer", u"Input" },
        { u"ZEZ RaruTsDemuxer", u"Sub Out", u"Zez RaruSubtitle", u"In" },
        { u"Zez RaruSubtitle", u"Out", u"Zez Image Renderer", u"In" },
    };
    return wiring;
}

const std::vector<TvConnection>& tv_scan_wiring()
{
    // The first two connections: the tuner into the demuxer, and the demuxer's psi pin into the
    // PSI parser.
    static const std::vector<TvConnection> wiring(tv_play_wiring().begin(), tv_play_wiring().begin() + 2);
    return wiring;
}

const std::vector<TvConnection>& tv_preview_wiring()
{
    // The first five connections, which carry the video path from the tuner through the splitter
    // and decoder to the video renderer.
    static const std::vector<TvConnection> wiring(tv_play_wiring().begin(), tv_play_wiring().begin() + 5);
    return wiring;
}

const std::vector<TvFilter>& tv_filters()
{
    static const std::vector<TvFilter> twelve {
        { u"TCCDVBTTuneFilter", CLSID_TCCDVBTTuneFilter },
        { u"ZEZ RaruTsDemuxer", CLSID_RaruTsDemuxer },
        { u"ZEZ MPG2Dec Filter", CLSID_MPG2DEC },
        { u"ZEZ SPLITTER", CLSID_TCCSPLITTER },
        { u"ZEZ Video Renderer", CLSID_ZezVideoRenderer },
        { u"ZEZ MP2Dec Filter", CLSID_TCCMP2DEC },
        { u"Audio Renderer", CLSID_AudioRender },
        { u"ZEZ PSI Parser3", CLSID_Zez_PsiParser3 },
        { u"Zez RaruTeletext", CLSID_TeletextDecoder },
        { u"Zez RaruSubtitle", CLSID_DVBSubtitleDecoder },
        { u"Null Renderer", CLSID_NullRenderer },
        { u"Zez Image Renderer", CLSID_TCCIMGRENDFILTER },
    };
    return twelve;
}

TvGraph::TvGraph()
{
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, builder.put()), S_OK);
}

TvGraph::~TvGraph()
{
    // The graph is stopped before its filters are removed. If the builder has no IMediaControl,
    // removal goes ahead without a stop.
    if (auto control = query<IMediaControl>(builder.get()))
        control->Stop();
    for (auto& [name, filter] : filters)
        builder->RemoveFilter(filter.get());
}

void TvGraph::add(std::u16string name, ComRef<IBaseFilter> filter)
{
    EXPECT_EQ(builder->AddFilter(filter.get(), name.c_str()), S_OK) << to_utf8(name);
    // filters keeps its own reference under the name, and filter(), pin() and the destructor use
    // it.
    filters[name] = std::move(filter);
}

void TvGraph::add(const TvFilter& made)
{
    ComRef<IBaseFilter> filter;
    EXPECT_EQ(CoCreateInstance(made.class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.put()), S_OK) << to_utf8(made.name);
    add(made.name, std::move(filter));
}

IBaseFilter* TvGraph::filter(std::u16string_view name) const
{
    return filters.at(std::u16string(name)).get();
}

ComRef<IPin> TvGraph::pin(std::u16string_view filter_name, std::u16string_view name) const
{
    ComRef<IPin> found;
    // The FindPin result is not checked; connect treats an empty result as not found.
    filter(filter_name)->FindPin(std::u16string(name).c_str(), reinterpret_cast<IPin**>(found.put()));
    return found;
}

HRESULT TvGraph::connect(std::u16string_view out_filter, std::u16string_view out_pin, std::u16string_view in_filter, std::u16string_view in_pin)
{
    auto out = pin(out_filter, out_pin);
    auto in = pin(in_filter, in_pin);
    if (!out || !in)
        return VFW_E_NOT_FOUND;
    return builder->Connect(out.get(), in.get());
}

void TvGraph::wire(const std::vector<TvConnection>& wiring)
{
    for (auto& c : wiring)
        ASSERT_EQ(connect(c.out_filter, c.out_pin, c.in_filter, c.in_pin), S_OK) << to_utf8(c.out_pin) << " to " << to_utf8(c.in_pin);
}

ComRef<IMPEG2PIDMap> TvGraph::pid_map(std::u16string_view pin_name) const
{
    // PID maps are taken from the demuxer's output pin of that name.
    return query<IMPEG2PIDMap>(pin(u"ZEZ RaruTsDemuxer", pin_name).get());
}

HRESULT TvGraph::map(std::u16string_view pin_name, std::vector<ULONG> pids, MEDIA_SAMPLE_CONTENT content)
{
    // The vector's size and data are passed as the PID count and array.
    return pid_map(pin_name)->MapPID(ULONG(pids.size()), pids.data(), content);
}

void TvGraph::run()
{
    // SUCCEEDED rather than S_OK, since Run may also report S_FALSE while the graph is still
    // changing state.
    EXPECT_TRUE(SUCCEEDED(query<IMediaControl>(builder.get())->Run()));
}

void TvGraph::stop()
{
    query<IMediaControl>(builder.get())->Stop();
}

} // namespace kivo::test
