#pragma once

// The television's filter graph as the tests build it: the twelve filters under their names in
// the graph, the play wiring with the scan's and the preview's share of it, and a graph that holds
// its filters by those names and wires them by pin names. The tests of the chip's filters build it
// with real filters or stand-ins; the DVB-T engine's tests check the engine's own wiring against
// the same table.

#include "platform/com/ComRef.h"
#include "platform/include/com/ComApi.h"
#include "platform/include/dshow/DShowApi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::test {

// One connection: an output pin of a filter to an input pin of another, all by name.
struct TvConnection {
    const char16_t* out_filter;
    const char16_t* out_pin;
    const char16_t* in_filter;
    const char16_t* in_pin;
};

// The play wiring in its order; the scan takes its first two connections, the preview its first
// five (the tuner, the parser and the picture).
const std::vector<TvConnection>& tv_play_wiring();
const std::vector<TvConnection>& tv_scan_wiring();
const std::vector<TvConnection>& tv_preview_wiring();

// One of the twelve filters: its name in the graph and the class id it is made by.
struct TvFilter {
    const char16_t* name;
    CLSID class_id;
};
const std::vector<TvFilter>& tv_filters();

template<typename Interface>
ComRef<Interface> query(IUnknown* object)
{
    ComRef<Interface> found;
    EXPECT_EQ(object->QueryInterface(InterfaceId<Interface>::value, found.put()), S_OK);
    return found;
}

// A graph holding its filters by name; going, it stops and lets them go. Made on a thread that
// has COM initialised.
struct TvGraph {
    ComRef<IGraphBuilder> builder;
    std::map<std::u16string, ComRef<IBaseFilter>> filters;

    TvGraph();
    ~TvGraph();
    TvGraph(const TvGraph&) = delete;
    TvGraph& operator=(const TvGraph&) = delete;

    void add(std::u16string name, ComRef<IBaseFilter> filter);
    // Makes one of the twelve by its class id and adds it under its name.
    void add(const TvFilter&);
    IBaseFilter* filter(std::u16string_view name) const;
    // The pin, or none when the filter has no pin of that name.
    ComRef<IPin> pin(std::u16string_view filter_name, std::u16string_view name) const;
    HRESULT connect(std::u16string_view out_filter, std::u16string_view out_pin, std::u16string_view in_filter, std::u16string_view in_pin);
    // Connects every pair in order, failing the test at the first that does not connect.
    void wire(const std::vector<TvConnection>&);
    // The PID map of one of the demultiplexer's output pins, and PIDs mapped onto it.
    ComRef<IMPEG2PIDMap> pid_map(std::u16string_view pin_name) const;
    HRESULT map(std::u16string_view pin_name, std::vector<ULONG> pids, MEDIA_SAMPLE_CONTENT content);
    void run();
    void stop();
};

} // namespace kivo::test
