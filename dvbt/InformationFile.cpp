// The channel-list file: wide text written with the run-time's formatted output in text mode and
// read back with its formatted input. Reading takes the whole file apart before the tree is
// touched, so a file that ends early or holds a value that does not fit leaves an empty list
// rather than services made of values that were never read.

#include "dvbt/cInformation.h"

#include "support/FileReplace.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Bounds on what a file may describe; a scan of every channel stays far below them.
constexpr size_t most_services = 1024;
constexpr size_t most_streams = 32;
constexpr int name_field = 256;

struct StoredStream {
    DWORD type = 0;
    DWORD pid = 0;
};

struct StoredService {
    DWORD channel = 0;
    DWORD tsid = 0;
    DWORD serviceId = 0;
    DWORD pmtPid = 0;
    DWORD type = 0;
    DWORD index = 0;
    std::vector<StoredStream> streams;
    WCHAR name[name_field] {};
};

// A service named by its transport stream's TSID and its service id.
struct StoredPair {
    DWORD tsid = 0;
    DWORD serviceId = 0;
};

struct ChannelList {
    int country = 0;
    std::vector<StoredService> services;
    StoredPair current, tv, radio;
    DWORD mode = 0;
};

// The white space a blank of an input format skips.
bool is_blank(WCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// A name read from its field: up to the first zero, at most 255 characters, always terminated.
void take_name(const WCHAR* field, int length, WCHAR (&name)[name_field])
{
    std::fill(std::begin(name), std::end(name), WCHAR(0));
    std::copy_n(field, std::min(length, name_field - 1), name);
    auto end = std::find(std::begin(name), std::end(name), WCHAR(0));
    std::fill(end, std::end(name), WCHAR(0));
}

// The name field that follows a stream pair. The pair's format ends in a blank, which takes the
// blank written after the pair and every blank the name begins with: those are lost, and the
// field's remaining units follow, so the line is read to its end however many there were.
bool read_name_after_pair(FILE* file, WCHAR (&name)[name_field])
{
    WCHAR field[name_field] {};
    int blanks = -1;
    do {
        if (fwscanf(file, u"%c", &field[0]) != 1)
            return false;
        ++blanks;
    } while (is_blank(field[0]));
    int lost = std::max(blanks - 1, 0);
    int rest = name_field - lost - 1;
    if (rest < 0)
        return false;
    if (rest > 0) {
        std::string width = std::to_string(rest);
        std::u16string format = u"%" + std::u16string(width.begin(), width.end()) + u"c";
        if (fwscanf(file, format.c_str(), &field[1]) != 1)
            return false;
    }
    take_name(field, rest + 1, name);
    return true;
}

bool read_service(FILE* file, StoredService& service)
{
    DWORD streams = 0;
    if (fwscanf(file, u"%u, %u, %u, %u, %u, %u, %u,", &service.channel, &service.tsid, &service.serviceId, &service.pmtPid,
            &service.type, &service.index, &streams)
        != 7)
        return false;
    if (service.tsid > 0xFFFF || service.serviceId > 0xFFFF || service.pmtPid > 0xFFFF || service.type > 0xFF
        || service.index > 0xFFFF || streams > most_streams)
        return false;
    service.streams.resize(streams);
    for (auto& stream : service.streams) {
        if (fwscanf(file, u"%u, %u,", &stream.type, &stream.pid) != 2 || stream.type > 0xFF || stream.pid > 0xFFFF)
            return false;
    }
    if (streams > 0)
        return read_name_after_pair(file, service.name);
    WCHAR field[name_field];
    if (fwscanf(file, u"%256c", field) != 1)
        return false;
    take_name(field, name_field, service.name);
    return true;
}

// The whole file taken apart; false for another version, a value missing or out of range, a
// service listed twice, or anything after the mode.
bool read_channel_list(FILE* file, ChannelList& list)
{
    DWORD version = 0;
    int count = 0;
    if (fwscanf(file, u"%u\n", &version) != 1 || version != cInformation::mdwInformationFileVersion)
        return false;
    if (fwscanf(file, u"%d\n%d\n", &list.country, &count) != 2 || count < 0 || size_t(count) > most_services)
        return false;
    list.services.resize(size_t(count));
    std::set<std::tuple<DWORD, DWORD, DWORD>> listed;
    for (auto& service : list.services) {
        if (!read_service(file, service) || !listed.insert({ service.channel, service.tsid, service.serviceId }).second)
            return false;
    }
    for (StoredPair* pair : { &list.current, &list.tv, &list.radio }) {
        if (fwscanf(file, u"%u, %u\n", &pair->tsid, &pair->serviceId) != 2)
            return false;
    }
    if (fwscanf(file, u"%u", &list.mode) != 1)
        return false;
    return fwscanf(file, u" %*c") == EOF;
}

// Formatted output that stops at the first failed write.
class ListWriter {
public:
    explicit ListWriter(FILE* file)
        : m_file(file)
    {
    }

    template<typename... Values>
    void put(const WCHAR* format, Values... values)
    {
        if (m_good)
            m_good = fwprintf(m_file, format, values...) >= 0;
    }
    bool good() const { return m_good; }

private:
    FILE* m_file;
    bool m_good = true;
};

void put_pair(ListWriter& out, const cService* service)
{
    if (service)
        out.put(u"%u, %u\n", unsigned(service->m_pTransportStream->m_wTsid), unsigned(service->m_wServiceId));
    else
        out.put(u"0, 0\n");
}

// Whether the reader takes the list back whole: a list past its bounds is not saved at all, since
// a part of it would be a channel list the user never had.
bool fits_the_file(const cInformation& info)
{
    if (info.m_AvailableServices.size() > most_services)
        return false;
    return std::none_of(info.m_AvailableServices.begin(), info.m_AvailableServices.end(),
        [](const cService* service) { return service->m_Streams.size() > most_streams; });
}

bool write_channel_list(FILE* file, const cInformation& info)
{
    size_t count = info.m_AvailableServices.size();
    ListWriter out(file);
    out.put(u"%u\n", unsigned(cInformation::mdwInformationFileVersion));
    out.put(u"%d\n", int(info.m_pCurCountry->m_nCode));
    out.put(u"%d\n", int(count));
    auto service = info.m_AvailableServices.begin();
    for (size_t i = 0; i < count; ++i, ++service) {
        const cService& saved = **service;
        size_t streams = saved.m_Streams.size();
        out.put(u"%u, %u, %u, %u, %u, %u, %u,", unsigned(saved.m_pTransportStream->m_dwChannel),
            unsigned(saved.m_pTransportStream->m_wTsid), unsigned(saved.m_wServiceId), unsigned(saved.m_wPmtPid),
            unsigned(saved.m_byType), unsigned(saved.m_wIndex), unsigned(streams));
        auto stream = saved.m_Streams.begin();
        for (size_t j = 0; j < streams; ++j, ++stream)
            out.put(u"%u, %u, ", unsigned(stream->m_byType), unsigned(stream->m_wPid));
        // Every unit of the field, the terminating zero and what follows it included.
        for (WCHAR c : saved.m_szName)
            out.put(u"%c", int(c));
        out.put(u"\n");
    }
    put_pair(out, info.m_pCurService);
    put_pair(out, info.m_pRememberedTvService);
    put_pair(out, info.m_pRememberedRadioService);
    out.put(u"%u\n", unsigned(info.m_dwMode));
    return out.good();
}

} // namespace

int cInformation::Write()
{
    Operation hold_lock(*this);
    if (!fits_the_file(*this)) {
        OutputDebugString(u"channel list past its bounds, not saved\r\n");
        return 0;
    }
    FileReplaceResult result = ReplaceFileWith(mpszInformationFileName, [&](LPCWSTR temporary) {
        FILE* file = _wfopen(temporary, u"w");
        if (!file)
            return false;
        bool written = write_channel_list(file, *this);
        // The close writes what the stream still holds, so it decides too.
        return fclose(file) == 0 && written;
    });
    return result == FileReplaceResult::Replaced ? 1 : 0;
}

int cInformation::Read()
{
    Operation hold_lock(*this);
    ClearTree();
    FILE* file = _wfopen(mpszInformationFileName, u"r");
    if (!file)
        return 0;
    ChannelList list;
    bool whole = read_channel_list(file, list);
    fclose(file);
    if (!whole)
        return 0;

    DWORD modeBefore = m_dwMode;
    SelectCountry(list.country);
    DWORD number = 0;
    for (auto const& stored : list.services) {
        cTransportStream* stream = m_pCurCountry->TransportStream(int(stored.channel), WORD(stored.tsid));
        cService* service = stream ? stream->Service(WORD(stored.serviceId)) : nullptr;
        if (!service) {
            ClearTree();
            return 0;
        }
        service->m_wPmtPid = WORD(stored.pmtPid);
        service->m_byType = BYTE(stored.type);
        service->m_wIndex = WORD(stored.index);
        // A tree left from an earlier scan of this country may hold the service already: the
        // file's streams replace its own.
        service->ClearStreams();
        for (auto const& saved : stored.streams) {
            cService::STREAM added;
            added.m_byType = BYTE(saved.type);
            added.m_wPid = WORD(saved.pid);
            service->m_Streams.push_back(added);
        }
        std::copy(std::begin(stored.name), std::end(stored.name), service->m_szName);
        service->m_dwChannelNumber = ++number;
        m_AvailableServices.push_back(service);
    }

    auto is = [](const cService* service, const StoredPair& pair) {
        return service->m_pTransportStream->m_wTsid == pair.tsid && service->m_wServiceId == pair.serviceId;
    };
    for (cService* service : m_AvailableServices) {
        if (is(service, list.tv))
            m_pRememberedTvService = service;
        if (is(service, list.radio))
            m_pRememberedRadioService = service;
    }
    // The current service follows the mode held before the file's mode is taken.
    const StoredPair* chosen = modeBefore == 1 ? &list.tv : (modeBefore == 2 ? &list.radio : nullptr);
    if (chosen) {
        auto found = std::find_if(m_AvailableServices.begin(), m_AvailableServices.end(),
            [&](const cService* service) { return is(service, *chosen); });
        m_pCurService = found == m_AvailableServices.end() ? nullptr : *found;
    }
    m_dwMode = list.mode;
    return 1;
}
