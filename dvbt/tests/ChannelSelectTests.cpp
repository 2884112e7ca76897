// Selecting services and tuning for a scan against the vendor's filters: a service change across
// transport streams with a parser record or a Clear arriving from another thread at each of its
// steps, the tuning by name, and the test country that tunes a transport stream by its name.

#include "dvbt/tests/TsPlayerTest.h"

#include "dvbt/cInformation.h"
#include "platform/chipfilters/RaruTsDemuxer.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/chipfilters/ZezMpeg2VideoDecoder.h"
#include "platform/chipfilters/ZezPsiParser.h"
#include "platform/include/chipfilters/PsiRecords.h"
#include "platform/include/kernel/KernelApi.h"

#include <algorithm>
#include <set>

using namespace kivo;
using namespace dvbt_test;

namespace {

constexpr DWORD first_channel = 24, second_channel = 26;
constexpr uint16_t first_tsid = 1, second_tsid = 2;
constexpr uint16_t selected_id = 5, neighbour_id = 6, other_id = 7;

int deliver(cInformation& info, DWORD code, void* record) { return cInformation::ZEZInformationReceive(code, record, &info); }

// The object with the record's own answer in reach (the parser's callback answers 1 whatever
// became of the record).
class AnsweringInformation : public cInformation {
public:
    using cInformation::cInformation;
    int receive(DWORD code, void* record) { return InformationReceive(code, record); }
};

const uint8_t* text(const char* bytes) { return reinterpret_cast<const uint8_t*>(bytes); }

// The records a service change meets, all about the selected service of the first transport
// stream and each with a mark of its own to find it by afterwards.
struct Records {
    PsiPatProgram programs[2] { { &programs[1], selected_id, 0x100 }, { nullptr, neighbour_id, 0x105 } };
    PsiPat pat { first_tsid, programs, 1 };
    PsiPmtStream streams[2] { { &streams[1], 2, 200, nullptr, nullptr, nullptr, nullptr },
        { nullptr, 3, 202, nullptr, nullptr, nullptr, nullptr } };
    PsiPmt pmt { selected_id, streams, 200, 1 };
    PsiServiceDescriptor descriptor { nullptr, 1, 0, nullptr, 8, text("\x15Renamed") };
    PsiSdtService described { nullptr, selected_id, 0, 1, 0x80, &descriptor };
    PsiSdt sdt { first_tsid, &described, 1, 1 };
    PsiShortEvent brief { nullptr, {}, 4, text("Late"), 0, nullptr };
    PsiEitEvent event { nullptr, 77, { 2026, 12, 5, 11, 21, 0, 0, 0 }, { 0, 0, 0, 0, 1, 0, 0, 0 }, 0, 4, &brief, nullptr, nullptr };
    PsiEit eit { selected_id, first_tsid, 1, 0x4E, 1, &event, 0, 0, 0 };
};

// The services of that id, in whichever transport stream they were filed.
std::vector<cService*> services_of(cInformation& info, uint16_t id)
{
    std::vector<cService*> found;
    for (auto const& stream : info.m_pCurCountry->m_TransportStreams)
        for (auto const& service : stream->m_Services)
            if (service->m_wServiceId == id)
                found.push_back(service.get());
    return found;
}

// Whether a record took effect somewhere in the tree: it is filed by the channel tuned and the
// transport stream current when it came, which the change moves.
bool record_landed(cInformation& info, DWORD code)
{
    cInformation::Lock lock(info);
    auto any = [&](uint16_t id, auto&& test) {
        auto found = services_of(info, id);
        return std::any_of(found.begin(), found.end(), test);
    };
    switch (code) {
    case PSI_RECORD_PAT:
        return any(neighbour_id, [](cService* s) { return s->m_wPmtPid == 0x105; });
    case PSI_RECORD_PMT:
        return any(selected_id, [](cService* s) { return s->AudioPID() == 202; });
    case PSI_RECORD_SDT:
        return any(selected_id, [](cService* s) { return std::u16string(s->m_szName) == u"Renamed"; });
    case PSI_RECORD_EIT:
        return any(selected_id, [](cService* s) {
            return std::any_of(s->m_Events.begin(), s->m_Events.end(), [](const cEvent& e) { return e.m_pEvent->m_wEventId == 77; });
        });
    }
    return false;
}

// Two transport streams on two channels, as a scan leaves them: the first with the service to
// select and a neighbour, the second (tuned last) with one service.
void scan_two_streams(cInformation& info)
{
    auto stream = [&](DWORD channel, uint16_t tsid, std::vector<uint16_t> ids) {
        info.m_dwTunerChannel = channel;
        std::vector<PsiPatProgram> programs(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            programs[i] = { i + 1 < ids.size() ? &programs[i + 1] : nullptr, ids[i], uint16_t(0x100 + i) };
        PsiPat pat { tsid, programs.data(), 0 };
        deliver(info, PSI_RECORD_PAT, &pat);
        for (uint16_t id : ids) {
            PsiPmtStream audio { nullptr, 3, uint16_t(id * 10 + 1), nullptr, nullptr, nullptr, nullptr };
            PsiPmtStream video { &audio, 2, uint16_t(id * 10), nullptr, nullptr, nullptr, nullptr };
            PsiPmt pmt { id, &video, 0, 0 };
            deliver(info, PSI_RECORD_PMT, &pmt);
        }
    };
    stream(first_channel, first_tsid, { selected_id, neighbour_id });
    stream(second_channel, second_tsid, { other_id });
}

// The service to select: the one of the first transport stream.
cService* selected_service(cInformation& info)
{
    cInformation::Lock lock(info);
    return info.m_pCurCountry->TransportStream(int(first_channel), first_tsid)->Service(selected_id);
}

// What another thread does at a step: deliver a record as the parser's callback does (with the
// record's answer), or Clear.
struct Intrusion {
    AnsweringInformation* info = nullptr;
    DWORD code = 0; // 0: Clear
    void* record = nullptr;
    int answer = -1;
};

DWORD WINAPI intrude(LPVOID parameter)
{
    auto& intrusion = *static_cast<Intrusion*>(parameter);
    if (intrusion.code)
        intrusion.answer = intrusion.info->receive(intrusion.code, intrusion.record);
    else
        intrusion.info->Clear();
    return 0;
}

// The steps of a service change across transport streams, each known by the filter call the
// engine makes there, and whether the engine holds its lock while it makes it.
enum class Step {
    Stop,
    Map,
    ClearTables,
    Tune,
    Rearm,
};

struct StepCase {
    Step step;
    const char* what;
    bool unlocked;
};

constexpr StepCase steps[] = {
    { Step::Stop, "the stop", true },
    { Step::Map, "the mapping", false },
    { Step::ClearTables, "the parser's clear", false },
    { Step::Tune, "the tuning", true },
    { Step::Rearm, "the re-arming before the run", false },
};

// Runs the intrusion on its own thread when the engine's thread reaches the step (once), and
// waits for it there: an intrusion that meets the engine's lock waits for the engine to let go.
class StepWatch {
public:
    StepWatch(TestPlayer& player, Step step, Intrusion& intrusion)
        : m_player(player)
        , m_intrusion(intrusion)
        , m_engine(GetCurrentThreadId())
    {
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        switch (step) {
        case Step::Stop:
            tuner->watch([this](const TccDvbtTuneFilter::Call& call) {
                if (call.operation == TccDvbtTuneFilter::Operation::SetPidFilter && call.first == 1 && call.second == 0)
                    reached();
            });
            break;
        case Step::Map:
            player.layer<RaruTsDemuxer>(player.m_pDemux)->control().watch([this](const auto& call) {
                if (call.operation == RaruTsDemuxer::Operation::MapPID && call.target == u"Audio")
                    reached();
            });
            break;
        case Step::ClearTables:
            player.layer<ZezPsiParser>(player.m_pPsiParser)->watch([this](const auto&) { reached(); });
            break;
        case Step::Tune:
            tuner->watch([this](const TccDvbtTuneFilter::Call& call) {
                if (call.operation == TccDvbtTuneFilter::Operation::SetChannel)
                    reached();
            });
            break;
        case Step::Rearm:
            player.layer<ZezMpeg2VideoDecoder>(player.m_pVideoDecoder)->control().watch([this](const auto& call) {
                if (call.operation == ZezMpeg2VideoDecoder::Operation::ArmResolutionEvent)
                    reached();
            });
            break;
        }
    }

    // Waits for the intrusion to end and stops watching.
    ~StepWatch()
    {
        m_player.layer<TccDvbtTuneFilter>(m_player.m_pTuner)->watch({});
        m_player.layer<RaruTsDemuxer>(m_player.m_pDemux)->control().watch({});
        m_player.layer<ZezPsiParser>(m_player.m_pPsiParser)->watch({});
        m_player.layer<ZezMpeg2VideoDecoder>(m_player.m_pVideoDecoder)->control().watch({});
        if (m_thread) {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
        }
    }

    bool fired() const { return m_thread != nullptr; }

private:
    void reached()
    {
        if (GetCurrentThreadId() != m_engine || m_thread)
            return;
        m_thread = CreateThread(nullptr, 0, intrude, &m_intrusion, 0, nullptr);
        WaitForSingleObject(m_thread, 100);
    }

    TestPlayer& m_player;
    Intrusion& m_intrusion;
    DWORD m_engine;
    HANDLE m_thread = nullptr;
};

class ChannelSelectTest : public TsPlayerTest { };

TEST_F(ChannelSelectTest, ARecordAtEachStepOfAServiceChangeLeavesTheTreeWhole)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        AnsweringInformation info(player);
        FiltersReleased released { player };
        Records records;
        const std::pair<DWORD, void*> deliveries[] = {
            { PSI_RECORD_PAT, &records.pat },
            { PSI_RECORD_PMT, &records.pmt },
            { PSI_RECORD_SDT, &records.sdt },
            { PSI_RECORD_EIT, &records.eit },
        };
        for (auto const& step : steps)
            for (auto [code, record] : deliveries) {
                SCOPED_TRACE(testing::Message() << step.what << ", record " << code);
                info.Clear();
                scan_two_streams(info);
                cService* selected = selected_service(info);
                Intrusion intrusion { &info, code, record };
                int result = 0;
                {
                    StepWatch watch(player, step.step, intrusion);
                    result = info.ChannelSelect(selected);
                    EXPECT_TRUE(watch.fired());
                }
                EXPECT_EQ(result, 1);
                // The change forgets the transport stream until the new one's PAT, and a PMT meanwhile
                // is refused; every other record is filed on the channel tuned when it came.
                bool refused_pmt = code == PSI_RECORD_PMT && intrusion.answer == 0;
                EXPECT_TRUE(refused_pmt || record_landed(info, code)) << intrusion.answer;
                expect_consistent(info);
                EXPECT_EQ(info.GetCurService(), selected);
            }
        info.Clear();
    });
}

TEST_F(ChannelSelectTest, AClearWhileTheServiceChangeLetsGoEndsIt)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        AnsweringInformation info(player);
        FiltersReleased released { player };
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        for (auto const& step : steps) {
            SCOPED_TRACE(step.what);
            scan_two_streams(info);
            cService* selected = selected_service(info);
            ASSERT_EQ(info.IsAvailableService(selected), 1);
            size_t calls_before = tuner->calls().size();
            Intrusion clear { &info };
            int result = 0;
            {
                StepWatch watch(player, step.step, clear);
                result = info.ChannelSelect(selected);
                EXPECT_TRUE(watch.fired());
            }
            expect_consistent(info);
            EXPECT_EQ(info.GetCurService(), nullptr);
            {
                cInformation::Lock lock(info);
                EXPECT_TRUE(info.m_pCurCountry->m_TransportStreams.empty());
                EXPECT_TRUE(info.m_AvailableServices.empty());
            }
            if (step.unlocked) {
                // The Clear ran while the engine waited in the player: the change gives up there.
                EXPECT_EQ(result, 0);
                EXPECT_NE(player.GetGraphState(), 1) << "not run after giving up";
            }
            if (step.step == Step::Stop) {
                auto calls = tuner->calls();
                EXPECT_TRUE(std::none_of(calls.begin() + ptrdiff_t(calls_before), calls.end(),
                    [](auto& call) { return call.operation == TccDvbtTuneFilter::Operation::SetChannel; }))
                    << "nothing tuned for a service that is gone";
            }
        }
    });
}

TEST_F(ChannelSelectTest, TuningByNameScansTheStreamFound)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        cInformation info(player);
        FiltersReleased released { player };
        info.SetCallback();
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);
        auto* parser = player.layer<ZezPsiParser>(player.m_pPsiParser);

        EXPECT_EQ(info.ChannelSelect(u"channel-24.json"), 1);
        auto parser_calls = parser->calls();
        ASSERT_FALSE(parser_calls.empty());
        EXPECT_EQ(parser_calls.back().operation, ZezPsiParser::Operation::ClearTables);
        EXPECT_EQ(parser_calls.back().first, 255u) << "what is queued from the last stream goes too";
        auto tuner_calls = tuner->calls();
        auto by_name = std::find_if(tuner_calls.rbegin(), tuner_calls.rend(),
            [](auto& call) { return call.operation == TccDvbtTuneFilter::Operation::SelectChannelByName; });
        ASSERT_NE(by_name, tuner_calls.rend());
        EXPECT_EQ(by_name->text, u"channel-24.json");
        auto filter = std::find_if(by_name, tuner_calls.rend(),
            [](auto& call) { return call.operation == TccDvbtTuneFilter::Operation::SetPidFilter && call.second > 0; });
        ASSERT_NE(filter, tuner_calls.rend());
        EXPECT_EQ(filter->pids, (std::vector<USHORT> { 0, 16, 17, 18, 20 })) << "the scan's sections before the tuning";

        // The stream found is filed under channel 0, as the scan screen polls for it.
        int polls = 0;
        while (polls < 11 && !info.IsScanned()) {
            Sleep(1000);
            ++polls;
        }
        ASSERT_EQ(info.IsScanned(), 1);
        {
            cInformation::Lock lock(info);
            EXPECT_EQ(info.m_dwTunerChannel, 0u);
            EXPECT_EQ(info.m_pCurTransportStream->m_dwChannel, 0u);
            auto& services = info.m_pCurTransportStream->m_Services;
            EXPECT_EQ(std::count_if(services.begin(), services.end(), [](auto& s) { return s->m_wServiceId != 0; }), 4)
                << "the multiplex's four services besides the network entry";
        }

        EXPECT_EQ(info.ChannelSelect(u"missing.ts"), 0);
        EXPECT_EQ(info.IsScanned(), 0) << "the stream is forgotten until a PAT names one";
        info.Clear();
    });
}

TEST_F(ChannelSelectTest, TheTestCountryTunesAStreamByItsName)
{
    run([&](HWND window) {
        TestPlayer player;
        set_up_for_play(player, window);
        cInformation info(player);
        FiltersReleased released { player };
        auto* tuner = player.layer<TccDvbtTuneFilter>(player.m_pTuner);

        info.Country(-1);
        {
            cInformation::Lock lock(info);
            EXPECT_EQ(std::u16string(info.m_pCurCountry->m_pszName), u"File(Test Only)");
        }
        scan_two_streams(info);
        size_t calls_before = tuner->calls().size();
        // Nothing names a transport stream, so the tuning by its empty name finds nothing.
        EXPECT_EQ(info.ChannelSelect(selected_service(info)), 0);
        auto calls = tuner->calls();
        std::vector<TccDvbtTuneFilter::Call> tunings;
        std::copy_if(calls.begin() + ptrdiff_t(calls_before), calls.end(), std::back_inserter(tunings), [](auto& call) {
            return call.operation == TccDvbtTuneFilter::Operation::SelectChannelByName
                || call.operation == TccDvbtTuneFilter::Operation::SetChannel;
        });
        ASSERT_EQ(tunings.size(), 1u);
        EXPECT_EQ(tunings[0].operation, TccDvbtTuneFilter::Operation::SelectChannelByName);
        EXPECT_EQ(tunings[0].text, u"");
        EXPECT_EQ(tunings[0].result, E_FAIL);
        info.Clear();
    });
}

} // namespace
