// The service information against the vendor's filters: hand-made parser records delivered into
// the static callback, the PID maps read back on the tuner and the demultiplexer, and the scan of
// the default multiplexes end to end.

#include "dvbt/tests/TsPlayerTest.h"

#include "dvbt/cInformation.h"
#include "platform/chipfilters/RaruTsDemuxer.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/include/chipfilters/PsiRecords.h"
#include "platform/include/kernel/KernelApi.h"
#include "world/broadcast/DefaultMultiplexes.h"

#include <set>

using namespace kivo;
using namespace dvbt_test;

// cInformation cannot be copied, and the test subclass below inherits that.
static_assert(!std::is_copy_constructible_v<cInformation> && !std::is_copy_assignable_v<cInformation>);

namespace {

// The subclass opens up the protected constructor and MapPids. It builds parser records on the
// stack and passes them through InformationReceive, so each record lives only for its own
// delivery.
class TestInformation : public cInformation {
public:
    using cInformation::cInformation;
    using cInformation::MapPids;

    // The record goes in with its type code, and the receiver's answer comes back: 0 for the
    // refused PMT below, 1 for an accepted one.
    int deliver(DWORD code, void* record) { return InformationReceive(code, record); }

    void pat(DWORD channel, uint16_t tsid, std::vector<std::pair<uint16_t, uint16_t>> programs)
    {
        // The vector is sized before linking, so the pointers into it stay valid. Each entry
        // points at the next and the last at null.
        std::vector<PsiPatProgram> entries(programs.size());
        for (size_t i = 0; i < programs.size(); ++i)
            entries[i] = { i + 1 < programs.size() ? &entries[i + 1] : nullptr, programs[i].first, programs[i].second };
        PsiPat record { tsid, entries.empty() ? nullptr : entries.data(), 0 };
        // The channel is set before delivery, so the stream is filed under it; service() looks
        // streams up by the same channel.
        m_dwTunerChannel = channel;
        deliver(PSI_RECORD_PAT, &record);
    }

    // Streams as (type, PID); a teletext or subtitle stream is type 6 with its record.
    int pmt(uint16_t program, std::vector<std::pair<uint8_t, uint16_t>> streams, uint16_t teletext = 0, uint16_t subtitle = 0)
    {
        // These records are static and shared by every call and every object, so the holders
        // outlive the call. Their contents are all zero.
        static PsiTeletextRecord ttx {};
        static PsiTeletextHolder ttxHolder { 1, &ttx };
        static PsiSubtitleRecord sub {};
        static PsiSubtitleHolder subHolder { 1, &sub };
        // A PID of 0 means no teletext or subtitle stream. A nonzero one is appended as a type 6
        // stream.
        if (teletext)
            streams.push_back({ 6, teletext });
        if (subtitle)
            streams.push_back({ 6, subtitle });
        std::vector<PsiPmtStream> entries(streams.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            entries[i] = { i + 1 < streams.size() ? &entries[i + 1] : nullptr, streams[i].first, streams[i].second,
                nullptr, nullptr, nullptr, nullptr };
            // A holder is attached by matching both type 6 and the PID. Equal teletext and
            // subtitle PIDs would give that stream both holders.
            if (streams[i].first == 6 && streams[i].second == teletext)
                entries[i].teletext = &ttxHolder;
            if (streams[i].first == 6 && streams[i].second == subtitle)
                entries[i].subtitles = &subHolder;
        }
        // An empty stream list passes a null pointer, not a pointer into an empty vector.
        PsiPmt record { program, entries.empty() ? nullptr : entries.data(), 0, 0 };
        return deliver(PSI_RECORD_PMT, &record);
    }

    void sdt(uint16_t tsid, uint16_t id, uint8_t type, const char* name)
    {
        // The name bytes go in raw. Their length is strlen cut to eight bits, so a name must stay
        // under 256 bytes.
        PsiServiceDescriptor descriptor { nullptr, type, 0, nullptr, uint8_t(strlen(name)), reinterpret_cast<const uint8_t*>(name) };
        PsiSdtService entry { nullptr, id, 0, 0, 0x80, &descriptor };
        PsiSdt record { tsid, &entry, 0, 0 };
        deliver(PSI_RECORD_SDT, &record);
    }

    cService* service(DWORD channel, uint16_t tsid, uint16_t id)
    {
        // The lookup uses the current country and checks nothing, so the stream and the service
        // must already exist.
        return m_pCurCountry->TransportStream(int(channel), tsid)->Service(id);
    }
};

// All fields not given are zero, including the seconds, the milliseconds and the day of the week.
SYSTEMTIME at(WORD year, WORD month, WORD day, WORD hour, WORD minute = 0)
{
    SYSTEMTIME time {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

// The tuner's recorded calls are kept in their order, filtered to one operation.
std::vector<TccDvbtTuneFilter::Call> calls_of(const TccDvbtTuneFilter& tuner, TccDvbtTuneFilter::Operation operation)
{
    std::vector<TccDvbtTuneFilter::Call> found;
    for (auto& call : tuner.calls())
        if (call.operation == operation)
            found.push_back(call);
    return found;
}

} // namespace

TEST_F(TsPlayerTest, InformationRecordsBuildTheTree)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        // FiltersReleased is declared after info, so at scope end it is destroyed before info is.
        TestInformation info(player);
        FiltersReleased released { player };

        // A PMT before any PAT is refused and adds nothing; the parser's callback answers 1 all the
        // same.
        EXPECT_EQ(info.pmt(1, { { 3, 100 } }), 0);
        PsiPmt early { 1, nullptr, 0, 0 };
        // The static entry point takes the object as its context. It answers 1 even though the
        // record is refused, so the parser sees no difference.
        EXPECT_EQ(cInformation::ZEZInformationReceive(PSI_RECORD_PMT, &early, &info), 1);
        EXPECT_TRUE(info.m_pCurCountry->m_TransportStreams.empty());

        // This PAT is for channel 24, TSID 1, with programs 5 and 9 and their PMT PIDs 0x100 and
        // 0x101.
        info.pat(24, 1, { { 5, 0x100 }, { 9, 0x101 } });
        ASSERT_NE(info.m_pCurTransportStream, nullptr);
        EXPECT_EQ(info.m_pCurTransportStream->m_wTsid, 1);
        // The PMT for program 5 is accepted because the PAT named it. Its service takes the PAT's
        // PMT PID and the two streams.
        EXPECT_EQ(info.pmt(5, { { 2, 200 }, { 3, 201 } }), 1);
        cService* five = info.service(24, 1, 5);
        EXPECT_EQ(five->m_wPmtPid, 0x100);
        EXPECT_EQ(five->m_Streams.size(), 2u);
        // The literal is split so the hex escape stops after two digits. As one literal
        // "\x15Five", the F would be read into the escape.
        info.sdt(1, 5, 1, "\x15"
                          "Five");
        EXPECT_EQ(std::u16string(five->m_szName), u"Five");
        EXPECT_TRUE(five->m_bDescribed);

        // An event id already held is replaced; the events stay sorted by start.
        auto eit = [&](uint16_t id, SYSTEMTIME start, const char* name) {
            PsiShortEvent brief { nullptr, {}, uint8_t(strlen(name)), reinterpret_cast<const uint8_t*>(name), 0, nullptr };
            PsiEitEvent event { nullptr, id, start, {}, 0, 4, &brief, nullptr, nullptr };
            PsiEit record { 5, 1, 0, 0x4E, 0, &event, 0, 0, 0 };
            info.deliver(PSI_RECORD_EIT, &record);
        };
        // Event 1 at 10:00, event 2 at 12:00, then event 1 again at 14:00, which replaces the
        // first. That leaves two events: id 2 first, then "Fourteen".
        eit(1, at(2026, 5, 1, 10), "Ten");
        eit(2, at(2026, 5, 1, 12), "Twelve");
        eit(1, at(2026, 5, 1, 14), "Fourteen");
        ASSERT_EQ(five->m_Events.size(), 2u);
        EXPECT_EQ(five->m_Events.front().m_pEvent->m_wEventId, 2);
        EXPECT_EQ(std::u16string(five->m_Events.back().m_pEvent->m_pszName), u"Fourteen");
        // An earlier event goes before; one starting with another goes after it, as it came.
        eit(3, at(2026, 5, 1, 11), "Eleven");
        eit(4, at(2026, 5, 1, 12), "Noon");
        std::vector<int> order;
        for (auto const& event : five->m_Events)
            order.push_back(event.m_pEvent->m_wEventId);
        EXPECT_EQ(order, (std::vector<int> { 3, 2, 4, 1 }));

        // The texts, the extended one made of its parts in order, each part in its own table.
        auto bytes = [](const char* text) { return reinterpret_cast<const uint8_t*>(text); };
        // The two parts are linked first to second and numbered 0 and 1. The extended text is
        // their texts joined in that order.
        PsiExtendedEvent second_part { nullptr, 1, 1, {}, 3, bytes("\x11\x4E\x2D") };
        PsiExtendedEvent first_part { &second_part, 0, 1, {}, 10, bytes("Part one, ") };
        PsiShortEvent brief { nullptr, {}, 4, bytes("Name"), 5, bytes("Short") };
        PsiParentalRating rating { nullptr, {}, 9 };
        PsiEitEvent described { nullptr, 5, at(2026, 5, 1, 16), {}, 0, 4, &brief, &first_part, &rating };
        PsiEit texts { 5, 1, 0, 0x4E, 0, &described, 0, 0, 0 };
        info.deliver(PSI_RECORD_EIT, &texts);
        // The event at 16:00 starts last, so it sorts to the back.
        auto* late = five->m_Events.back().m_pEvent;
        EXPECT_EQ(std::u16string(late->m_pszName), u"Name");
        EXPECT_EQ(std::u16string(late->m_pszShortText), u"Short");
        EXPECT_EQ(std::u16string(late->m_pszExtendedText), u"Part one, \u4E2D");
        EXPECT_EQ(late->m_byRating, 9);

        // TDT sets the broadcast time and calls the application back; TOT sets the offset only.
        int called = 0;
        // The callback counts its calls through the context pointer.
        player.SetAppCallback([](DWORD, void*, void* context) { ++*static_cast<int*>(context); return 1; }, &called);
        PsiTdt tdt { at(2026, 1, 31, 23, 30) };
        info.deliver(PSI_RECORD_TDT, &tdt);
        EXPECT_EQ(called, 1);
        EXPECT_EQ(info.m_stBroadcastTime.wDay, 31);
        PsiLocalTimeOffset offset { nullptr, {}, 0, 60, {}, 60 };
        PsiLocalTimeOffsetHolder holder { 1, &offset };
        PsiTot tot { at(2026, 1, 31, 23, 45), &holder };
        info.deliver(PSI_RECORD_TOT, &tot);
        EXPECT_EQ(called, 1);
        EXPECT_EQ(info.m_nLocalOffset, 60);
        // Traced: 23:45 on 31 January plus 60 minutes gives 00:45 on 1 February, rolling both the
        // day and the month.
        SYSTEMTIME local {};
        info.LocalTime(local);
        EXPECT_EQ(local.wMonth, 2);
        EXPECT_EQ(local.wDay, 1);
        EXPECT_EQ(local.wHour, 0);
        EXPECT_EQ(local.wMinute, 45);
        EXPECT_EQ(local.wDayOfWeek, 0) << "1 February 2026 is a Sunday";

        // Clear drops the current country's streams only.
        info.Country(61);
        info.pat(30, 7, { { 70, 0x200 } });
        info.Country(86);
        info.Clear();
        EXPECT_TRUE(info.m_pCurCountry->m_TransportStreams.empty());
        EXPECT_EQ(info.m_Countries[2]->m_TransportStreams.size(), 1u);

        // A code of several rows selects the first; the tuner gets the code.
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        // Country(9999) returns 1 and makes Belgium current, and the last SetProperty call on the
        // tuner carries the country property and that same code.
        EXPECT_EQ(info.Country(9999), 1);
        EXPECT_EQ(std::u16string(info.m_pCurCountry->m_pszName), u"Belgium");
        auto sets = calls_of(*tuner, TccDvbtTuneFilter::Operation::SetProperty);
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.back().first, DWORD(TccDvbtTuneFilter::PropertyCountry));
        EXPECT_EQ(sets.back().second, 9999u);
        info.Country(12345);
        // After Country(12345) the check only shows the current name unchanged.
        EXPECT_EQ(std::u16string(info.m_pCurCountry->m_pszName), u"Belgium");
    });
}

TEST_F(TsPlayerTest, InformationAvailableServicesSortAndStep)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        TestInformation info(player);
        FiltersReleased released { player };

        struct Case {
            const char* what;
            uint16_t id;
            uint8_t described_type; // 0 undescribed
            uint8_t audio_type;
            int accepted;
        } cases[] = {
            { "undescribed with MPEG audio", 11, 0, 3, 1 },
            { "TV with MPEG-2 audio", 12, 1, 4, 1 },
            { "only audio of type 15", 13, 1, 15, 0 },
            { "data service", 14, 12, 3, 0 },
            { "network entry", 0, 0, 3, 0 },
        };
        // An empty PAT first makes TSID 3 the current stream, with no programs.
        info.pat(24, 3, {});
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case delivers a PAT holding only its own service, then a PMT with one stream of
            // the given type at PID 400. An SDT follows only when the service is described.
            info.pat(24, 3, { { c.id, 0x300 } });
            info.pmt(c.id, { { c.audio_type, 400 } });
            if (c.described_type)
                info.sdt(3, c.id, c.described_type, "x");
            EXPECT_EQ(info.IsAvailableService(info.service(24, 3, c.id)), c.accepted);
        }
        // Only the two accepted cases were added to the available list.
        EXPECT_EQ(info.m_AvailableServices.size(), 2u);

        // Ids 9 (TSID 1), 5 (TSID 1), 7 (TSID 2): one stream change between neighbours each time.
        info.Clear();
        // Each service sits in its own stream, on channel 24 plus its TSID.
        for (auto [tsid, id, type] : { std::tuple<uint16_t, uint16_t, uint8_t> { 1, 9, 1 }, { 1, 5, 2 }, { 2, 7, 1 } }) {
            info.pat(24 + tsid, tsid, { { id, 0x100 } });
            info.pmt(id, { { 3, 200 } });
            info.sdt(tsid, id, type, "s");
            info.IsAvailableService(info.service(24 + tsid, tsid, id));
        }
        info.SortAvailableServices();
        std::vector<std::tuple<int, int, int>> numbered;
        for (cService* s : info.m_AvailableServices)
            numbered.emplace_back(s->m_wServiceId, s->m_dwChannelNumber, s->m_wIndex);
        // Sorting orders by service id: 5, 7, 9. Channel numbers run 1 to 3, and each index is 1.
        EXPECT_EQ(numbered, (std::vector<std::tuple<int, int, int>> { { 5, 1, 1 }, { 7, 2, 1 }, { 9, 3, 1 } }));
        EXPECT_EQ(info.GetCurService(), info.m_AvailableServices.front());

        cService* radio = info.m_AvailableServices.front();
        cService* seven = *std::next(info.m_AvailableServices.begin());
        cService* nine = info.m_AvailableServices.back();
        // Service 5 is the only type 2 service, so the next of that type is itself. No service has
        // type 25, so that search gives null.
        EXPECT_EQ(info.NextAvailableServiceByTpye(radio, 2), radio) << "the only radio service";
        EXPECT_EQ(info.NextAvailableServiceByTpye(nine, 1), seven) << "wraps to the first";
        EXPECT_EQ(info.PrevAvailableServiceByTpye(seven, 1), nine) << "wraps to the last";
        EXPECT_EQ(info.NextAvailableServiceByTpye(radio, 25), nullptr);
        // The untyped steps wrap at both ends too.
        EXPECT_EQ(info.NextAvailableService(nine), radio);
        EXPECT_EQ(info.PrevAvailableService(radio), nine);
        EXPECT_EQ(info.NextAvailableService(nullptr), nullptr);
        // 0 is refused with -1. 2 is accepted with 0 and then reads back from GetCurServiceId.
        EXPECT_EQ(info.PlayServiceId(0), -1);
        EXPECT_EQ(info.PlayServiceId(2), 0);
        EXPECT_EQ(info.GetCurServiceId(), 2);
    });
}

TEST_F(TsPlayerTest, InformationMapsThePidsOfTheServiceAndTheScan)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        TestInformation info(player);
        FiltersReleased released { player };
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        // The tuner's most recent SetPidFilter call.
        auto last_filter = [&] { return calls_of(*tuner, TccDvbtTuneFilter::Operation::SetPidFilter).back(); };

        // Scanning: the section PIDs and every PMT PID of the stream.
        info.pat(24, 1, { { 5, 0x100 }, { 6, 0x110 } });
        // While scanning, the section PIDs 0, 16, 17, 18 and 20 come first, then each PMT PID in
        // program order. The tuner and the demultiplexer's psi pin get the same list.
        EXPECT_EQ(last_filter().pids, (std::vector<USHORT> { 0, 16, 17, 18, 20, 0x100, 0x110 }));
        EXPECT_EQ(maps_of(player.m_pDemux, u"psi"), (std::vector<ULONG> { 0, 16, 17, 18, 20, 0x100, 0x110 }));

        // Video is type 2 at PID 200, audio type 3 at 201, teletext at 202 and subtitles at 203.
        info.pmt(5, { { 2, 200 }, { 3, 201 } }, 202, 203);
        info.m_pCurService = info.service(24, 1, 5);
        // The cases show bit 0x1 adds the audio PID, 0x2 the video, 0x4 the teletext and 0x8 the
        // subtitles. With all bits set, audio comes before video.
        struct Case {
            DWORD mask;
            std::vector<USHORT> pids;
        } cases[] = {
            { 0xF, { 0, 16, 17, 18, 20, 0x100, 201, 200, 202, 203 } },
            { 0x1, { 0, 16, 17, 18, 20, 0x100, 201 } },
            { 0x2, { 0, 16, 17, 18, 20, 0x100, 200 } },
            { 0x4, { 0, 16, 17, 18, 20, 0x100, 202 } },
            { 0x8, { 0, 16, 17, 18, 20, 0x100, 203 } },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.mask);
            info.m_dwStreamMask = c.mask;
            info.MapPids();
            auto filter = last_filter();
            EXPECT_EQ(filter.first, 1u);
            EXPECT_EQ(filter.pids, c.pids);
            // The pins do not look at the mask.
            EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> { 200 });
            EXPECT_EQ(maps_of(player.m_pDemux, u"Audio"), std::vector<ULONG> { 201 });
            EXPECT_EQ(maps_of(player.m_pDemux, u"Ttx Out"), std::vector<ULONG> { 202 });
            EXPECT_EQ(maps_of(player.m_pDemux, u"Sub Out"), std::vector<ULONG> { 203 });
            // The psi pin keeps the section PIDs and only the current service's PMT PID; 0x110 of
            // the other program is gone.
            EXPECT_EQ(maps_of(player.m_pDemux, u"psi"), (std::vector<ULONG> { 0, 16, 17, 18, 20, 0x100 }));
        }

        // An unchanged service talks to the filters once.
        auto& demux = player.layer<RaruTsDemuxer>(player.m_pDemux)->control();
        // These counts follow the loop's last MapPids, which had the same mask and service.
        size_t tuner_before = tuner->calls().size();
        size_t demux_before = demux.calls().size();
        info.MapPids();
        EXPECT_EQ(tuner->calls().size(), tuner_before);
        EXPECT_EQ(demux.calls().size(), demux_before);

        // Without a video stream EnableVideo only clears the pin; off clears it too.
        info.pmt(5, { { 3, 201 } });
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> {});
        EXPECT_EQ(info.EnableVideo(1), 1);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> {});
        // With video back in the PMT, EnableVideo(0) keeps the pin empty and EnableVideo(1) maps
        // PID 200.
        info.pmt(5, { { 2, 200 }, { 3, 201 } });
        info.EnableVideo(0);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> {});
        info.EnableVideo(1);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> { 200 });
        info.EnableEPG(1);
        // The EPG pin carries PID 18 only while enabled.
        EXPECT_EQ(maps_of(player.m_pDemux, u"EPG"), std::vector<ULONG> { 18 });
        info.EnableEPG(0);
        EXPECT_EQ(maps_of(player.m_pDemux, u"EPG"), std::vector<ULONG> {});

        // Pause passes nothing and takes the video off its pin; the list and the video again when it ends.
        EXPECT_EQ(info.Pause(1), 1);
        // The second value of the call is the PID count: 0 while paused, m_nMappedPids after.
        EXPECT_EQ(last_filter().second, 0u);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> {});
        EXPECT_EQ(info.Pause(0), 1);
        EXPECT_EQ(last_filter().second, DWORD(info.m_nMappedPids));
        EXPECT_EQ(maps_of(player.m_pDemux, u"Video"), std::vector<ULONG> { 200 });
    });
}

TEST(RecordingName, KeepsTheNameInsideItsFolder)
{
    struct Case {
        std::u16string name, expected;
    } cases[] = {
        { u"News 24", u"News 24" },
        { u"..\\a/b:c*d?e\"f<g>h|i", u".._a_b_c_d_e_f_g_h_i" },
        { u"", u"TV" },
        { std::u16string(u"tab\there"), u"tab_here" },
        { std::u16string(100, u'x'), std::u16string(64, u'x') },
    };
    for (auto& c : cases) {
        WCHAR out[128];
        // The buffer's 128 characters are passed as its size.
        RecordingName(c.name.c_str(), out, 128);
        EXPECT_EQ(std::u16string(out), c.expected);
    }
}

TEST_F(TsPlayerTest, InformationScansTheDefaultMultiplexesAndSelectsServices)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        TestInformation info(player);
        FiltersReleased released { player };
        // The callback is set before any tuning, so the parser's records reach info.
        info.SetCallback();
        ASSERT_EQ(info.Country(886), 1);
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);

        // As the scan screen does: tune, poll once a second at most eleven times, take what it found.
        for (DWORD channel : default_multiplex_channels) {
            SCOPED_TRACE(channel);
            info.ChannelSelect(int(channel));
            int polls = 0;
            // Eleven polls a second apart bound the wait for each multiplex. The ASSERT stops the
            // test if one never finishes.
            while (polls < 11 && !info.IsScanned()) {
                Sleep(1000);
                ++polls;
            }
            ASSERT_EQ(info.IsScanned(), 1);
            std::vector<cService*> found;
            {
                // Only the pointers are copied under the Lock. IsAvailableService runs after it is
                // released, since an engine operation under a held Lock is caught, as the death
                // test shows.
                cInformation::Lock lock(info);
                for (auto const& service : info.m_pCurTransportStream->m_Services)
                    found.push_back(service.get());
            }
            for (cService* service : found)
                info.IsAvailableService(service);
        }
        info.SortAvailableServices();

        std::vector<std::pair<int, std::u16string>> listed;
        {
            cInformation::Lock lock(info);
            for (cService* service : info.m_AvailableServices)
                listed.emplace_back(service->m_wServiceId, service->m_szName);
        }
        const std::vector<std::pair<int, std::u16string>> expected {
            { 2401, u"海洋台" },
            { 2402, u"Mountain News" },
            { 2403, u"城市體育台" },
            { 2404, u"" },
            { 2601, u"兒童花園" },
            { 2602, u"Family Drama" },
            { 2603, u"港都廣播電台" },
            { 2801, u"Music Wave" },
            { 2802, u"東方旅遊台" },
            { 2803, u"Radio Café" },
            { 3001, u"財經日報台" },
            { 3002, u"台北古典音樂台" },
            { 3401, u"Film Classic" },
        };
        EXPECT_EQ(listed, expected);
        ASSERT_EQ(info.m_AvailableServices.size(), 13u);

        auto nth = [&](int index) { return *std::next(info.m_AvailableServices.begin(), index); };
        auto tunings = [&] { return calls_of(*tuner, TccDvbtTuneFilter::Operation::SetChannel).size(); };

        // A service of another transport stream retunes; one of the same stream does not.
        size_t before = tunings();
        // The first selection retunes to channel 24. The pause lets the PAT arrive, so the current
        // stream matches the service's.
        EXPECT_EQ(info.ChannelSelect(nth(0)), 1);
        EXPECT_EQ(tunings(), before + 1);
        EXPECT_EQ(calls_of(*tuner, TccDvbtTuneFilter::Operation::SetChannel).back().first, 24u);
        Sleep(1000); // the PAT names the stream
        ASSERT_EQ(info.m_pCurTransportStream, nth(0)->m_pTransportStream);
        // nth(1) is in the same stream as nth(0), so the tuning count stays the same.
        EXPECT_EQ(info.ChannelSelect(nth(1)), 1);
        EXPECT_EQ(tunings(), before + 1);
        EXPECT_EQ(info.GetCurServiceId(), 2);
        EXPECT_EQ(info.ChannelSelectNext(), 1);
        EXPECT_EQ(tunings(), before + 1);
        // nth(4), service 2601, is in another stream and retunes to channel 26.
        EXPECT_EQ(info.ChannelSelect(nth(4)), 1);
        EXPECT_EQ(tunings(), before + 2);
        EXPECT_EQ(calls_of(*tuner, TccDvbtTuneFilter::Operation::SetChannel).back().first, 26u);

        // The parser keeps delivering while services change back and forth; the tree holds.
        for (int step = 0; step < 13; ++step) {
            SCOPED_TRACE(step);
            // Selections run from the last service to the first, with pauses growing from 0 to 480
            // ms, while the parser keeps delivering. The tree is checked after each one.
            EXPECT_EQ(info.ChannelSelect(nth(12 - step)), 1);
            Sleep(step * 40);
            expect_consistent(info);
        }

        // Stepping by type wraps around the list.
        EXPECT_EQ(info.NextAvailableServiceByTpye(nth(11), 2), nth(6));
        EXPECT_EQ(info.PrevAvailableServiceByTpye(nth(6), 2), nth(11));
        EXPECT_EQ(info.NextAvailableServiceByTpye(nth(12), 1), nth(0));
        info.Clear();
    });
}

TEST_F(TsPlayerTest, InformationOperationUnderAHeldLockIsCaught)
{
    // The threadsafe style re-runs the test binary for the death statement, which suits a run that
    // starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_DEBUG_DEATH expects the death only in debug builds. In other builds the statement
    // simply runs.
    EXPECT_DEBUG_DEATH(run([&](HWND) {
        TestPlayer player;
        TestInformation info(player);
        cInformation::Lock lock(info);
        info.GetCurService();
    }),
        "an engine operation under a held Lock");
}

TEST_F(TsPlayerTest, InformationNoticesAudioAndRecording)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        // Every WM_TSPLAYER_NOTIFY is drained and those with the given code are counted, so each
        // call leaves the queue empty for the next.
        auto notices = [&](DWORD code) {
            int count = 0;
            MSG msg {};
            while (PeekMessage(&msg, window, WM_TSPLAYER_NOTIFY, WM_TSPLAYER_NOTIFY, PM_REMOVE))
                count += msg.wParam == code;
            return count;
        };
        auto eit = [](TestInformation& info) {
            // The EIT record has no events.
            PsiEit record { 5, 1, 0, 0x4E, 0, nullptr, 0, 0, 0 };
            info.deliver(PSI_RECORD_EIT, &record);
        };

        // The first programme-guide record of the process is announced once, across objects.
        {
            TestInformation first(player);
            TestInformation second(player);
            eit(first);
            eit(second);
            eit(first);
            EXPECT_EQ(notices(TSN_EPG_RECEIVED), 1);
        }

        TestInformation info(player);
        FiltersReleased released { player };
        info.pat(24, 1, { { 5, 0x100 } });
        info.m_pCurService = info.service(24, 1, 5);
        // The PMT has not come yet, so MapPids finds no streams and posts nothing.
        info.MapPids();
        EXPECT_EQ(notices(TSN_PIDS_MAPPED), 0) << "a service without streams";
        info.pmt(5, { { 2, 200 }, { 3, 201 }, { 4, 202 } });
        // The first PMT with streams maps them and posts one notice.
        EXPECT_EQ(notices(TSN_PIDS_MAPPED), 1);
        info.pmt(5, { { 2, 200 }, { 3, 201 }, { 4, 202 } });
        EXPECT_EQ(notices(TSN_PIDS_MAPPED), 0) << "the same PIDs are not mapped again";

        // The second audio stream, then back round to the first.
        EXPECT_EQ(info.SelectAudio(1), 1);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Audio"), std::vector<ULONG> { 202 });
        EXPECT_EQ(notices(TSN_PIDS_MAPPED), 1);
        EXPECT_EQ(info.SelectAudio(-1), 0);
        EXPECT_EQ(maps_of(player.m_pDemux, u"Audio"), std::vector<ULONG> { 201 });

        // Recording opens the PID filter and names the file after the service and the local time.
        info.sdt(1, 5, 1, "News/24: \"late\"");
        // Traced: 20:05 on 31 December plus 480 minutes is 04:05 on 1 January 2027. It goes into
        // the file name as 20270101040500, and the unsafe characters of the service name become
        // underscores.
        info.SetLocalTimeOffset(480);
        PsiTdt tdt { at(2026, 12, 31, 20, 5) };
        info.deliver(PSI_RECORD_TDT, &tdt);
        info.Record(1);
        auto filter = calls_of(*tuner, TccDvbtTuneFilter::Operation::SetPidFilter).back();
        // While recording, the first value of the filter call is 0. Once recording stops it is 1
        // again, with the mapped count.
        EXPECT_EQ(filter.first, 0u);
        auto record = calls_of(*tuner, TccDvbtTuneFilter::Operation::Record).back();
        EXPECT_EQ(record.text, u"\\nand\\News_24_ _late__20270101040500.ts");
        info.Record(0);
        filter = calls_of(*tuner, TccDvbtTuneFilter::Operation::SetPidFilter).back();
        EXPECT_EQ(filter.first, 1u);
        EXPECT_EQ(filter.second, DWORD(info.m_nMappedPids));
        EXPECT_EQ(calls_of(*tuner, TccDvbtTuneFilter::Operation::Record).back().text, u"") << "the recording stops";

        // Without a current service these do nothing.
        info.m_pCurService = nullptr;
        EXPECT_EQ(info.GetCurServiceId(), 0);
        EXPECT_EQ(info.EnableVideo(1), 0);
        EXPECT_EQ(info.Pause(0), 0);
        EXPECT_EQ(info.Record(1), 0);
        EXPECT_EQ(info.SelectAudio(1), 0);
    });
}
