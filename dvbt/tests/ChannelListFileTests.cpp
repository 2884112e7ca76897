// The channel-list file: the bytes pinned by a fixture made from the format's description, write
// and read back, the format's odd corners, the files that are refused and the writes that fail.

#include "dvbt/tests/TsPlayerTest.h"

#include "dvbt/cInformation.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/kernel/HostFiles.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "platform/storage/tests/PowerCuts.h"

#include <fstream>
#include <iterator>
#include <optional>

using namespace kivo;
using namespace dvbt_test;

namespace {

// The save writes the .tmp file beside the list first and puts it over the list afterwards, so the
// tests check that no temporary file is left behind.
constexpr const WCHAR* list_file = u"\\NAND\\DVBTChannelList.lst";
constexpr const WCHAR* temporary_file = u"\\NAND\\DVBTChannelList.lst.tmp";

// One service as a test builds it and expects it back: the channel and TSID of its transport
// stream, the service's own fields, its (type, PID) stream pairs and its name.
struct PlannedService {
    DWORD channel;
    WORD tsid;
    WORD serviceId;
    WORD pmtPid;
    BYTE type;
    WORD index;
    std::vector<std::pair<BYTE, WORD>> streams;
    std::u16string name;
};

// What the fixture file holds: Taiwan (886); the first service current and remembered for TV, the
// second remembered for radio; mode 1. The third has no streams, so its name's leading blank stays.
const std::vector<PlannedService> fixture_services = {
    { 24, 1, 257, 256, 1, 1, { { 2, 513 }, { 3, 514 }, { 6, 515 } }, u"Mountain News" },
    { 24, 1, 258, 272, 2, 2, { { 3, 530 } }, u"台視音樂" },
    { 30, 2, 300, 400, 1, 1, {}, u" Lake TV" },
};

// Read from the host; empty when the fixture cannot be read, which the first test asserts against.
std::string fixture_bytes()
{
    return kivo::read_host_file(CHANNEL_LIST_FIXTURE).value_or(std::string());
}

// Takes the bytes two at a time, low byte first, and drops an odd trailing byte; for example the
// bytes 0x38 0x00 give u'8'.
std::u16string text_of(const std::string& bytes)
{
    std::u16string text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2)
        text += char16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    return text;
}

// UTF-16LE as the file holds it; the text already has its "\r\n" line ends.
std::string bytes_of(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first: u'台' (0x53F0) becomes 0xF0 followed by 0x53.
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// Builds a service the way a scan leaves it: found or made under the current country's stream for
// its channel and TSID, given its fields and streams, then listed and numbered by its place in the
// list, so the first one gets channel number 1.
cService* add_service(cInformation& info, const PlannedService& planned)
{
    cService* service = info.m_pCurCountry->TransportStream(int(planned.channel), planned.tsid)->Service(planned.serviceId);
    service->m_wPmtPid = planned.pmtPid;
    service->m_byType = planned.type;
    service->m_wIndex = planned.index;
    for (auto [type, pid] : planned.streams) {
        cService::STREAM stream;
        stream.m_byType = type;
        stream.m_wPid = pid;
        service->m_Streams.push_back(stream);
    }
    // No terminator is copied, so the name ends where the field's zeros begin; expect_services
    // checks those zeros after a read.
    std::copy(planned.name.begin(), planned.name.end(), service->m_szName);
    info.m_AvailableServices.push_back(service);
    service->m_dwChannelNumber = DWORD(info.m_AvailableServices.size());
    return service;
}

// Adds the services in plan order, so index i of the result is the service built from planned[i].
std::vector<cService*> add_services(cInformation& info, const std::vector<PlannedService>& planned)
{
    std::vector<cService*> added;
    for (auto const& service : planned)
        added.push_back(add_service(info, service));
    return added;
}

// The fixture's state: its services, country, current and remembered services and mode.
void set_up_fixture_list(cInformation& info)
{
    info.Country(886);
    auto added = add_services(info, fixture_services);
    info.m_pCurService = added[0];
    info.m_pRememberedTvService = added[0];
    info.m_pRememberedRadioService = added[1];
    info.m_dwMode = 1;
}

// Walks the list and the plan side by side, which is why a differing count stops the test at once
// instead of running past either end.
void expect_services(cInformation& info, const std::vector<PlannedService>& planned)
{
    ASSERT_EQ(info.m_AvailableServices.size(), planned.size());
    auto service = info.m_AvailableServices.begin();
    for (size_t i = 0; i < planned.size(); ++i, ++service) {
        SCOPED_TRACE(i);
        const cService& read = **service;
        EXPECT_EQ(read.m_pTransportStream->m_dwChannel, planned[i].channel);
        EXPECT_EQ(read.m_pTransportStream->m_wTsid, planned[i].tsid);
        EXPECT_EQ(read.m_wServiceId, planned[i].serviceId);
        EXPECT_EQ(read.m_wPmtPid, planned[i].pmtPid);
        EXPECT_EQ(read.m_byType, planned[i].type);
        EXPECT_EQ(read.m_wIndex, planned[i].index);
        // Channel numbers are positions counted from 1, because a read numbers the services again
        // in list order.
        EXPECT_EQ(read.m_dwChannelNumber, DWORD(i + 1));
        std::vector<std::pair<BYTE, WORD>> streams;
        for (auto const& stream : read.m_Streams) {
            streams.push_back({ stream.m_byType, stream.m_wPid });
            // The file keeps only each stream's type and PID, so a stream that has been read back
            // carries none of its other parts.
            EXPECT_TRUE(!stream.m_pLanguage && !stream.m_pIdentifier && !stream.m_pTeletext && !stream.m_pSubtitle);
        }
        EXPECT_EQ(streams, planned[i].streams);
        EXPECT_EQ(std::u16string(read.m_szName), planned[i].name);
        // The rest of the name field is zeros.
        EXPECT_TRUE(std::all_of(read.m_szName + planned[i].name.size(), std::end(read.m_szName), [](WCHAR c) { return c == 0; }));
        // Every listed service belongs to the current country's tree.
        bool inTree = false;
        // Compared by pointer: the service must point at a stream the country owns, not at a copy
        // of one.
        for (auto const& stream : info.m_pCurCountry->m_TransportStreams)
            inTree = inTree || stream.get() == read.m_pTransportStream;
        EXPECT_TRUE(inTree);
    }
}

// A list long enough that its save takes several writes.
std::vector<PlannedService> eighty_new_services()
{
    // 80 services with one stream each, ids and indexes 1 to 80, all on channel 30 with TSID 1.
    std::vector<PlannedService> planned;
    for (WORD i = 0; i < 80; ++i)
        planned.push_back({ 30, 1, WORD(i + 1), 200, 1, WORD(i + 1), { { 3, 201 } }, u"New" });
    return planned;
}

// A list in memory as a scan leaves it, for reads to replace.
void set_up_scanned_list(cInformation& info)
{
    // A single service on channel 40 is made current and remembered for both TV and radio, so a
    // read has to replace every one of those pointers.
    auto added = add_services(info, { { 40, 9, 900, 901, 1, 1, { { 3, 902 } }, u"Scanned" } });
    info.m_pCurService = info.m_pRememberedTvService = info.m_pRememberedRadioService = added[0];
}

class ChannelListFileTest : public TsPlayerTest {
protected:
    // These give the tests write and close faults on chosen files and a chosen amount of free
    // space on the flash volume.
    FileSystem& files = device->component<FileSystem>();
    Volumes& volumes = device->component<Volumes>();
};

} // namespace

TEST_F(ChannelListFileTest, WritingGivesTheFixtureBytesAndReadingTheFixtureGivesItsList)
{
    // Asserted non-empty below, so a missing fixture fails the test instead of being compared as
    // empty text.
    const std::string fixture = fixture_bytes();
    ASSERT_FALSE(fixture.empty());
    run([&](HWND) {
        TestPlayer player;
        cInformation writer(player);
        set_up_fixture_list(writer);
        ASSERT_EQ(writer.Write(), 1);
        EXPECT_EQ(test::read_device_file(list_file), fixture);
        // Emptied so that the destructor, which saves a non-empty list, does not write the file
        // again when the scope ends.
        writer.Clear();

        // The fixture is written again, so the read below does not depend on the write above.
        ASSERT_EQ(test::write_device_file(list_file, fixture), 0u);
        cInformation reader(player);
        // Set to differ from the file's mode 1, so the test can tell which of the two modes picked
        // the current service.
        reader.m_dwMode = 2;
        ASSERT_EQ(reader.Read(), 1);
        EXPECT_EQ(std::u16string(reader.m_pCurCountry->m_pszName), u"Taiwan");
        expect_services(reader, fixture_services);
        auto at = [&](size_t i) { return *std::next(reader.m_AvailableServices.begin(), long(i)); };
        EXPECT_EQ(reader.m_pRememberedTvService, at(0));
        EXPECT_EQ(reader.m_pRememberedRadioService, at(1));
        // The mode held before the file's picks the current service; the file's mode follows.
        EXPECT_EQ(reader.m_pCurService, at(1));
        EXPECT_EQ(reader.m_dwMode, 1u);
        reader.Clear();
    });
}

TEST_F(ChannelListFileTest, WriteThenReadKeepsTheList)
{
    // Names of every length the field takes, Chinese ones, a line end within a name, and a
    // service with the most streams kept.
    std::vector<std::pair<BYTE, WORD>> many;
    // 32 streams with types 6 and 3 in turn on PIDs 600 to 631; 32 is the most a service keeps, as
    // the bounds test shows.
    for (WORD i = 0; i < 32; ++i)
        many.push_back({ BYTE(i % 2 ? 3 : 6), WORD(600 + i) });
    // The third service holds every field at its top value: channel 4,000,000,000, TSID, id and
    // index 65535, PMT PID 8191, type 255 and a name of 255 characters.
    const std::vector<PlannedService> planned = {
        { 21, 7, 1, 100, 1, 1, { { 2, 101 }, { 4, 102 } }, u"中視 HD" },
        { 21, 7, 2, 110, 2, 2, many, u"FM\r\n99" },
        { 4000000000u, 65535, 65535, 8191, 255, 65535, { { 255, 65535 } }, std::u16string(255, u'字') },
        { 22, 8, 5, 120, 1, 1, {}, u"" },
    };
    run([&](HWND) {
        TestPlayer player;
        cInformation writer(player);
        // Code 61 comes back from the file as the country named Australia.
        writer.Country(61);
        auto added = add_services(writer, planned);
        writer.m_pRememberedTvService = added[2];
        writer.m_pRememberedRadioService = added[1];
        writer.m_dwMode = 2;
        ASSERT_EQ(writer.Write(), 1);
        writer.Clear();

        cInformation reader(player);
        ASSERT_EQ(reader.Read(), 1);
        EXPECT_EQ(std::u16string(reader.m_pCurCountry->m_pszName), u"Australia");
        expect_services(reader, planned);
        auto at = [&](size_t i) { return *std::next(reader.m_AvailableServices.begin(), long(i)); };
        EXPECT_EQ(reader.m_pRememberedTvService, at(2));
        EXPECT_EQ(reader.m_pRememberedRadioService, at(1));
        // The reader keeps its starting mode up to the read, and that mode picks the remembered TV
        // service as the current one.
        EXPECT_EQ(reader.m_pCurService, at(2));
        EXPECT_EQ(reader.m_dwMode, 2u);
        reader.Clear();
    });
}

TEST_F(ChannelListFileTest, AnEmptyListIsWrittenAndReadAsEmpty)
{
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        ASSERT_EQ(info.Write(), 1);
        // The whole layout is there even when the list is empty: 101 is the format version (a file
        // with 100 is refused), 86 the default country, then the count 0, three 0, 0 pairs where
        // services would be named, and the mode that a new cInformation starts with.
        EXPECT_EQ(test::read_device_file(list_file), bytes_of(u"101\r\n86\r\n0\r\n0, 0\r\n0, 0\r\n0, 0\r\n1\r\n"));
        set_up_scanned_list(info);
        // Reading the empty file succeeds and replaces the scanned list, dropping all three
        // service pointers and every transport stream.
        ASSERT_EQ(info.Read(), 1);
        EXPECT_TRUE(info.m_AvailableServices.empty());
        EXPECT_EQ(info.m_pCurService, nullptr);
        EXPECT_EQ(info.m_pRememberedTvService, nullptr);
        EXPECT_EQ(info.m_pRememberedRadioService, nullptr);
        EXPECT_TRUE(info.m_pCurCountry->m_TransportStreams.empty());
    });
}

TEST_F(ChannelListFileTest, BlanksAtTheStartOfANameAreLostAfterAStreamPairOnly)
{
    // The blank that ends a stream pair's format takes those a name begins with; the line is
    // still read to its end, so the next service comes whole.
    const std::vector<PlannedService> written = {
        { 24, 1, 10, 100, 1, 1, { { 3, 101 } }, u" One" },
        { 24, 1, 11, 110, 1, 2, { { 3, 111 } }, u" \t  Four" },
        { 24, 1, 12, 120, 1, 3, {}, u"  Kept" },
        { 24, 1, 13, 130, 1, 4, { { 3, 131 } }, u"Last" },
    };
    // After a stream pair the names lose their leading blanks and tab; "  Kept", which has no
    // streams, keeps its two blanks.
    std::vector<PlannedService> read = written;
    read[0].name = u"One";
    read[1].name = u"Four";
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        add_services(info, written);
        ASSERT_EQ(info.Write(), 1);
        ASSERT_EQ(info.Read(), 1);
        expect_services(info, read);
        info.Clear();
    });
}

TEST_F(ChannelListFileTest, ANameFieldWithoutAZeroKeeps255Characters)
{
    // Names never fill their field, but a file may: reading keeps 255 characters and ends the name,
    // after a stream pair as after the seven values.
    const std::u16string full(256, u'x');
    const std::vector<PlannedService> written = {
        { 24, 1, 10, 100, 1, 1, { { 3, 101 } }, full },
        { 24, 1, 11, 110, 1, 2, {}, full },
        { 24, 1, 12, 120, 1, 3, { { 3, 121 } }, u"After" },
    };
    std::vector<PlannedService> read = written;
    // The name after a stream pair and the name after the seven values are both cut to 255
    // characters, and the third service still reads whole after them.
    read[0].name = read[1].name = full.substr(0, 255);
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        add_services(info, written);
        ASSERT_EQ(info.Write(), 1);
        ASSERT_EQ(info.Read(), 1);
        expect_services(info, read);
        info.Clear();
    });
}

TEST_F(ChannelListFileTest, TheModeBeforeReadingChoosesTheCurrentService)
{
    struct Case {
        DWORD modeBefore;
        DWORD fileMode;
        std::optional<size_t> current; // index of the listed service, none for no current service
    };
    // Mode 1 picks the remembered TV service (index 0), mode 2 the remembered radio one (index 1),
    // and mode 3 neither of them.
    const Case cases[] = {
        { 2, 1, 1 }, // the remembered radio service, and the file's mode afterwards
        { 1, 2, 0 },
        { 3, 1, std::nullopt },
    };
    run([&](HWND) {
        TestPlayer player;
        for (auto const& c : cases) {
            SCOPED_TRACE(c.modeBefore);
            {
                cInformation writer(player);
                set_up_fixture_list(writer);
                writer.m_dwMode = c.fileMode;
                ASSERT_EQ(writer.Write(), 1);
                writer.Clear();
            }
            cInformation reader(player);
            reader.m_dwMode = c.modeBefore;
            ASSERT_EQ(reader.Read(), 1);
            cService* expected = c.current ? *std::next(reader.m_AvailableServices.begin(), long(*c.current)) : nullptr;
            EXPECT_EQ(reader.m_pCurService, expected);
            EXPECT_EQ(reader.m_dwMode, c.fileMode);
            reader.Clear();
        }
    });
}

TEST_F(ChannelListFileTest, ACountryNotInTheTableKeepsTheCurrentOneAndItsCodeGoesToTheTuner)
{
    std::u16string text = text_of(fixture_bytes());
    // The first 886 is the one on the country line; 12345 is a code that the country table lacks.
    text.replace(text.find(u"886"), 3, u"12345");
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        // The tuner layer has to exist for its SetProperty calls to be recorded and counted.
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        ASSERT_NE(tuner, nullptr);
        {
            cInformation info(player);
            // 44 is the country before the read; it is expected to stay, and to come back as U.K.
            info.Country(44);
            auto country_sets = [&] {
                std::vector<TccDvbtTuneFilter::Call> sets;
                for (auto& call : tuner->calls())
                    if (call.operation == TccDvbtTuneFilter::Operation::SetProperty)
                        sets.push_back(call);
                return sets;
            };
            // Counted before the read, so that only the calls the read makes are compared.
            const size_t setsBefore = country_sets().size();
            ASSERT_EQ(test::write_device_file(list_file, bytes_of(text)), 0u);
            ASSERT_EQ(info.Read(), 1);
            EXPECT_EQ(std::u16string(info.m_pCurCountry->m_pszName), u"U.K.");
            auto sets = country_sets();
            // Exactly one country set, and it carries the kept code 44, not the file's 12345.
            ASSERT_EQ(sets.size(), setsBefore + 1);
            EXPECT_EQ(sets.back().first, DWORD(TccDvbtTuneFilter::PropertyCountry));
            EXPECT_EQ(sets.back().second, 44u);
            // The services are still read even though the file's country was refused.
            expect_services(info, fixture_services);
            info.Clear();
        }
        // Runs after the inner scope, so the cInformation is destroyed while the filters are still
        // connected.
        player.DisconnectFilterForPlay();
        player.RemoveFilter();
        player.DestroyFilter();
    });
}

TEST_F(ChannelListFileTest, EveryWriteHidesTheFileAndAHiddenFileIsReplaced)
{
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        set_up_fixture_list(info);
        ASSERT_EQ(info.Write(), 1);
        EXPECT_EQ(GetFileAttributes(list_file) & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));

        // With hidden and system both set, the next save must still replace the file and keep both
        // attributes.
        ASSERT_TRUE(SetFileAttributes(list_file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        info.m_dwMode = 2;
        ASSERT_EQ(info.Write(), 1);
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(GetFileAttributes(list_file) & kept, kept);
        // The fixture ends in the six bytes of "1\r\n" and both files have the same length, so
        // from that point on the new file must hold mode 2's "2\r\n".
        EXPECT_EQ(test::read_device_file(list_file)->substr(fixture_bytes().size() - 6), bytes_of(u"2\r\n"));
        EXPECT_EQ(GetFileAttributes(temporary_file), INVALID_FILE_ATTRIBUTES);
        info.Clear();
    });
}

TEST_F(ChannelListFileTest, TheDestructorWritesANonEmptyListOnly)
{
    run([&](HWND) {
        TestPlayer player;
        {
            cInformation empty(player);
        }
        // An empty list is not saved on destruction, so no file appears.
        EXPECT_EQ(GetFileAttributes(list_file), INVALID_FILE_ATTRIBUTES);
        {
            cInformation info(player);
            set_up_fixture_list(info);
        }
        // Leaving the scope without Clear saves the fixture state byte for byte.
        EXPECT_EQ(test::read_device_file(list_file), fixture_bytes());
    });
}

TEST_F(ChannelListFileTest, FilesThatCannotBeReadWholeAreRefused)
{
    const std::u16string good = text_of(fixture_bytes());
    // Keeps the text up to and including the first match, as bytes.
    auto cut_after = [&](std::u16string_view at) { return bytes_of(good.substr(0, good.find(at) + at.size())); };
    auto replaced = [&](std::u16string_view what, std::u16string_view by) {
        std::u16string text = good;
        text.replace(text.find(what), what.size(), by);
        return bytes_of(text);
    };
    // The first service's line, from its values up to where the second service's values begin,
    // line end included.
    const std::u16string first_line = good.substr(good.find(u"24, 1, 257"), good.find(u"24, 1, 258") - good.find(u"24, 1, 257"));
    std::u16string twice = good;
    // The count is raised to 4 and the first service's line is inserted again before the service
    // pairs, so the file adds up except that one service is listed twice.
    twice.replace(good.find(u"\r\n3\r\n"), 5, u"\r\n4\r\n");
    twice.insert(twice.find(u"1, 257\r\n1, 257"), first_line);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case changes one thing in the fixture. "Cut in the middle of a character" keeps the
    // bytes up to "Mountain" plus three more, which is the two bytes of 'M' and the first of 'o'.
    // "1, 1, 3,2" becoming "1, 1, 33,2" claims 33 streams. "256, 1," becoming "256, 257," raises
    // the service type after PMT PID 256.
    const Case cases[] = {
        { "empty", "" },
        { "another version", replaced(u"101", u"100") },
        { "cut after the count", cut_after(u"886\r\n3\r\n") },
        { "cut in the seven values", cut_after(u"24, 1, 25") },
        { "cut in a stream pair", cut_after(u"2, 51") },
        { "cut in the name field", cut_after(u"Mountain") },
        { "cut in the middle of a character", fixture_bytes().substr(0, bytes_of(good.substr(0, good.find(u"Mountain"))).size() + 3) },
        { "cut in the service pairs", cut_after(u"1, 257\r\n1, 2") },
        { "cut before the mode", cut_after(u"1, 258\r\n") },
        { "a letter in a number", replaced(u"24, 1, 257", u"24, x, 257") },
        { "a missing comma", replaced(u"24, 1, 257", u"24 1, 257") },
        { "more services counted than listed", replaced(u"\r\n3\r\n", u"\r\n4\r\n") },
        { "fewer services counted than listed", replaced(u"\r\n3\r\n", u"\r\n2\r\n") },
        { "a negative count", replaced(u"\r\n3\r\n", u"\r\n-1\r\n") },
        { "more services than a list holds", replaced(u"\r\n3\r\n", u"\r\n1025\r\n") },
        { "more streams than a service holds", replaced(u"1, 1, 3,2", u"1, 1, 33,2") },
        { "a TSID past 16 bits", replaced(u"24, 1, 257", u"24, 65537, 257") },
        { "a service type past 8 bits", replaced(u"256, 1, 1, 3,", u"256, 257, 1, 3,") },
        { "a stream PID past 16 bits", replaced(u"2, 513", u"2, 70000") },
        { "a service listed twice", bytes_of(twice) },
        { "text after the mode", bytes_of(good + u"1\r\n") },
    };
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        for (auto const& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case starts from the scanned list, so a refused read is seen to drop it.
            set_up_scanned_list(info);
            ASSERT_EQ(test::write_device_file(list_file, c.bytes), 0u);
            EXPECT_EQ(info.Read(), 0);
            EXPECT_TRUE(info.m_AvailableServices.empty());
            EXPECT_EQ(info.m_pCurService, nullptr);
            EXPECT_EQ(info.m_pRememberedTvService, nullptr);
            EXPECT_EQ(info.m_pRememberedRadioService, nullptr);
            EXPECT_TRUE(info.m_pCurCountry->m_TransportStreams.empty());
            // The country is not taken from a refused file; it stays the default China.
            EXPECT_EQ(std::u16string(info.m_pCurCountry->m_pszName), u"China");
        }
        // No file at all is refused the same way.
        ASSERT_TRUE(DeleteFile(list_file));
        set_up_scanned_list(info);
        EXPECT_EQ(info.Read(), 0);
        EXPECT_TRUE(info.m_AvailableServices.empty());
    });
}

TEST_F(ChannelListFileTest, AListAtTheBoundsIsSavedWholeAndOnePastThemIsRefused)
{
    // The first service carries the streams; the old file must stay whole when the list is refused.
    struct Case {
        const char* what;
        WORD services;
        WORD streams;
        int written;
    };
    // 1,024 services and 32 streams are the most that a list and a service hold; one more of
    // either makes Write return 0.
    const Case cases[] = {
        { "1,024 services, 32 streams", 1024, 32, 1 },
        { "1,025 services", 1025, 1, 0 },
        { "33 streams in a service", 2, 33, 0 },
    };
    const std::string old_file = fixture_bytes();
    run([&](HWND) {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::pair<BYTE, WORD>> streams;
            for (WORD i = 0; i < c.streams; ++i)
                streams.push_back({ 3, WORD(1000 + i) });
            std::vector<PlannedService> planned;
            for (WORD i = 0; i < c.services; ++i)
                planned.push_back({ 30, 1, WORD(i + 1), 200, 1, WORD(i + 1), i == 0 ? streams : std::vector<std::pair<BYTE, WORD>> {}, u"S" });
            // The fixture is put back first, so a refused save can be checked to leave it byte for
            // byte.
            ASSERT_EQ(test::write_device_file(list_file, old_file), 0u);
            TestPlayer player;
            cInformation info(player);
            add_services(info, planned);
            EXPECT_EQ(info.Write(), c.written);
            if (c.written) {
                ASSERT_EQ(info.Read(), 1);
                expect_services(info, planned);
            } else {
                EXPECT_EQ(test::read_device_file(list_file), old_file);
                EXPECT_EQ(GetFileAttributes(temporary_file), INVALID_FILE_ATTRIBUTES);
            }
            info.Clear();
        }
    });
}

TEST_F(ChannelListFileTest, AWriteFailingAtAnyPointKeepsTheOldFile)
{
    const std::string old_file = fixture_bytes();
    const std::vector<PlannedService> planned = eighty_new_services();
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        add_services(info, planned);
        auto& faults = files.file_faults();
        // Attributes are set to normal first so the old list can be rewritten over a hidden or
        // read-only one, then set to hidden again, as a save leaves it.
        auto put_old_file = [&] {
            SetFileAttributes(list_file, FILE_ATTRIBUTE_NORMAL);
            ASSERT_EQ(test::write_device_file(list_file, old_file), 0u);
            ASSERT_TRUE(SetFileAttributes(list_file, FILE_ATTRIBUTE_HIDDEN));
        };
        auto expect_old_file = [&] {
            EXPECT_EQ(test::read_device_file(list_file), old_file);
            EXPECT_EQ(GetFileAttributes(temporary_file), INVALID_FILE_ATTRIBUTES);
        };

        // The writes one whole list takes, to fail each in turn.
        faults.watch(temporary_file);
        // A first, successful save counts the writes made to the temporary file; the loop below
        // fails each of them in turn.
        ASSERT_EQ(info.Write(), 1);
        const size_t writes = faults.watched_sizes(temporary_file).size();
        // At least three writes, so that failing a write in the middle is tested as well as the
        // first and the last.
        ASSERT_GE(writes, 3u);
        for (unsigned nth = 1; nth <= writes; ++nth) {
            SCOPED_TRACE(nth);
            put_old_file();
            faults.fail_write(temporary_file, nth, ERROR_GEN_FAILURE);
            EXPECT_EQ(info.Write(), 0);
            expect_old_file();
            faults.clear();
        }

        struct Case {
            const char* what;
            std::function<void()> arrange;
            std::function<void()> undo;
        };
        // Held by the open-elsewhere case and closed by its undo.
        HANDLE reader = INVALID_HANDLE_VALUE;
        // A full disk leaves room only for the old file plus 100 bytes, and its undo gives 16 MiB
        // back (1 << 24). A directory with the temporary file's name stops that file from being
        // made. A handle that shares reads only keeps the list from being replaced.
        const Case cases[] = {
            { "the close", [&] { faults.fail_close(temporary_file, ERROR_GEN_FAILURE); }, [&] { faults.clear(); } },
            { "a full flash disk", [&] { volumes.set_free_bytes(VolumeId::Nand, old_file.size() + 100); },
                [&] { volumes.set_free_bytes(VolumeId::Nand, 1 << 24); } },
            { "no temporary file", [&] { ASSERT_TRUE(CreateDirectory(temporary_file, nullptr)); },
                [&] { ASSERT_TRUE(RemoveDirectory(temporary_file)); } },
            { "the file open elsewhere",
                [&] { reader = CreateFile(list_file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); },
                [&] { CloseHandle(reader); } },
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.what);
            put_old_file();
            c.arrange();
            EXPECT_EQ(info.Write(), 0);
            c.undo();
            expect_old_file();
        }

        // A read-only list is not replaced either.
        put_old_file();
        // A read-only list must not be replaced either, so Write reports 0.
        ASSERT_TRUE(SetFileAttributes(list_file, FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(info.Write(), 0);
        ASSERT_TRUE(SetFileAttributes(list_file, FILE_ATTRIBUTE_NORMAL));
        expect_old_file();

        // With every fault undone the same list saves and differs from the old file, which shows
        // the earlier failures came from the faults.
        ASSERT_EQ(info.Write(), 1);
        EXPECT_NE(test::read_device_file(list_file), old_file);
        info.Clear();
    });
}

// The power goes before each change a save makes (its temporary file made, each write, putting it
// in place): the list then reads as the old one or the new one, whole, the file beside it is as it
// was, and the next save leaves no temporary file behind.
TEST_F(ChannelListFileTest, APowerCutAtAnyStepOfASaveLeavesTheOldListOrTheNew)
{
    const std::string old_file = fixture_bytes();
    // A second file on the same volume; each check confirms it is untouched.
    const std::u16string beside = u"\\NAND\\DTV.PAR";
    const std::string beside_bytes = "the television's settings";
    ASSERT_EQ(test::write_device_file(beside.c_str(), beside_bytes), 0u);
    const std::vector<PlannedService> planned = eighty_new_services();
    run([&](HWND) {
        TestPlayer player;
        cInformation info(player);
        info.Country(886);
        add_services(info, planned);
        // The first callback puts the old list back, the second saves, and the third is handed the
        // cut's number, whether the cut happened and what the save reported.
        unsigned cuts = test::for_each_power_cut_in_place(
            *device, { list_file, temporary_file },
            [&] {
                // Attributes are set to normal so the old list can be rewritten over the hidden
                // file that a save left.
                SetFileAttributes(list_file, FILE_ATTRIBUTE_NORMAL);
                ASSERT_EQ(test::write_device_file(list_file, old_file), 0u);
            },
            [&] { return info.Write() == 1; },
            [&](unsigned cut, bool was_cut, bool reported) {
                SCOPED_TRACE(cut);
                cInformation reader(player);
                ASSERT_EQ(reader.Read(), 1);
                // The new list has 80 services and the fixture 3, so the count tells which of the
                // two survived.
                bool is_new = reader.m_AvailableServices.size() == planned.size();
                if (is_new)
                    expect_services(reader, planned);
                else
                    expect_services(reader, fixture_services);
                // The save reports success exactly when the new list survived, and that happens
                // only when no cut fell within it.
                EXPECT_EQ(is_new, reported);
                EXPECT_EQ(is_new, !was_cut);
                reader.Clear();
                EXPECT_EQ(test::read_device_file(beside.c_str()), beside_bytes);
                // What the cut left goes with the next save.
                ASSERT_EQ(info.Write(), 1);
                EXPECT_EQ(GetFileAttributes(temporary_file), INVALID_FILE_ATTRIBUTES);
            });
        // The temporary file made, its writes, and the rename over the old list.
        EXPECT_GE(cuts, 4u);
        info.Clear();
    });
}
