/*
 * Holds the scanned service tree under a critical section and fills it from the PSI parser's
 * callbacks: PAT, PMT, SDT and EIT records build the current country's transport streams,
 * services, streams and guide events, while TDT and TOT set the broadcast time. Public operations
 * take an Operation, which may let the lock go across the player's Stop, tuning and Run. Selecting
 * a service stops the graph, maps its PIDs at the tuner and demultiplexer, retunes when the
 * transport stream changes, and runs again. m_dwTreeGeneration lets a selection notice a Clear
 * made while the lock was let go.
 */
#include "dvbt/cInformation.h"

#include "dvbt/DvbText.h"
#include "platform/include/platform.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <cassert>
#include <cstring>

const DWORD cInformation::mdwInformationFileVersion = 101;
const WCHAR* const cInformation::mpszInformationFileName = u"\\NAND\\DVBTChannelList.lst";
// Indexed like SYSTEMTIME's wDayOfWeek, where 0 is Sunday.
const WCHAR* const cInformation::szWeek[7] = { u"SUN", u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT" };

namespace {

struct CountryRow {
    const WCHAR* name;
    int code;
};

// Each row becomes one cCountry in this order, and the first is selected at construction.
// SelectCountry takes the first row with a code, so a repeated code always lands on its earliest
// row. -1 marks the country tuned by transport stream name.
constexpr CountryRow country_table[] = {
    { u"China", 86 },
    { u"Taiwan", 886 },
    { u"Australia", 61 },
    { u"France", 33 },
    { u"Germany", 49 },
    { u"Spain", 34 },
    { u"U.K.", 44 },
    { u"U.S.", 1 },
    { u"Belgium", 9999 },
    { u"Denmark", 9999 },
    { u"Finland", 9999 },
    { u"Holland", 9999 },
    { u"Iceland", 9999 },
    { u"Norway", 9999 },
    { u"Portugal", 9999 },
    { u"Singapore", 9999 },
    { u"Sweden", 9999 },
    { u"Other(8MHz)", 9999 },
    { u"File(Test Only)", -1 },
};

// The five PIDs placed first in every list MapPids builds, ahead of any PMT or elementary PID.
constexpr USHORT section_pids[] = { 0, 16, 17, 18, 20 };

// The first programme-guide record is announced once per process, whatever number of objects.
kivo::ProcessLocal<bool> s_epg_announced;

// A heap copy of the first record of a chain, unlinked from the rest.
template<typename Record>
Record* copy_first(const Record* record)
{
    if (!record)
        return nullptr;
    auto* copy = new Record(*record);
    // Cutting next keeps the copy from pointing into the rest of the parser's chain.
    copy->next = nullptr;
    return copy;
}

template<typename Record>
Record* copy_held(const PsiRecordHolder<Record>* holder)
{
    return holder ? copy_first(holder->first) : nullptr;
}

// Appends a part of a DVB text, decoded, to the scratch text. A byte never decodes to more than
// one unit, so the part goes through once into room for its bytes instead of being counted first.
void append_decoded(std::vector<WCHAR>& scratch, const uint8_t* text, int length)
{
    // A null text or a length of 0 or less adds nothing.
    if (!text || length <= 0)
        return;
    size_t at = scratch.size();
    scratch.resize(at + size_t(length));
    // The part gets room for length units, and the scratch is then shrunk to what was written. For
    // example, 10 bytes reserve 10 and keep 8 when 8 are written. A negative answer keeps nothing
    // of this part.
    int written = DecodeDvbText(text, length, scratch.data() + at, length);
    scratch.resize(at + size_t(std::max(written, 0)));
}

// The scratch text as a new zero-terminated array of its size.
WCHAR* copy_out(const std::vector<WCHAR>& scratch)
{
    auto* out = new WCHAR[scratch.size() + 1];
    std::copy(scratch.begin(), scratch.end(), out);
    out[scratch.size()] = 0;
    return out;
}

// Only the parser's records add events, so the guide is always in start order: each event goes
// after the last one that does not start later, where a stable sort of the whole guide would put
// it. Sections mostly come in time order, so the place is found near the end; sorting the guide
// again for every section cost several times the parser's own work.
void insert_in_start_order(std::list<cEvent>& events, cEvent event)
{
    auto place = events.end();
    // For example, with starts at 10:00, 11:00 and 12:00, a new 11:00 steps back past 12:00, stops
    // at the existing 11:00 and goes after it.
    while (place != events.begin() && event < *std::prev(place))
        --place;
    events.insert(place, event);
}

} // namespace

cInformation::cInformation(CTsPlayer& player)
    : m_Player(player)
{
    // The critical section exists before anything else, since every operation and callback enters
    // it.
    InitializeCriticalSection(&m_Lock);
    TIME_ZONE_INFORMATION zone {};
    GetTimeZoneInformation(&zone);
    // Bias is the minutes added to local time to get UTC, so the offset is its negation: a Bias of
    // -60 gives 60. The local time plus Bias becomes the broadcast time until a TDT or TOT
    // arrives.
    m_nLocalOffset = -zone.Bias;
    SYSTEMTIME local {};
    GetLocalTime(&local);
    ConvertTime(local, m_stBroadcastTime, zone.Bias);
    for (auto const& row : country_table)
        m_Countries.push_back(std::make_unique<cCountry>(row.name, row.code));
    m_pCurCountry = m_Countries.front().get();
}

cInformation::~cInformation()
{
    // The channel list outlives the object whenever there is one.
    if (!m_AvailableServices.empty())
        Write();
    // The available list goes first: it holds pointers into the countries' trees.
    m_AvailableServices.clear();
    m_Countries.clear();
    DeleteCriticalSection(&m_Lock);
}

void cInformation::Enter()
{
    EnterCriticalSection(&m_Lock);
    // Owner and depth feed the asserts in Unlocked and Operation. The depth counts nested entries
    // by the same thread, which the critical section permits.
    m_dwLockOwner = GetCurrentThreadId();
    ++m_nLockDepth;
}

void cInformation::Leave()
{
    // The owner is cleared only when the outermost hold ends.
    if (--m_nLockDepth == 0)
        m_dwLockOwner = 0;
    LeaveCriticalSection(&m_Lock);
}

template<typename Call>
auto cInformation::Unlocked(Call call)
{
    // Only the operation's own hold may be let go: a reader's hold across an engine call would
    // keep the lock while the graph waits for a callback.
    assert(m_nLockDepth == 1 && m_dwLockOwner == GetCurrentThreadId());
    Leave();
    // Between Leave and Enter other threads may change or free the tree, so the caller must check
    // again afterwards, as SelectService does with m_dwTreeGeneration.
    auto result = call();
    Enter();
    return result;
}

cInformation::Lock::Lock(cInformation& information)
    : m_Information(information)
{
    m_Information.Enter();
}

cInformation::Lock::~Lock()
{
    m_Information.Leave();
}

// An operation takes the lock afresh: a thread already holding it (a reader's Lock) must not call
// one, since an operation may let the lock go across the player's calls.
cInformation::Operation::Operation(cInformation& information)
    : m_Information(information)
{
    assert(m_Information.m_dwLockOwner.load() != GetCurrentThreadId() && "an engine operation under a held Lock");
    m_Information.Enter();
}

cInformation::Operation::~Operation()
{
    m_Information.Leave();
}

void cInformation::SetCallback()
{
    Operation hold_lock(*this);
    m_Player.SetInformationReceiveCallback(&cInformation::ZEZInformationReceive, this);
    m_Player.SetTeletextReceiveCallback(&cInformation::ZEZTeletextReceive, this);
}

// The parser and the teletext decoder take no answer: the callbacks always give 1, whatever the
// record made of the tree.
int cInformation::ZEZInformationReceive(DWORD code, void* record, void* context)
{
    // The context is the object that SetCallback registered.
    static_cast<cInformation*>(context)->InformationReceive(code, record);
    return 1;
}

int cInformation::ZEZTeletextReceive(DWORD code, void* record, void* context)
{
    static_cast<cInformation*>(context)->TeletextReceive(code, record);
    return 1;
}

int cInformation::InformationReceive(DWORD code, void* record)
{
    // A null record is ignored before the lock is taken.
    if (!record)
        return 1;
    // A Lock is enough here: no handler below lets the lock go.
    Lock hold_lock(*this);
    switch (code) {
    case PSI_RECORD_PAT:
        ReceivePat(*static_cast<const PsiPat*>(record));
        return 1;
    case PSI_RECORD_PMT:
        // ReceivePmt's result is returned, but ZEZInformationReceive drops it.
        return ReceivePmt(*static_cast<const PsiPmt*>(record));
    case PSI_RECORD_SDT:
        ReceiveSdt(*static_cast<const PsiSdt*>(record));
        return 1;
    case PSI_RECORD_EIT:
        ReceiveEit(*static_cast<const PsiEit*>(record));
        return 1;
    case PSI_RECORD_TDT: {
        m_stBroadcastTime = static_cast<const PsiTdt*>(record)->utc;
        // Every TDT calls the application's callback with code 0 and null data. A TOT updates the
        // time without calling it.
        if (m_Player.m_pAppCallback)
            m_Player.m_pAppCallback(0, nullptr, m_Player.m_pAppContext);
        return 1;
    }
    case PSI_RECORD_TOT: {
        auto const& tot = *static_cast<const PsiTot*>(record);
        m_stBroadcastTime = tot.utc;
        // Only the first local time offset is used. A TOT without one keeps the earlier offset.
        if (tot.offsets && tot.offsets->first)
            m_nLocalOffset = tot.offsets->first->offset_minutes;
        return 1;
    }
    default:
        return 1;
    }
}

void cInformation::ReceivePat(const PsiPat& pat)
{
    // The PAT chooses the current transport stream by tuned channel and TSID, adding it when new.
    // Each program's PMT PID goes onto its service. When no service is selected, MapPids then maps
    // every service's PMT PID.
    m_pCurTransportStream = m_pCurCountry->TransportStream(int(m_dwTunerChannel), pat.transport_stream_id);
    if (!m_pCurTransportStream)
        return;
    for (auto* program = pat.programs; program; program = program->next)
        if (auto* service = m_pCurTransportStream->Service(program->program_number))
            service->m_wPmtPid = program->pmt_pid;
    MapPids();
}

int cInformation::ReceivePmt(const PsiPmt& pmt)
{
    // A PMT arriving before any PAT is dropped with 0.
    if (!m_pCurTransportStream)
        return 0;
    cService* service = m_pCurTransportStream->Service(pmt.program_number);
    if (!service)
        return 1;
    // Each PMT replaces the service's streams wholesale.
    service->ClearStreams();
    for (auto* entry = pmt.streams; entry; entry = entry->next) {
        cService::STREAM stream;
        stream.m_byType = entry->stream_type;
        stream.m_wPid = entry->elementary_pid;
        stream.m_pLanguage = copy_first(entry->languages);
        stream.m_pIdentifier = copy_held(entry->identifiers);
        stream.m_pTeletext = copy_held(entry->teletext);
        stream.m_pSubtitle = copy_held(entry->subtitles);
        service->m_Streams.push_back(stream);
    }
    // The mapping changes only for the selected service, and MapPids itself skips when the list is
    // unchanged.
    if (service == m_pCurService)
        MapPids();
    return 1;
}

void cInformation::ReceiveSdt(const PsiSdt& sdt)
{
    // An SDT is filed under its own TSID, not the current stream, so it may add a stream for
    // another TSID on the same channel.
    cTransportStream* stream = m_pCurCountry->TransportStream(int(m_dwTunerChannel), sdt.transport_stream_id);
    if (!stream)
        return;
    for (auto* entry = sdt.services; entry; entry = entry->next) {
        cService* service = stream->Service(entry->service_id);
        if (!service)
            continue;
        // Every listed service is marked described, even without a service descriptor.
        // IsAvailableService then checks its type.
        service->m_bDescribed = TRUE;
        if (auto* descriptor = entry->service_descriptor) {
            service->m_byType = descriptor->service_type;
            int written = descriptor->service_name
                ? DecodeDvbText(descriptor->service_name, descriptor->service_name_length, service->m_szName, 255)
                : 0;
            // The terminator goes at the written count clamped to 0..255, the same bound the
            // decode was given.
            service->m_szName[std::clamp(written, 0, 255)] = 0;
            service->m_dwSdtFlags = entry->flags;
        }
    }
}

void cInformation::ReceiveEit(const PsiEit& eit)
{
    cTransportStream* stream = m_pCurCountry->TransportStream(int(m_dwTunerChannel), eit.transport_stream_id);
    cService* service = stream ? stream->Service(eit.service_id) : nullptr;
    if (!service)
        return;
    for (auto* entry = eit.events; entry; entry = entry->next) {
        // An event id already held is replaced: the old record is deleted and its handle erased,
        // and the new one is inserted by start time. A moved event thus takes its new place.
        auto held = std::find_if(service->m_Events.begin(), service->m_Events.end(),
            [&](const cEvent& event) { return event.m_pEvent->m_wEventId == entry->event_id; });
        if (held != service->m_Events.end()) {
            delete held->m_pEvent;
            service->m_Events.erase(held);
        }
        auto* event = new cEvent::EVENT;
        event->m_wEventId = entry->event_id;
        event->m_stStart = entry->start;
        event->m_stDuration = entry->duration;
        event->m_dwStatus = entry->status;
        if (auto* brief = entry->short_event) {
            // One scratch vector is reused across events and texts, so it keeps its capacity.
            m_DecodedText.clear();
            append_decoded(m_DecodedText, brief->name, brief->name_length);
            // With a short event, both name and short text are set, possibly to empty strings.
            // Without one, both stay null.
            event->m_pszName = copy_out(m_DecodedText);
            m_DecodedText.clear();
            append_decoded(m_DecodedText, brief->text, brief->text_length);
            event->m_pszShortText = copy_out(m_DecodedText);
        }
        if (entry->extended_events) {
            // Each part carries its own table selector; decoding part by part keeps them right.
            m_DecodedText.clear();
            for (auto* part = entry->extended_events; part; part = part->next)
                append_decoded(m_DecodedText, part->text, part->text_length);
            event->m_pszExtendedText = copy_out(m_DecodedText);
        }
        event->m_byRating = entry->rating ? entry->rating->rating : 0;
        insert_in_start_order(service->m_Events, cEvent(event));
    }
    if (!*s_epg_announced) {
        *s_epg_announced = true;
        m_Player.PostNotifyMessage(TSN_EPG_RECEIVED, 0);
    }
}

void cInformation::MapToPin(const WCHAR* pin, USHORT pid, MEDIA_SAMPLE_CONTENT content)
{
    // PID 0 only clears the pin's map; nothing new is mapped.
    if (pid == 0) {
        m_Player.MapPIDToDemuxer(pin, nullptr, 0, content, 1);
        return;
    }
    ULONG wide = pid;
    m_Player.MapPIDToDemuxer(pin, &wide, 1, content, 1);
}

int cInformation::MapPids()
{
    // With a service, the list is the section PIDs, the PMT PID, and each elementary PID whose bit
    // is in m_dwStreamMask and which is non-zero. Without a service, it is the section PIDs and
    // then the current stream's PMT PIDs.
    USHORT pids[MAX_MAPPED_PIDS] {};
    int count = 0;
    for (USHORT pid : section_pids)
        pids[count++] = pid;
    if (cService* service = m_pCurService) {
        pids[count++] = service->m_wPmtPid;
        const USHORT audio = service->AudioPID(), video = service->VideoPID();
        const USHORT teletext = service->TeletextPID(), subtitle = service->SubtitlePID();
        const std::pair<DWORD, USHORT> elementary[] = {
            { STREAM_AUDIO, audio }, { STREAM_VIDEO, video }, { STREAM_TELETEXT, teletext }, { STREAM_SUBTITLE, subtitle }
        };
        for (auto [bit, pid] : elementary)
            if ((m_dwStreamMask & bit) && pid != 0)
                pids[count++] = pid;
        // The whole array, zeros included, is compared, so an unchanged list makes no tuner or
        // demultiplexer call. ClearMappedPids forces the next call to map again.
        if (std::memcmp(pids, m_wMappedPids, sizeof pids) == 0)
            return 1;
        std::memcpy(m_wMappedPids, pids, sizeof pids);
        m_nMappedPids = count;
        m_Player.MapPIDToTuner(1, m_wMappedPids, m_nMappedPids);
        // The psi pin gets the first six entries: the five section PIDs and the PMT PID.
        ULONG psi[6];
        for (int i = 0; i < 6; ++i)
            psi[i] = pids[i];
        m_Player.MapPIDToDemuxer(u"psi", psi, 6, MEDIA_MPEG2_PSI, 1);
        // The pins take the service's PIDs whatever m_dwStreamMask holds, and a zero PID clears
        // its pin.
        MapToPin(u"Audio", audio, MEDIA_ELEMENTARY_STREAM);
        MapToPin(u"Video", video, MEDIA_ELEMENTARY_STREAM);
        MapToPin(u"Ttx Out", teletext, MEDIA_TRANSPORT_PAYLOAD);
        MapToPin(u"Sub Out", subtitle, MEDIA_TRANSPORT_PAYLOAD);
        // The notice is posted only once the service has streams, that is, after its PMT.
        if (!service->m_Streams.empty())
            m_Player.PostNotifyMessage(TSN_PIDS_MAPPED, 0);
        return 1;
    }
    if (m_pCurTransportStream)
        for (auto const& service : m_pCurTransportStream->m_Services) {
            // Once the array is full, the remaining services' PMT PIDs are left out.
            if (count == MAX_MAPPED_PIDS)
                break;
            pids[count++] = service->m_wPmtPid;
        }
    std::memcpy(m_wMappedPids, pids, sizeof pids);
    m_nMappedPids = count;
    m_Player.MapPIDToTuner(1, m_wMappedPids, m_nMappedPids);
    ULONG psi[MAX_MAPPED_PIDS];
    for (int i = 0; i < count; ++i)
        psi[i] = pids[i];
    m_Player.MapPIDToDemuxer(u"psi", psi, count, MEDIA_MPEG2_PSI, 1);
    return 1;
}

void cInformation::ClearMappedPids()
{
    std::fill(std::begin(m_wMappedPids), std::end(m_wMappedPids), USHORT(0));
    m_nMappedPids = 0;
}

void cInformation::Clear()
{
    Operation hold_lock(*this);
    ClearTree();
}

void cInformation::ClearTree()
{
    // The available list is cleared first because it points into the streams freed below. Only the
    // current country's streams are cleared. The generation step stops a selection that is waiting
    // on the player.
    m_AvailableServices.clear();
    m_pCurService = nullptr;
    m_pCurTransportStream = nullptr;
    m_pRememberedTvService = nullptr;
    m_pRememberedRadioService = nullptr;
    m_pCurCountry->m_TransportStreams.clear();
    ++m_dwTreeGeneration;
    m_Player.ClearPSIParser(255);
}

int cInformation::Country(int code)
{
    Operation hold_lock(*this);
    return SelectCountry(code);
}

int cInformation::SelectCountry(int code)
{
    // An unknown code keeps the current country, but its code is still sent to the tuner again.
    for (auto const& country : m_Countries)
        if (country->m_nCode == code) {
            m_pCurCountry = country.get();
            break;
        }
    return m_Player.SetCountryCode(DWORD(m_pCurCountry->m_nCode));
}

void cInformation::ConvertTime(const SYSTEMTIME& in, SYSTEMTIME& out, int minutes)
{
    FILETIME file {};
    SystemTimeToFileTime(&in, &file);
    // FILETIME counts 100 ns units, so one minute is 600,000,000. For example, 60 minutes add
    // 36,000,000,000. A negative count wraps around in the unsigned sum and moves the time back.
    ULONGLONG units = (ULONGLONG(file.dwHighDateTime) << 32 | file.dwLowDateTime) + ULONGLONG(LONGLONG(minutes) * 600000000LL);
    file.dwLowDateTime = DWORD(units);
    file.dwHighDateTime = DWORD(units >> 32);
    FileTimeToSystemTime(&file, &out);
}

void cInformation::ConvertTimeUTCToLocal(const SYSTEMTIME& in, SYSTEMTIME& out)
{
    Operation hold_lock(*this);
    ConvertTime(in, out, m_nLocalOffset);
}

void cInformation::LocalTime(SYSTEMTIME& out)
{
    Operation hold_lock(*this);
    ConvertTime(m_stBroadcastTime, out, m_nLocalOffset);
}

void cInformation::SetLocalTimeOffset(int minutes)
{
    Operation hold_lock(*this);
    m_nLocalOffset = minutes;
}

int cInformation::IsScanned()
{
    Operation hold_lock(*this);
    // A stream with no services counts as scanned. Otherwise every service with a non-zero id
    // needs an SDT entry and PMT streams.
    if (!m_pCurTransportStream)
        return 0;
    for (auto const& service : m_pCurTransportStream->m_Services)
        if (service->m_wServiceId != 0 && (!service->m_bDescribed || service->m_Streams.empty()))
            return 0;
    return 1;
}

int cInformation::IsAvailableService(cService* service)
{
    Operation hold_lock(*this);
    if (!service || service->m_wServiceId == 0)
        return 0;
    // The type is checked only for described services. An undescribed one with MPEG audio (stream
    // type 3 or 4) is accepted. A service is added once, and 1 is returned again when it is
    // already listed.
    if (service->m_bDescribed && service->m_byType != 1 && service->m_byType != 2)
        return 0;
    bool mpegAudio = std::any_of(service->m_Streams.begin(), service->m_Streams.end(),
        [](const cService::STREAM& stream) { return stream.m_byType == 3 || stream.m_byType == 4; });
    if (!mpegAudio)
        return 0;
    if (std::find(m_AvailableServices.begin(), m_AvailableServices.end(), service) == m_AvailableServices.end())
        m_AvailableServices.push_back(service);
    return 1;
}

void cInformation::SortAvailableServices()
{
    Operation hold_lock(*this);
    // Channel numbers run from 1 in service id order. m_wIndex counts through a run of consecutive
    // entries sharing a TSID. For example, ids 1 and 2 on A and 3 on B get indexes 1, 2, 1; an A
    // service after B would restart at 1.
    m_AvailableServices.sort([](const cService* a, const cService* b) { return a->m_wServiceId < b->m_wServiceId; });
    DWORD number = 0;
    WORD index = 0;
    const cService* previous = nullptr;
    for (cService* service : m_AvailableServices) {
        service->m_dwChannelNumber = ++number;
        bool sameStream = previous && previous->m_pTransportStream->m_wTsid == service->m_pTransportStream->m_wTsid;
        index = sameStream ? WORD(index + 1) : WORD(1);
        service->m_wIndex = index;
        previous = service;
    }
    // A current service not in the list, null included, becomes the first.
    if (!m_AvailableServices.empty()
        && std::find(m_AvailableServices.begin(), m_AvailableServices.end(), m_pCurService) == m_AvailableServices.end())
        m_pCurService = m_AvailableServices.front();
}

cService* cInformation::Neighbour(cService* from, bool forward)
{
    // A service not in the list, or null, gives null. The next after the last is the first, and
    // the one before the first is the last.
    auto at = std::find(m_AvailableServices.begin(), m_AvailableServices.end(), from);
    if (at == m_AvailableServices.end())
        return nullptr;
    if (forward)
        return ++at == m_AvailableServices.end() ? m_AvailableServices.front() : *at;
    return at == m_AvailableServices.begin() ? m_AvailableServices.back() : *--at;
}

cService* cInformation::NextAvailableService(cService* from)
{
    Operation hold_lock(*this);
    return Neighbour(from, true);
}

cService* cInformation::PrevAvailableService(cService* from)
{
    Operation hold_lock(*this);
    return Neighbour(from, false);
}

cService* cInformation::NeighbourByType(cService* from, unsigned char type, bool forward)
{
    // Backward reverses a copy, so one forward search serves both directions. The search starts
    // after the given service and wraps to the beginning, so it may return that service itself.
    std::vector<cService*> order(m_AvailableServices.begin(), m_AvailableServices.end());
    if (!forward)
        std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end())
        return nullptr;
    auto ofType = [type](const cService* service) { return service->m_byType == type; };
    auto found = std::find_if(at + 1, order.end(), ofType);
    if (found == order.end())
        found = std::find_if(order.begin(), order.end(), ofType);
    return found == order.end() ? nullptr : *found;
}

cService* cInformation::NextAvailableServiceByTpye(cService* from, unsigned char type)
{
    Operation hold_lock(*this);
    return NeighbourByType(from, type, true);
}

cService* cInformation::PrevAvailableServiceByTpye(cService* from, unsigned char type)
{
    Operation hold_lock(*this);
    return NeighbourByType(from, type, false);
}

int cInformation::SelectService(cService* service)
{
    // The caller's Operation must be the only hold, as Unlocked asserts.
    if (!service)
        return 0;
    // A Clear while the lock is let go (a scan, a read of the channel list) frees the service
    // chosen: the selection ends there, before the service is used again.
    const DWORD generation = m_dwTreeGeneration;
    Unlocked([&] { return m_Player.Stop(); });
    if (m_dwTreeGeneration != generation)
        return 0;
    // Clearing the mapped PIDs keeps MapPids from skipping, even when the new list equals the old.
    // The PIDs are mapped before any retune.
    ClearMappedPids();
    m_pCurService = service;
    MapPids();
    int result = 1;
    // In the same transport stream no retune happens and the result stays 1. Otherwise
    // m_pCurTransportStream stays null until the next PAT sets it.
    if (service->m_pTransportStream != m_pCurTransportStream) {
        m_Player.ClearPSIParser(0);
        m_pCurTransportStream = nullptr;
        m_dwTunerChannel = service->m_pTransportStream->m_dwChannel;
        DWORD channel = m_dwTunerChannel;
        if (m_pCurCountry->m_nCode != -1) {
            result = Unlocked([&] { return m_Player.SetChannel(&channel, 1); });
        } else {
            WCHAR name[256];
            // The name is copied before the lock is let go, so the tuning call never reads the
            // tree.
            std::memcpy(name, service->m_pTransportStream->m_szName, sizeof name);
            result = Unlocked([&] { return m_Player.ChannelSelect(name); });
        }
        if (m_dwTreeGeneration != generation)
            return 0;
    }
    m_Player.InitForResolutionMsg();
    // Run's result is dropped, and the result is the tuning's.
    Unlocked([&] { return m_Player.Run(); });
    return result;
}

int cInformation::ChannelSelect(cService* service)
{
    Operation hold_lock(*this);
    return SelectService(service);
}

int cInformation::ChannelSelect(int channel)
{
    Operation hold_lock(*this);
    Unlocked([&] { return m_Player.Stop(); });
    // Tuning by channel number clears the parser with 0 and passes flag 0 to SetChannel, where a
    // service selection passes 1.
    m_Player.ClearPSIParser(0);
    m_dwTunerChannel = DWORD(channel);
    m_pCurTransportStream = nullptr;
    m_pCurService = nullptr;
    // With no stream and no service, only the five section PIDs are mapped.
    MapPids();
    DWORD value = m_dwTunerChannel;
    int result = Unlocked([&] { return m_Player.SetChannel(&value, 0); });
    Unlocked([&] { return m_Player.Run(); });
    return result;
}

int cInformation::ChannelSelect(const WCHAR* name)
{
    Operation hold_lock(*this);
    Unlocked([&] { return m_Player.Stop(); });
    m_Player.ClearPSIParser(255);
    m_dwTunerChannel = 0;
    m_pCurTransportStream = nullptr;
    m_pCurService = nullptr;
    MapPids();
    // This ChannelSelect is the player's tuning by name, not one of these overloads.
    int result = Unlocked([&] { return m_Player.ChannelSelect(name); });
    Unlocked([&] { return m_Player.Run(); });
    return result;
}

int cInformation::ChannelSelectNext()
{
    Operation hold_lock(*this);
    cService* next = Neighbour(m_pCurService, true);
    return next ? SelectService(next) : 0;
}

int cInformation::ChannelSelectPrev()
{
    Operation hold_lock(*this);
    cService* previous = Neighbour(m_pCurService, false);
    return previous ? SelectService(previous) : 0;
}

int cInformation::PlayServiceId(int number)
{
    Operation hold_lock(*this);
    // The search is by channel number. The result is 0 when a service matched, whatever
    // SelectService answered, and -1 otherwise.
    for (cService* service : m_AvailableServices)
        if (int(service->m_dwChannelNumber) == number) {
            SelectService(service);
            return 0;
        }
    return -1;
}

cService* cInformation::GetCurService()
{
    Operation hold_lock(*this);
    return m_pCurService;
}

int cInformation::GetCurServiceId()
{
    Operation hold_lock(*this);
    // This answers the channel number from SortAvailableServices, not the broadcast's service id.
    return m_pCurService ? int(m_pCurService->m_dwChannelNumber) : 0;
}

int cInformation::SelectAudio(int index)
{
    Operation hold_lock(*this);
    if (!m_pCurService)
        return 0;
    int selected = m_pCurService->SelectAudio(index);
    // The new audio PID reaches the pin only if the rebuilt list differs from the one mapped
    // before.
    MapPids();
    return selected;
}

int cInformation::EnableVideo(int on)
{
    Operation hold_lock(*this);
    return SwitchVideo(on);
}

int cInformation::SwitchVideo(int on)
{
    // Off clears the Video pin. On maps the service's video PID, and a zero PID clears the pin
    // instead.
    if (!on) {
        MapToPin(u"Video", 0, MEDIA_ELEMENTARY_STREAM);
        return 1;
    }
    if (!m_pCurService)
        return 0;
    // Without a video stream the pin is only cleared, as the service's mapping leaves it.
    MapToPin(u"Video", m_pCurService->VideoPID(), MEDIA_ELEMENTARY_STREAM);
    return 1;
}

int cInformation::EnableEPG(int on)
{
    Operation hold_lock(*this);
    if (on)
        MapToPin(u"EPG", 18, MEDIA_ELEMENTARY_STREAM);
    else
        MapToPin(u"EPG", 0, MEDIA_ELEMENTARY_STREAM);
    return 1;
}

int cInformation::Pause(int on)
{
    Operation hold_lock(*this);
    if (!on && !m_pCurService)
        return 0;
    // Pausing hands the tuner the stored list with count 0 and clears video. Resuming restores the
    // count and video, and needs a current service.
    int result = m_Player.MapPIDToTuner(1, m_wMappedPids, on ? 0 : m_nMappedPids);
    SwitchVideo(!on);
    return result;
}

void RecordingName(const WCHAR* serviceName, WCHAR* out, int capacity)
{
    static constexpr char16_t reserved[] = u"\\/:*?\"<>|";
    int length = 0;
    // Control characters, DEL and reserved file-name characters become '_'. The name stops at 64
    // units or capacity − 1. For example, "News 24/7" becomes "News 24_7".
    for (const WCHAR* c = serviceName; c && *c && length < 64 && length < capacity - 1; ++c) {
        // 9 is the number of reserved characters, leaving out the terminator.
        bool bad = *c < 0x20 || *c == 0x7F || std::char_traits<char16_t>::find(reserved, 9, *c);
        out[length++] = bad ? u'_' : *c;
    }
    // A null or empty name becomes "TV".
    if (length == 0)
        for (const WCHAR* c = u"TV"; *c && length < capacity - 1; ++c)
            out[length++] = *c;
    out[length] = 0;
}

int cInformation::Record(int on)
{
    Operation hold_lock(*this);
    if (!on) {
        // Stopping calls the tuner's PID filter with enable 1 again before recording is turned
        // off.
        m_Player.MapPIDToTuner(1, m_wMappedPids, m_nMappedPids);
        return m_Player.EnableRecord(0, nullptr, 0);
    }
    if (!m_pCurService)
        return 0;
    WCHAR name[65];
    RecordingName(m_pCurService->m_szName, name, 65);
    SYSTEMTIME local {};
    // The file name carries the broadcast time turned local, as name_YYYYMMDDhhmmss.ts.
    ConvertTime(m_stBroadcastTime, local, m_nLocalOffset);
    WCHAR path[128];
    _snwprintf(path, 128, u"\\nand\\%s_%04d%02d%02d%02d%02d%02d.ts", name, local.wYear, local.wMonth, local.wDay,
        local.wHour, local.wMinute, local.wSecond);
    // While recording, the tuner's PID filter is called with enable 0 and the same list.
    m_Player.MapPIDToTuner(0, m_wMappedPids, m_nMappedPids);
    return m_Player.EnableRecord(1, path, 0);
}
