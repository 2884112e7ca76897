/*
 * Builds and drives a graph of the layer's filters. Members are kept under m_lock as a filter, its
 * layer object and a unique name. Every operation that changes members, connections, state or
 * position also holds m_control, and each call into a filter is made on a copy of the list with
 * m_lock released. Leaving Stopped picks a clock, moves the sources back to where the last stop
 * left off when needed, and records the renderers whose EC_COMPLETE is awaited; state changes then
 * reach the filters downstream first. Position is m_landing plus the stream time since m_start, or
 * the time held at a pause, and events queue in m_events for GetEvent and are posted to a notify
 * window when one is set.
 */
#include "platform/dshow/FilterGraph.h"

#include "platform/com/ComClassTable.h"
#include "platform/dshow/ListEnumerator.h"
#include "platform/include/gwes/GwesApi.h"
#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace kivo {

namespace {

// An input pin with no connection yet; it is the only kind of input the graph's automatic
// connections try.
bool is_free_input(const Pin* pin) { return pin->direction() == PINDIR_INPUT && !pin->connected(); }

// What a stream carries, as RenderFile tells its results apart.
GUID major_type_of(Pin& pin)
{
    // A connected pin's type is the agreed one. Otherwise the first proposed type stands for the
    // stream, and a pin that proposes nothing counts as a null major type, which is neither audio
    // nor video.
    if (pin.connected())
        return pin.type().major;
    auto types = pin.proposed_types();
    return types.empty() ? GUID {} : types.front().major;
}

} // namespace

// Registers the graph with the device's FilterGraphs list at once. The key it gets is used for
// every later state and file update, and the destructor removes it.
FilterGraph::FilterGraph(Device& device)
    : m_device(device)
    , m_published(device.component<FilterGraphs>())
    , m_published_key(m_published.add())
    , m_video(device.trace_limit())
{
}

FilterGraph::~FilterGraph()
{
    DeferredTermination deferred; // the last Release must not throw; a kill lets waits fail
    {
        std::lock_guard guard(m_lock);
        // From here on Notify and SetNotifyWindow return at once. Clearing m_posting means that no
        // event queued during teardown is posted to a window.
        m_closing = true;
        m_posting = {};
    }
    // The filters are stopped before they are removed, so each member's streaming threads are
    // joined while it is still in the graph. members() is a copy, so remove_member may erase from
    // m_members during the loop.
    std::lock_guard control(m_control);
    stop_filters();
    for (const Member& member : members())
        remove_member(*member.layer);
    m_published.remove(m_published_key);
}

void* FilterGraph::find_interface(REFIID iid)
{
    // IID_LayerFilterGraph answers the graph itself so that from can recover it. Both ids go
    // through the IGraphBuilder base, which from casts back.
    if (iid == IID_IFilterGraph || iid == IID_LayerFilterGraph)
        return static_cast<IGraphBuilder*>(this);
    if (iid == IID_IMediaEvent)
        return static_cast<IMediaEventEx*>(this);
    return ComObject::find_interface(iid);
}

FilterGraph* FilterGraph::from(IUnknown* object)
{
    if (!object)
        return nullptr;
    void* graph = nullptr;
    // A foreign object fails the query for the layer's id and gets null. A layer graph's answer
    // carries a reference, which is dropped on the next line.
    if (FAILED(object->QueryInterface(IID_LayerFilterGraph, &graph)))
        return nullptr;
    object->Release(); // the caller holds the graph
    return static_cast<FilterGraph*>(static_cast<IGraphBuilder*>(graph));
}

// Members.

std::vector<FilterGraph::Member> FilterGraph::members() const
{
    // Answers a copy taken under the lock, so a caller can walk it and call into the filters
    // without holding m_lock while members come and go.
    std::lock_guard guard(m_lock);
    return m_members;
}

// The caller holds m_lock. The answer points into m_members and is valid only while that lock
// stays held.
const FilterGraph::Member* FilterGraph::member_locked(const Filter* filter) const
{
    for (const Member& member : m_members) {
        if (member.layer == filter)
            return &member;
    }
    return nullptr;
}

HRESULT FilterGraph::add_member(ComRef<IBaseFilter> filter, LPCWSTR name)
{
    Filter* layer = Filter::from(filter.get());
    if (!layer)
        return E_NOINTERFACE; // the graph drives its filters through the layer's side
    // The name is cut to MAX_FILTER_NAME - 1 characters, which leaves room for the terminator.
    std::u16string wanted = name ? std::u16string(name) : layer->default_name();
    wanted.resize(std::min<size_t>(wanted.size(), MAX_FILTER_NAME - 1));
    ComRef<IReferenceClock> clock;
    bool hand_clock = false;
    std::optional<long> volume;
    std::u16string given = wanted;
    HRESULT result = S_OK;
    {
        std::lock_guard guard(m_lock);
        if (member_locked(layer))
            return E_INVALIDARG;
        auto taken = [&](const std::u16string& candidate) {
            return std::any_of(m_members.begin(), m_members.end(), [&](const Member& member) { return member.name == candidate; });
        };
        // A name taken already gets a number, as the platform gives it: "Name 0001".
        for (int number = 1; taken(given); ++number) {
            // Example: with "Video" and "Video 0001" both taken, the loop tries "Video 0001" and
            // then "Video 0002" and stops there. Once 9999 numbers are in use, the add fails.
            if (number > 9999)
                return VFW_E_DUPLICATE_NAME;
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, " %04d", number);
            // The base is cut to leave five characters for the space and the four digits, so a
            // numbered name still fits in MAX_FILTER_NAME - 1.
            given = wanted.substr(0, MAX_FILTER_NAME - 1 - 5) + to_utf16(suffix);
            // This result tells the caller that its name was changed; the filter is still added.
            result = VFW_S_DUPLICATE_NAME;
        }
        // The member enters the list before JoinFilterGraph. By the time the filter is told its
        // graph, member_locked and Notify's membership check already find it.
        m_members.push_back({ filter, layer, given });
        clock = m_clock;
        // A clock is handed over only after one has been set or picked. Before the first start a
        // new filter gets none, and leave_stopped later hands one to every member.
        hand_clock = m_clock_given || m_clock_picked;
        volume = m_volume;
    }
    // The graph, the clock and the volume are given after m_lock is released, as with every call
    // this graph makes into a filter.
    layer->JoinFilterGraph(static_cast<IGraphBuilder*>(this), given.c_str());
    // Re-reads every member's loaded path, so an added file source shows up in the published list.
    publish_files();
    if (hand_clock)
        layer->SetSyncSource(clock.get());
    // A volume set earlier through put_Volume reaches filters added later. A filter without
    // IBasicAudio is left as it is.
    if (volume) {
        ComRef<IBasicAudio> audio;
        if (SUCCEEDED(layer->QueryInterface(IID_IBasicAudio, audio.put())))
            audio->put_Volume(*volume);
    }
    return result;
}

void FilterGraph::remove_member(Filter& filter)
{
    // Undoes add_member in reverse order: stop the filter, break both sides of each of its
    // connections, take away its clock and graph, and only then drop it from the list.
    filter.Stop();
    for (Pin* pin : filter.pins()) {
        // Pin::disconnect breaks only its own side, so the peer's side is broken first and then
        // this pin's.
        if (Pin* peer = pin->peer())
            peer->disconnect();
        pin->disconnect();
    }
    // A renderer that is the clock holds itself through it: let it go.
    filter.SetSyncSource(nullptr);
    filter.JoinFilterGraph(nullptr, nullptr);
    ComRef<IReferenceClock> own_clock;
    // If the filter gives a clock of its own, that clock is compared below with the picked one;
    // the query runs before m_lock is taken.
    filter.QueryInterface(IID_IReferenceClock, own_clock.put());
    Member gone;
    {
        std::lock_guard guard(m_lock);
        auto it = std::find_if(m_members.begin(), m_members.end(), [&](const Member& member) { return member.layer == &filter; });
        // A filter that is no longer in the list leaves nothing more to do.
        if (it == m_members.end())
            return;
        gone = std::move(*it);
        m_members.erase(it);
        // A removed renderer is no longer awaited for EC_COMPLETE, so the remaining renderers'
        // completions can still end the stream.
        std::erase(m_awaited_renderers, static_cast<IBaseFilter*>(&filter));
        // Only a picked clock is dropped. A clock set through SetSyncSource stays even when the
        // filter that gives it leaves.
        if (m_clock_picked && own_clock && own_clock.get() == m_clock.get()) {
            // The clock it gave goes with it; the next start picks again.
            m_clock = ComRef<IReferenceClock>();
            m_clock_picked = false;
        }
    }
    publish_files();
    // `gone` releases the graph's reference here, without the lock.
}

void FilterGraph::publish_files()
{
    // Collects the loaded paths of the file sources among the members, skips sources with nothing
    // loaded, and replaces the graph's published file list with the result.
    std::vector<std::u16string> files;
    for (const Member& member : members()) {
        if (auto* source = dynamic_cast<FileSourceFilter*>(member.layer); source && !source->loaded_path().empty())
            files.push_back(source->loaded_path());
    }
    m_published.set_files(m_published_key, std::move(files));
}

Filter* FilterGraph::make_member(const CLSID& class_id)
{
    ComRef<IBaseFilter> made;
    // Creates the class through the class table and adds it under its default name. The answer is
    // null when creation fails, the object is not a layer filter, or the add fails; otherwise the
    // pointer is valid only while the graph holds the filter.
    if (FAILED(m_device.component<ComClassTable>().create(class_id, nullptr, IID_IBaseFilter, made.put())))
        return nullptr;
    Filter* layer = Filter::from(made.get());
    if (!layer || FAILED(add_member(made, nullptr)))
        return nullptr;
    return layer;
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name)
{
    if (!filter)
        return E_POINTER;
    // m_control keeps the add from interleaving with connecting, state changes or seeking.
    std::lock_guard control(m_control);
    return add_member(ComRef<IBaseFilter>(filter), name);
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter)
{
    // A null or foreign filter gets null here and is answered VFW_E_NOT_FOUND below.
    Filter* layer = Filter::from(filter);
    std::lock_guard control(m_control);
    {
        std::lock_guard guard(m_lock);
        if (!layer || !member_locked(layer))
            return VFW_E_NOT_FOUND;
    }
    ComRef<IBaseFilter> keep(filter); // the caller's reference may be the graph's own
    remove_member(*layer);
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters** out)
{
    if (!out)
        return E_POINTER;
    std::vector<IBaseFilter*> list;
    // The enumerator gets a snapshot taken under m_lock; filters added or removed later do not
    // change it.
    std::lock_guard guard(m_lock);
    for (const Member& member : m_members)
        list.push_back(member.filter.get());
    *out = new ListEnumerator<IEnumFilters, IBaseFilter>(std::move(list));
    return S_OK;
}

HRESULT FilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** out)
{
    if (!name || !out)
        return E_POINTER;
    *out = nullptr;
    std::lock_guard guard(m_lock);
    for (const Member& member : m_members) {
        // add_member keeps the names unique, so at most one member can match.
        if (member.name == name) {
            *out = ComRef<IBaseFilter>(member.filter).detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// Connections.

HRESULT FilterGraph::check_pin(IPin* pin, Pin*& layer)
{
    // These are the checks shared by Connect, ConnectDirect, Disconnect and Render: the pin must
    // be the layer's, its filter must be a member, and the graph must be stopped, because
    // connections change only while stopped.
    if (!pin)
        return E_POINTER;
    layer = Pin::from(pin);
    if (!layer)
        return E_NOINTERFACE;
    std::lock_guard guard(m_lock);
    if (!member_locked(&layer->filter()))
        return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    return S_OK;
}

HRESULT FilterGraph::connect_pins(Pin& out, Pin& in, int depth)
{
    // The direct connection is tried first. An existing connection or a wrong direction cannot be
    // helped by a transform, so those errors return at once.
    HRESULT direct = Pin::connect(out, in, nullptr);
    if (SUCCEEDED(direct) || direct == VFW_E_ALREADY_CONNECTED || direct == VFW_E_INVALID_DIRECTION)
        return direct;
    // depth counts the transforms already placed in this chain. Example: Connect starts at 0 and
    // inserts T1; connecting T1's output to in runs at depth 1 and may insert T2. At
    // most_transforms only the direct connection is tried.
    if (depth < most_transforms) {
        for (const CLSID& class_id : m_device.component<FilterCatalog>().classes(FilterCatalog::Role::Transform)) {
            Filter* transform = make_member(class_id);
            if (!transform)
                continue;
            if (connect_through(*transform, out, in, depth))
                return S_OK;
            // A transform that could not bridge the two pins is removed, and its removal also
            // breaks any connection it made.
            remove_member(*transform);
        }
    }
    return VFW_E_CANNOT_CONNECT;
}

bool FilterGraph::connect_through(Filter& transform, Pin& out, Pin& in, int depth)
{
    // Connects out to each free input of the transform in turn, then tries each free output toward
    // in one level deeper. A failed input's connection is undone before the next input is tried.
    for (Pin* transform_in : transform.pins()) {
        if (!is_free_input(transform_in) || FAILED(Pin::connect(out, *transform_in, nullptr)))
            continue;
        for (Pin* transform_out : transform.pins()) {
            if (transform_out->direction() == PINDIR_OUTPUT && !transform_out->connected()
                && SUCCEEDED(connect_pins(*transform_out, in, depth + 1)))
                return true;
        }
        // Both sides are broken here because Pin::disconnect breaks only one side.
        transform_in->disconnect();
        out.disconnect();
    }
    return false;
}

HRESULT FilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type)
{
    // Connects with the caller's type, or with none, and never inserts a transform.
    std::lock_guard control(m_control);
    Pin* layer_out = nullptr;
    Pin* layer_in = nullptr;
    HRESULT checked = check_pin(out, layer_out);
    if (SUCCEEDED(checked))
        checked = check_pin(in, layer_in);
    if (FAILED(checked))
        return checked;
    if (!type)
        return Pin::connect(*layer_out, *layer_in, nullptr);
    // The AM_MEDIA_TYPE is turned into the layer's MediaType for the connection.
    MediaType wanted = MediaType::from(*type);
    return Pin::connect(*layer_out, *layer_in, &wanted);
}

HRESULT FilterGraph::Connect(IPin* out, IPin* in)
{
    std::lock_guard control(m_control);
    Pin* layer_out = nullptr;
    Pin* layer_in = nullptr;
    HRESULT checked = check_pin(out, layer_out);
    if (SUCCEEDED(checked))
        checked = check_pin(in, layer_in);
    if (FAILED(checked))
        return checked;
    // Unlike ConnectDirect, this may insert transforms from the catalog, starting at depth 0.
    return connect_pins(*layer_out, *layer_in, 0);
}

HRESULT FilterGraph::Disconnect(IPin* pin)
{
    std::lock_guard control(m_control);
    Pin* layer = nullptr;
    HRESULT checked = check_pin(pin, layer);
    return FAILED(checked) ? checked : layer->disconnect();
}

HRESULT FilterGraph::render_pin(Pin& out)
{
    // Ends an output pin's stream at a renderer. Each attempt goes through connect_pins, so
    // transforms may be inserted between the pin and the renderer.
    if (out.direction() != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    if (out.connected())
        return VFW_E_ALREADY_CONNECTED;
    // Renderers already in the graph with a free input first, then new ones from the catalog.
    for (const Member& member : members()) {
        if (!member.layer->is_renderer())
            continue;
        for (Pin* input : member.layer->pins()) {
            if (is_free_input(input) && SUCCEEDED(connect_pins(out, *input, 0)))
                return S_OK;
        }
    }
    for (const CLSID& class_id : m_device.component<FilterCatalog>().classes(FilterCatalog::Role::Renderer)) {
        Filter* renderer = make_member(class_id);
        if (!renderer)
            continue;
        for (Pin* input : renderer->pins()) {
            if (is_free_input(input) && SUCCEEDED(connect_pins(out, *input, 0)))
                return S_OK;
        }
        // A new renderer that took no connection is removed, and the next catalog class is tried.
        remove_member(*renderer);
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT FilterGraph::Render(IPin* out)
{
    std::lock_guard control(m_control);
    Pin* layer = nullptr;
    HRESULT checked = check_pin(out, layer);
    return FAILED(checked) ? checked : render_pin(*layer);
}

HRESULT FilterGraph::RenderFile(LPCWSTR file, LPCWSTR play_list)
{
    if (!file)
        return E_POINTER;
    if (play_list && *play_list)
        return E_INVALIDARG; // the device's graph takes no play lists
    // m_control is held for the whole build, so no state change or other connection runs between
    // the stopped check and the last connection.
    std::lock_guard control(m_control);
    {
        std::lock_guard guard(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
    }
    // Only the first FileSource class in the catalog is tried.
    auto sources = m_device.component<FilterCatalog>().classes(FilterCatalog::Role::FileSource);
    if (sources.empty())
        return REGDB_E_CLASSNOTREG;
    ComRef<IBaseFilter> made;
    HRESULT created = m_device.component<ComClassTable>().create(sources.front(), nullptr, IID_IBaseFilter, made.put());
    if (FAILED(created))
        return created;
    Filter* source = Filter::from(made.get());
    auto* file_source = dynamic_cast<FileSourceFilter*>(source);
    if (!file_source)
        return E_NOINTERFACE;
    // The load runs before the source joins the graph. If it fails, the load's result is answered
    // and the created filter is not added.
    HRESULT loaded = file_source->load(file);
    if (FAILED(loaded))
        return loaded;
    // The source is named by its file, as the platform names it.
    HRESULT added = add_member(made, file);
    if (FAILED(added))
        return added;

    int streams = 0;
    int audio = 0;
    int video = 0;
    int failed = 0;
    int failed_audio = 0;
    int failed_video = 0;
    // Each output pin is one stream. Its major type is read before render_pin, and while the pin
    // is unconnected that type comes from its proposed types.
    for (Pin* out : source->pins()) {
        if (out->direction() != PINDIR_OUTPUT)
            continue;
        GUID major = major_type_of(*out);
        bool is_audio = major == MEDIATYPE_Audio;
        bool is_video = major == MEDIATYPE_Video;
        ++streams;
        audio += is_audio;
        video += is_video;
        if (SUCCEEDED(render_pin(*out)))
            continue;
        ++failed;
        failed_audio += is_audio;
        failed_video += is_video;
    }
    if (failed == streams)
        return VFW_E_UNSUPPORTED_STREAM; // also when the file gave no stream at all
    if (failed == 0)
        return S_OK;
    // Example: one video and two audio streams with both audio failing give failed 2 and
    // failed_audio 2, equal to audio, so VFW_S_AUDIO_NOT_RENDERED. With one audio and the video
    // failing, failed 2 matches neither kind alone, so VFW_S_PARTIAL_RENDER.
    if (failed == failed_audio && failed_audio == audio)
        return VFW_S_AUDIO_NOT_RENDERED;
    if (failed == failed_video && failed_video == video)
        return VFW_S_VIDEO_NOT_RENDERED;
    return VFW_S_PARTIAL_RENDER;
}

// States.

std::vector<ComRef<IBaseFilter>> FilterGraph::downstream_first() const
{
    // A filter's distance from the end of its streams: renderers 0, what feeds them 1, and so on.
    std::vector<Member> list = members();
    // Each filter's distance is stored once it is known, so every filter is walked at most once
    // after its first visit.
    std::map<const Filter*, int> distance;
    auto distance_of = [&](auto& self, const Filter& filter, int hops) -> int {
        if (auto known = distance.find(&filter); known != distance.end())
            return known->second;
        int longest = 0;
        // hops counts the steps from the filter where the walk began. Going past the member count
        // means the walk is circling, and the filter takes 0 there.
        if (hops <= static_cast<int>(list.size())) { // a loop of connections ends here
            for (Pin* pin : filter.pins()) {
                if (pin->direction() == PINDIR_OUTPUT && pin->peer())
                    longest = std::max(longest, 1 + self(self, pin->peer()->filter(), hops + 1));
            }
        }
        distance[&filter] = longest;
        return longest;
    };
    for (const Member& member : list)
        distance_of(distance_of, *member.layer, 0);
    // Example: source, decoder and renderer get 2, 1 and 0 and are ordered renderer, decoder,
    // source. stable_sort keeps members with equal distances in the order they were added.
    std::stable_sort(list.begin(), list.end(), [&](const Member& a, const Member& b) { return distance[a.layer] < distance[b.layer]; });
    std::vector<ComRef<IBaseFilter>> order;
    // The filters are moved out of the copy, so callers make their state calls on them without
    // m_lock.
    for (Member& member : list)
        order.push_back(std::move(member.filter));
    return order;
}

REFERENCE_TIME FilterGraph::now() const
{
    ComRef<IReferenceClock> clock;
    {
        // The clock is copied out under m_lock and read without it.
        std::lock_guard guard(m_lock);
        clock = m_clock;
    }
    REFERENCE_TIME time = 0;
    // The graph's clock in 100-ns units. Example of the device fallback below: a device clock at
    // 1500 ms answers 15,000,000.
    if (clock && SUCCEEDED(clock->GetTime(&time)))
        return time;
    // Without a clock the stream's time still passes with the device's.
    return static_cast<REFERENCE_TIME>(m_device.clock().now_ms()) * 10'000;
}

void FilterGraph::leave_stopped()
{
    // Runs when the graph leaves Stopped. It picks a clock when none was set or picked, moves the
    // sources back to the last stop's position when that changed, and records which renderers must
    // report the end.
    std::vector<Member> list = members();
    ComRef<IReferenceClock> clock;
    bool hand_out = false;
    {
        std::lock_guard guard(m_lock);
        clock = m_clock;
        hand_out = !m_clock_given && !m_clock_picked;
    }
    if (hand_out) {
        // The sound renderer's clock keeps the pictures on the sound; else the device's.
        for (const Member& member : list) {
            // The first renderer that answers IReferenceClock gives the clock.
            if (member.layer->is_renderer() && SUCCEEDED(member.filter->QueryInterface(IID_IReferenceClock, clock.put())))
                break;
        }
        // Without such a renderer, the graph makes a DeviceReferenceClock for itself.
        if (!clock)
            clock = ComRef<IReferenceClock>::adopt(new DeviceReferenceClock(m_device));
        {
            std::lock_guard guard(m_lock);
            m_clock = clock;
            m_clock_picked = true;
        }
        // Every member, not only the renderers, gets the same clock. It is handed out after
        // m_clock is stored, so add_member gives later filters the same one.
        for (const Member& member : list)
            member.filter->SetSyncSource(clock.get());
    }

    bool reseek = false;
    REFERENCE_TIME landing = 0;
    {
        std::lock_guard guard(m_lock);
        // m_reseek is consumed here, so the sources are moved back at most once per stop.
        reseek = std::exchange(m_reseek, false);
        landing = m_landing;
    }
    // Example: with landing 0, playing for 3 s and then stopping leaves m_landing 30,000,000 with
    // m_reseek set, and the next pause seeks every source to 3 s exactly.
    if (reseek) {
        // Stopped where it had played to: the sources start from there.
        for (const Member& member : list) {
            REFERENCE_TIME ignored = 0;
            if (MediaSeeker* seeker = member.layer->seeker())
                seeker->seek(landing, false, ignored);
        }
    }
    // This runs after the seek, so the awaited renderers match the connections as they now stand.
    expect_completion();
}

void FilterGraph::expect_completion()
{
    // The renderers that play a stream: each sends its EC_COMPLETE when its end has played.
    std::vector<IBaseFilter*> renderers;
    for (const Member& member : members()) {
        const auto pins = member.layer->pins();
        bool fed = std::any_of(pins.begin(), pins.end(), [](const Pin* pin) { return pin->direction() == PINDIR_INPUT && pin->connected(); });
        if (member.layer->is_renderer() && fed)
            renderers.push_back(static_cast<IBaseFilter*>(member.layer));
    }
    std::lock_guard guard(m_lock);
    m_awaited_renderers = std::move(renderers);
    // With no fed renderer nothing is awaited and m_complete_sent starts true, so no EC_COMPLETE
    // is composed from renderers for this run.
    m_complete_sent = m_awaited_renderers.empty();
}

HRESULT FilterGraph::pause_filters()
{
    // Pausing from Running keeps the stream time played so far in m_paused_stream_time, so a later
    // run resumes from it; pausing from Stopped starts it at 0.
    FILTER_STATE from;
    {
        std::lock_guard guard(m_lock);
        from = m_state;
    }
    // Already paused: the filters are not called again.
    if (from == State_Paused)
        return S_OK;
    if (from == State_Stopped)
        leave_stopped();
    // now() takes m_lock itself, so it is read before the lock is held here.
    REFERENCE_TIME paused_at = from == State_Running ? now() : 0;
    {
        std::lock_guard guard(m_lock);
        // Example: a run started at 10,000,000 and paused at 35,000,000 keeps 25,000,000, which is
        // 2.5 s of stream time.
        m_paused_stream_time = from == State_Running ? paused_at - m_start : 0;
        m_state = State_Paused;
        m_published.set_state(m_published_key, m_state);
    }
    HRESULT result = S_OK;
    // The graph's state changes before its filters' states do. The first failure is answered, and
    // every other filter is still paused.
    for (auto& filter : downstream_first()) {
        HRESULT paused = filter->Pause();
        if (FAILED(paused) && SUCCEEDED(result))
            result = paused;
    }
    return result;
}

HRESULT FilterGraph::run_filters(std::optional<REFERENCE_TIME> start, bool& started)
{
    {
        // started tells the caller whether the graph was not running before, so EC_CLOCK_CHANGED
        // is raised only on a real start.
        std::lock_guard guard(m_lock);
        started = m_state != State_Running;
        if (!started)
            return S_OK;
    }
    // Run always passes through Pause, which from Stopped picks the clock, moves the sources and
    // sets the awaited renderers.
    HRESULT result = pause_filters();
    REFERENCE_TIME run_start = 0;
    REFERENCE_TIME time_now = now();
    {
        std::lock_guard guard(m_lock);
        // Without a start time, the run is placed so that stream time continues from the pause.
        // Example: 25,000,000 played before the pause and now at 50,000,000 give m_start
        // 25,000,000, and position resumes at m_landing + 25,000,000.
        m_start = start ? *start : time_now - m_paused_stream_time;
        m_state = State_Running;
        m_published.set_state(m_published_key, m_state);
        run_start = m_start;
    }
    for (auto& filter : downstream_first()) {
        HRESULT ran = filter->Run(run_start);
        if (FAILED(ran) && SUCCEEDED(result))
            result = ran;
    }
    return result;
}

HRESULT FilterGraph::stop_filters()
{
    // position() takes m_lock, so it is read before the lock. It answers where play has got to,
    // clamped to the duration.
    REFERENCE_TIME stopped_at = position();
    {
        std::lock_guard guard(m_lock);
        if (m_state == State_Stopped)
            return S_OK;
        // The stop position becomes the new landing, and m_reseek records whether the sources must
        // be moved back to it before the next play.
        m_reseek = stopped_at != m_landing;
        m_landing = stopped_at;
        m_paused_stream_time = 0;
        m_state = State_Stopped;
        m_published.set_state(m_published_key, m_state);
        // No EC_COMPLETE is composed after a stop: nothing is awaited, and the end counts as sent.
        m_complete_sent = true;
        m_awaited_renderers.clear();
    }
    HRESULT result = S_OK;
    for (auto& filter : downstream_first()) {
        HRESULT stopped = filter->Stop();
        if (FAILED(stopped) && SUCCEEDED(result))
            result = stopped;
    }
    return result;
}

HRESULT FilterGraph::Run()
{
    // m_control is released before the event is raised, so the post to the notify window runs with
    // neither of the graph's locks held.
    std::unique_lock control(m_control);
    bool started = false;
    HRESULT result = run_filters(std::nullopt, started);
    control.unlock();
    if (started)
        raise(EC_CLOCK_CHANGED, 0, 0);
    return result;
}

HRESULT FilterGraph::Run(REFERENCE_TIME start)
{
    std::unique_lock control(m_control);
    bool started = false;
    HRESULT result = run_filters(start, started);
    control.unlock();
    if (started)
        raise(EC_CLOCK_CHANGED, 0, 0);
    return result;
}

HRESULT FilterGraph::Pause()
{
    std::lock_guard control(m_control);
    return pause_filters();
}

HRESULT FilterGraph::Stop()
{
    std::lock_guard control(m_control);
    return stop_filters();
}

HRESULT FilterGraph::StopWhenReady()
{
    // The filters are cued by the pause before they stop.
    std::lock_guard control(m_control);
    HRESULT paused = pause_filters();
    HRESULT stopped = stop_filters();
    // The stop runs even when the pause failed, and a pause failure is answered ahead of a stop
    // failure.
    return FAILED(paused) ? paused : stopped;
}

HRESULT FilterGraph::GetState(LONG, OAFilterState* state)
{
    if (!state)
        return E_POINTER;
    // The timeout is not used; the answer is the graph's own state, which is set before its
    // filters are called.
    std::lock_guard guard(m_lock);
    *state = m_state;
    return S_OK;
}

HRESULT FilterGraph::GetState(DWORD, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    *state = m_state;
    return S_OK;
}

HRESULT FilterGraph::SetSyncSource(IReferenceClock* clock)
{
    std::lock_guard control(m_control);
    {
        std::lock_guard guard(m_lock);
        // A clock can be set only while stopped. A null clock is kept as a given one, so
        // leave_stopped picks none and now() falls back to the device clock.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        m_clock = ComRef<IReferenceClock>(clock);
        m_clock_given = true;
        m_clock_picked = false;
    }
    // Members are told outside m_lock. Filters added later get the same clock through add_member.
    for (const Member& member : members())
        member.filter->SetSyncSource(clock);
    return S_OK;
}

HRESULT FilterGraph::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    *clock = ComRef<IReferenceClock>(m_clock).detach();
    return S_OK;
}

// Seeking.

std::optional<REFERENCE_TIME> FilterGraph::duration() const
{
    // The longest duration among the seekable sources. No seekable member gives none, and the
    // seeking methods then answer E_NOTIMPL.
    std::optional<REFERENCE_TIME> longest;
    for (const Member& member : members()) {
        if (MediaSeeker* seeker = member.layer->seeker())
            longest = std::max(longest.value_or(0), seeker->duration());
    }
    return longest;
}

REFERENCE_TIME FilterGraph::position() const
{
    // Both are read before m_lock is taken, because each takes that lock itself.
    std::optional<REFERENCE_TIME> length = duration();
    REFERENCE_TIME time_now = now();
    REFERENCE_TIME at = 0;
    {
        std::lock_guard guard(m_lock);
        switch (m_state) {
        case State_Running:
            // Example: landing 20,000,000, m_start 100,000,000 and now 130,000,000 give
            // 50,000,000.
            at = m_landing + (time_now - m_start);
            break;
        case State_Paused:
            at = m_landing + m_paused_stream_time;
            break;
        case State_Stopped:
            at = m_landing;
            break;
        }
    }
    // The result is clamped to 0 and, when the duration is known, to it, so a stream that has
    // played past its end answers its length.
    at = std::max<REFERENCE_TIME>(at, 0);
    return length ? std::min(at, *length) : at;
}

HRESULT FilterGraph::GetDuration(LONGLONG* out)
{
    if (!out)
        return E_POINTER;
    std::optional<REFERENCE_TIME> length = duration();
    if (!length)
        return E_NOTIMPL;
    *out = *length;
    return S_OK;
}

HRESULT FilterGraph::GetStopPosition(LONGLONG* out)
{
    if (!out)
        return E_POINTER;
    {
        std::lock_guard guard(m_lock);
        // A stop stored by SetPositions is answered; otherwise the duration stands for it.
        if (m_stop_position) {
            *out = *m_stop_position;
            return S_OK;
        }
    }
    return GetDuration(out);
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* out)
{
    if (!out)
        return E_POINTER;
    *out = position();
    return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop, DWORD stop_flags)
{
    // Only the positioning bits are checked here; the key-frame and return-time flags are read
    // further down.
    DWORD current_how = current_flags & AM_SEEKING_PositioningBitsMask;
    DWORD stop_how = stop_flags & AM_SEEKING_PositioningBitsMask;
    if ((current_how != AM_SEEKING_NoPositioning && !current) || (stop_how != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    // The stop accepts absolute positioning only; relative positioning is refused for it.
    if ((current_how != AM_SEEKING_NoPositioning && current_how != AM_SEEKING_AbsolutePositioning && current_how != AM_SEEKING_RelativePositioning)
        || (stop_how != AM_SEEKING_NoPositioning && stop_how != AM_SEEKING_AbsolutePositioning))
        return E_INVALIDARG;

    std::lock_guard control(m_control);
    std::optional<REFERENCE_TIME> length = duration();
    // With no seekable source nothing changes, not even the stop position.
    if (!length)
        return E_NOTIMPL;
    if (stop_how == AM_SEEKING_AbsolutePositioning) {
        std::lock_guard guard(m_lock);
        // The stop is clamped to the range from 0 to the duration and kept for GetStopPosition.
        m_stop_position = std::clamp<REFERENCE_TIME>(*stop, 0, *length);
    }
    if (current_how == AM_SEEKING_NoPositioning)
        return S_OK;

    // A relative target adds the current position. Example: at 40,000,000, a relative -50,000,000
    // gives -10,000,000, which is clamped to 0.
    REFERENCE_TIME target = *current + (current_how == AM_SEEKING_RelativePositioning ? position() : 0);
    target = std::clamp<REFERENCE_TIME>(target, 0, *length);
    bool to_key_frame = current_flags & AM_SEEKING_SeekToKeyFrame;
    FILTER_STATE state;
    {
        std::lock_guard guard(m_lock);
        state = m_state;
    }
    // Running, the filters hold still while the sources move and then play on from the landing.
    if (state == State_Running) {
        // The played stream time is kept so the run after the seek can place m_start from it. The
        // graph's own m_state stays Running while its filters are paused.
        REFERENCE_TIME paused_at = now();
        {
            std::lock_guard guard(m_lock);
            m_paused_stream_time = paused_at - m_start;
        }
        for (auto& filter : downstream_first())
            filter->Pause();
    }
    std::optional<REFERENCE_TIME> landing;
    // The first seeker to succeed gives the landing. The result is the last success, or the first
    // failure when none succeeded.
    HRESULT result = E_NOTIMPL;
    for (const Member& member : members()) {
        MediaSeeker* seeker = member.layer->seeker();
        if (!seeker)
            continue;
        REFERENCE_TIME landed = target;
        HRESULT sought = seeker->seek(target, to_key_frame, landed);
        if (SUCCEEDED(sought) && !landing)
            landing = landed;
        if (SUCCEEDED(sought) || result == E_NOTIMPL)
            result = sought;
    }
    if (landing) {
        std::lock_guard guard(m_lock);
        // The landing restarts the stream time at 0, and any pending reseek is dropped because the
        // sources are now where m_landing says.
        m_landing = *landing;
        m_paused_stream_time = 0;
        m_reseek = false;
    }
    // When paused or running, the renderers are awaited again for the new end; when stopped,
    // leave_stopped does this at the next start.
    if (landing && state != State_Stopped)
        expect_completion();
    if (state == State_Running) {
        REFERENCE_TIME run_start = now();
        {
            std::lock_guard guard(m_lock);
            // After a landing m_paused_stream_time is 0, so play restarts from the landing now.
            // Without a landing, play resumes where the pause held it.
            m_start = run_start - m_paused_stream_time;
            run_start = m_start;
        }
        for (auto& filter : downstream_first())
            filter->Run(run_start);
    }
    // With AM_SEEKING_ReturnTime the caller's current gets the landing, which a key-frame seek may
    // place before the target.
    if (landing && (current_flags & AM_SEEKING_ReturnTime))
        *current = *landing;
    return result;
}

// Events.

FilterGraph::Posting FilterGraph::queue_locked(long code, LONG_PTR first, LONG_PTR second)
{
    // Called with m_lock held. It queues the event, wakes GetEvent's waiters and answers what to
    // post: one message when a window is set. The caller posts after releasing the lock.
    m_events.push_back({ code, first, second });
    m_event_queued.notify_all();
    Posting posting = m_posting;
    posting.count = posting.window ? 1 : 0;
    return posting;
}

void FilterGraph::post(const Posting& posting)
{
    // Posts count messages, each carrying the instance value as its lParam, with no graph lock
    // held.
    for (size_t i = 0; i < posting.count; ++i)
        PostMessage(posting.window, posting.message, 0, static_cast<LPARAM>(posting.instance));
}

void FilterGraph::raise(long code, LONG_PTR first, LONG_PTR second)
{
    // The graph's own events are queued without Notify's membership and closing checks.
    Posting posting;
    {
        std::lock_guard guard(m_lock);
        posting = queue_locked(code, first, second);
    }
    post(posting);
}

HRESULT FilterGraph::Notify(long code, LONG_PTR first, LONG_PTR second)
{
    Posting posting;
    {
        std::lock_guard guard(m_lock);
        // Events are dropped while the graph is being destroyed.
        if (m_closing)
            return S_OK;
        // EC_COMPLETE's second parameter is taken as the sending filter and matched against the
        // members' IBaseFilter pointers.
        auto* sender = reinterpret_cast<IBaseFilter*>(second);
        bool from_member = std::any_of(m_members.begin(), m_members.end(), [&](const Member& member) { return static_cast<IBaseFilter*>(member.layer) == sender; });
        // Example: with two fed renderers, the first EC_COMPLETE removes one renderer and queues
        // nothing, and the second empties the list and queues a single EC_COMPLETE with S_OK. An
        // EC_COMPLETE from a non-member is queued as it came.
        if (code == EC_COMPLETE && sender && from_member) {
            // The application hears of the end once every renderer has played its own.
            std::erase(m_awaited_renderers, sender);
            // m_complete_sent also blocks a repeat after a stop, or when no renderer was awaited.
            if (!m_awaited_renderers.empty() || m_complete_sent)
                return S_OK;
            m_complete_sent = true;
            posting = queue_locked(EC_COMPLETE, S_OK, 0);
        } else {
            posting = queue_locked(code, first, second);
        }
    }
    post(posting);
    return S_OK;
}

HRESULT FilterGraph::GetEvent(long* code, LONG_PTR* first, LONG_PTR* second, long timeout_ms)
{
    if (!code || !first || !second)
        return E_POINTER;
    // A negative timeout waits with no deadline and zero does not wait at all; otherwise the
    // deadline is on the device clock in milliseconds.
    std::optional<uint64_t> deadline;
    if (timeout_ms >= 0)
        deadline = m_device.clock().now_ms() + static_cast<uint64_t>(timeout_ms);
    std::unique_lock held(m_lock);
    if (m_events.empty() && timeout_ms != 0)
        m_event_queued.wait(held, deadline, [&] { return !m_events.empty(); });
    if (m_events.empty()) {
        *code = 0;
        *first = *second = 0;
        // Nothing arrived by the deadline: the outputs are zeroed and E_ABORT is answered.
        return E_ABORT;
    }
    Event event = m_events.front();
    // Events come out in the order they were queued.
    m_events.pop_front();
    *code = event.code;
    *first = event.first;
    *second = event.second;
    return S_OK;
}

HRESULT FilterGraph::FreeEventParams(long, LONG_PTR, LONG_PTR)
{
    return S_OK; // the parameters are values: nothing was allocated
}

HRESULT FilterGraph::SetNotifyWindow(OAHWND window, long message, LONG_PTR instance)
{
    Posting posting;
    {
        std::lock_guard guard(m_lock);
        if (m_closing)
            return S_OK;
        // The stored posting's count is left at 0 and filled per post: one per event in
        // queue_locked, or here one for each event already waiting. Example: three waiting events
        // give three posts.
        m_posting = { reinterpret_cast<HWND>(window), static_cast<UINT>(message), instance, 0 };
        posting = m_posting;
        posting.count = window ? m_events.size() : 0;
    }
    post(posting); // the events already waiting get theirs now
    return S_OK;
}

// Sound volume.

HRESULT FilterGraph::put_Volume(long volume)
{
    // Only values from AM_VOLUME_SILENCE to AM_VOLUME_FULL are taken; any other value changes
    // nothing.
    if (volume < AM_VOLUME_SILENCE || volume > AM_VOLUME_FULL)
        return E_INVALIDARG;
    {
        std::lock_guard guard(m_lock);
        m_volume = volume; // for renderers added later
    }
    // The answer is E_NOTIMPL when no member has IBasicAudio. Otherwise it is the last failure, or
    // the first member's result when all succeeded.
    HRESULT result = E_NOTIMPL;
    for (const Member& member : members()) {
        ComRef<IBasicAudio> audio;
        if (FAILED(member.filter->QueryInterface(IID_IBasicAudio, audio.put())))
            continue;
        HRESULT set = audio->put_Volume(volume);
        if (result == E_NOTIMPL || FAILED(set))
            result = set;
    }
    return result;
}

HRESULT FilterGraph::get_Volume(long* volume)
{
    if (!volume)
        return E_POINTER;
    // The first member with IBasicAudio answers; the volume stored by put_Volume is not consulted.
    for (const Member& member : members()) {
        ComRef<IBasicAudio> audio;
        if (SUCCEEDED(member.filter->QueryInterface(IID_IBasicAudio, audio.put())))
            return audio->get_Volume(volume);
    }
    return E_NOTIMPL;
}

} // namespace kivo
