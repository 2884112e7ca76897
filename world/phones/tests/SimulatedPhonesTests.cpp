/*
 * Drives the simulated phones through a test device and checks two things: what an observer hears,
 * and what lands in each phone's text file under the device root. The fixture builds a device and
 * subscribes a fresh Recorder. It can also restart on the same root, so later assertions see only
 * what was stored. Tests move the world with calls such as ring, answer and hang_up, and step time
 * with advance. Helpers read results back: call_list filters the default phone's call log by list,
 * and host_text reads a stored file as text.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/HostFiles.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace kivo;

namespace {

constexpr PhoneAddress dana = 0x001A2B3C4D5Eull;   // the paired default phone
constexpr PhoneAddress office = 0x00224466880Aull; // the unpaired one

// Records what the device hears, as the manager will.
struct Recorder final : PhoneObserver {
    // Each vector keeps its events in arrival order, so tests can compare a whole sequence or look
    // only at back().
    std::vector<ConnectionChange> connections;
    std::vector<CallReport> calls;
    std::vector<SmsReport> messages;
    void connection_changed(const ConnectionChange& change) override { connections.push_back(change); }
    void call_changed(const CallReport& report) override { calls.push_back(report); }
    void sms_received(const SmsReport& report) override { messages.push_back(report); }

    // Copies out just the state of each call report, in order, so one expectation can check the
    // full run of transitions.
    std::vector<CallState> states() const
    {
        std::vector<CallState> all;
        for (auto& report : calls)
            all.push_back(report.state);
        return all;
    }
};

// A missing or unreadable file comes back as an empty string rather than an error, so comparisons
// against it simply fail.
std::string host_text(const std::filesystem::path& path)
{
    return read_host_file(path).value_or(std::string());
}

class SimulatedPhonesTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    // A new device on the same root, as after a restart.
    void start()
    {
        // The old device is ended before a new one opens the root, so the new one loads whatever
        // was stored on disk.
        m_device.reset();
        // Only the first start makes a fresh root; later calls reopen m_root, so stored phones and
        // their files carry over a restart.
        if (m_root.empty()) {
            m_device = test::make_test_device();
            m_root = m_device->root();
        } else {
            m_device = std::make_unique<Device>(Device::Options { m_root, {}, false });
        }
        // A new Recorder per start, so events heard before a restart are not counted after it.
        m_recorder = std::make_shared<Recorder>();
        phones().subscribe(m_recorder);
    }

    // Looks the service up on every call instead of caching it, so it stays valid after start()
    // replaces the device.
    SimulatedPhones& phones() { return m_device->let_in<BluetoothPeers, SimulatedPhones>(); }

    // The default phone linked to the device, with nothing heard yet.
    void connect_default()
    {
        // connect answers RadioOff while the radio is off, so power comes first.
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(dana), PhoneError::None);
        // Dropping the connect event lets tests count only what happens once the link is up.
        m_recorder->connections.clear();
    }

    // Walks the default phone's whole call log on each call and keeps one list's entries in stored
    // order. Tests read front() as the most recent entry.
    std::vector<CallLogEntry> call_list(CallList list)
    {
        std::vector<CallLogEntry> entries;
        auto phone = phones().phone(dana);
        for (auto& entry : phone->calls) {
            if (entry.list == list)
                entries.push_back(entry);
        }
        return entries;
    }

    std::filesystem::path m_root;
    std::unique_ptr<Device> m_device;
    std::shared_ptr<Recorder> m_recorder;
};

} // namespace

TEST_F(SimulatedPhonesTest, AFreshRootHasAPairedDefaultPhoneAndAnUnpairedOneInRange)
{
    auto all = phones().phones();
    ASSERT_EQ(all.size(), 2u);
    auto paired = *phones().phone(dana);
    EXPECT_TRUE(paired.paired);
    EXPECT_EQ(paired.pin, u"6158");
    EXPECT_FALSE(paired.contacts.empty());
    EXPECT_FALSE(paired.messages.empty());
    for (auto list : { CallList::Received, CallList::Dialled, CallList::Missed })
        EXPECT_FALSE(call_list(list).empty()) << storage_name(list);
    // Counts the entries whose parent is the root folder, which must be four.
    EXPECT_EQ(std::count_if(paired.files.begin(), paired.files.end(), [](const PhoneFileItem& item) { return item.parent() == u"/"; }), 4);
    EXPECT_FALSE(phones().phone(office)->paired);
    EXPECT_TRUE(phones().world_of(office)->in_range);

    // The search finds both only with the radio on.
    EXPECT_TRUE(phones().phones_in_range().empty());
    phones().set_radio_power(true);
    EXPECT_EQ(phones().phones_in_range().size(), 2u);

    // Both were written to the root in the documented form.
    for (auto address : { dana, office }) {
        auto text = host_text(m_root / "phones" / (address_text(address) + ".phone"));
        PhoneData stored;
        // read returns how many lines it skipped, so zero means every stored line was understood
        // and the parsed data must equal the service's copy.
        EXPECT_EQ(PhoneTextForm::read(text, stored), 0u);
        EXPECT_EQ(stored, *phones().phone(address));
    }
}

TEST_F(SimulatedPhonesTest, ARingIsReportedAtOnceAndEveryFiveSecondsUntilAnswered)
{
    connect_default();
    ASSERT_EQ(phones().ring(dana, u"13800138000"), PhoneError::None);
    ASSERT_EQ(m_recorder->calls.size(), 1u);
    EXPECT_EQ(m_recorder->calls[0].state, CallState::Incoming);
    EXPECT_EQ(m_recorder->calls[0].number, u"13800138000");
    EXPECT_EQ(m_recorder->calls[0].name, u"Ann Lee"); // from the phone's own contacts
    // At 4999 ms there is still only the first report. The next millisecond reaches 5000 and
    // brings the second. Another 10000 ms brings two more, one per five seconds, for four.
    m_device->advance(4999);
    EXPECT_EQ(m_recorder->calls.size(), 1u);
    m_device->advance(1);
    EXPECT_EQ(m_recorder->calls.size(), 2u);
    m_device->advance(10000);
    EXPECT_EQ(m_recorder->calls.size(), 4u);
    // A second ring during a ring is refused and adds no report; the final sequence has exactly
    // four Incoming.
    EXPECT_EQ(phones().ring(dana, u"555"), PhoneError::Busy);

    ASSERT_EQ(phones().answer(dana), PhoneError::None);
    EXPECT_EQ(m_recorder->calls.back().state, CallState::Active);
    // Twenty more seconds add nothing after Active, so the repeats stop once the call is answered.
    m_device->advance(20000);
    EXPECT_EQ(m_recorder->states(),
        (std::vector { CallState::Incoming, CallState::Incoming, CallState::Incoming, CallState::Incoming, CallState::Active }));
}

TEST_F(SimulatedPhonesTest, AnsweringOnThePhoneKeepsTheSoundThereAndOnTheDeviceTakesIt)
{
    connect_default();
    struct Case {
        bool on_device;
        bool audio_on_device;
    };
    // Each case runs a full ring, answer and hang-up, so the Received list grows by one per pass.
    for (auto [on_device, audio_on_device] : { Case { false, false }, Case { true, true } }) {
        SCOPED_TRACE(on_device ? "on the device" : "on the phone");
        size_t received = call_list(CallList::Received).size();
        // The name given with the ring is the one the call carries.
        ASSERT_EQ(phones().ring(dana, u"777", u"Night caller"), PhoneError::None);
        ASSERT_EQ(on_device ? phones().answer_on_device() : phones().answer(dana), PhoneError::None);
        auto call = phones().world_of(dana)->call;
        EXPECT_EQ(call.state, CallState::Active);
        EXPECT_EQ(call.audio_on_device, audio_on_device);
        EXPECT_EQ(call.name, u"Night caller");
        ASSERT_EQ(call_list(CallList::Received).size(), received + 1);
        EXPECT_EQ(call_list(CallList::Received).front().number, u"777");
        ASSERT_EQ(phones().hang_up(dana), PhoneError::None);
    }
    // With every call hung up, there is nothing left to answer.
    EXPECT_EQ(phones().answer_on_device(), PhoneError::NoCall);
}

TEST_F(SimulatedPhonesTest, TheFarSideHangingUpEndsTheCallAndAnUnansweredRingIsMissed)
{
    connect_default();
    size_t missed = call_list(CallList::Missed).size();
    ASSERT_EQ(phones().ring(dana, u"0912345678"), PhoneError::None);
    // One repeat at 5000 ms, then the far side hangs up. The next 15000 ms add no Incoming, so the
    // sequence ends Incoming, Incoming, Idle.
    m_device->advance(5000);
    ASSERT_EQ(phones().hang_up(dana), PhoneError::None);
    m_device->advance(15000);
    EXPECT_EQ(m_recorder->states(), (std::vector { CallState::Incoming, CallState::Incoming, CallState::Idle }));
    EXPECT_EQ(phones().world_of(dana)->call.state, CallState::Idle);
    ASSERT_EQ(call_list(CallList::Missed).size(), missed + 1);
    // The ring gave no name, so the missed entry's name is looked up from the phone's contacts for
    // that number.
    EXPECT_EQ(call_list(CallList::Missed).front().name, u"陳美玲");
    // A second hang-up on an idle phone reports NoCall.
    EXPECT_EQ(phones().hang_up(dana), PhoneError::NoCall);

    // Turned down on the device: missed too, and no more rings.
    ASSERT_EQ(phones().ring(dana, u"1"), PhoneError::None);
    ASSERT_EQ(phones().hang_up_on_device(), PhoneError::None);
    m_device->advance(10000);
    EXPECT_EQ(m_recorder->calls.back().state, CallState::Idle);
    // The refused ring counts as missed, just like the unanswered one.
    EXPECT_EQ(call_list(CallList::Missed).size(), missed + 2);
}

TEST_F(SimulatedPhonesTest, AnOutgoingCallGoesOutgoingActiveIdleAndIsDialled)
{
    connect_default();
    ASSERT_EQ(phones().dial_on_device(u"10086"), PhoneError::None);
    EXPECT_EQ(phones().dial_on_device(u"10087"), PhoneError::Busy);
    EXPECT_EQ(phones().send_dtmf(u"1"), PhoneError::NoCall); // nobody to hear it yet
    ASSERT_EQ(phones().answer(dana), PhoneError::None);      // the called party picks up
    EXPECT_TRUE(phones().world_of(dana)->call.audio_on_device);
    // Digits build up in dtmf_heard across sends. A send with any character outside the allowed
    // set is refused whole, so "1x" adds not even its 1, leaving 12*#9.
    ASSERT_EQ(phones().send_dtmf(u"12*#"), PhoneError::None);
    ASSERT_EQ(phones().send_dtmf(u"9"), PhoneError::None);
    EXPECT_EQ(phones().send_dtmf(u"1x"), PhoneError::BadValue);
    EXPECT_EQ(phones().world_of(dana)->call.dtmf_heard, u"12*#9");
    // Passing false moves the sound back to the phone.
    ASSERT_EQ(phones().transfer_audio(false), PhoneError::None);
    EXPECT_FALSE(phones().world_of(dana)->call.audio_on_device);
    ASSERT_EQ(phones().hang_up_on_device(), PhoneError::None);
    EXPECT_EQ(m_recorder->states(), (std::vector { CallState::Outgoing, CallState::Active, CallState::Idle }));
    // The outgoing report carries a contact name for the dialled number.
    EXPECT_EQ(m_recorder->calls[0].name, u"Voicemail");
    EXPECT_EQ(call_list(CallList::Dialled).front().number, u"10086");

    // Dialled on the handset, then redialled from the device.
    ASSERT_EQ(phones().dial(dana, u"13912345678"), PhoneError::None);
    EXPECT_EQ(m_recorder->calls.back().state, CallState::Outgoing);
    ASSERT_EQ(phones().hang_up(dana), PhoneError::None);
    // Redial repeats the last number dialled, even one dialled on the handset rather than the
    // device's own 10086.
    ASSERT_EQ(phones().redial_on_device(), PhoneError::None);
    EXPECT_EQ(phones().world_of(dana)->call.number, u"13912345678");
}

TEST_F(SimulatedPhonesTest, PairingNeedsTheRightPinAndLastsAcrossARestart)
{
    phones().set_radio_power(true);
    EXPECT_EQ(phones().connect(office), PhoneError::NotPaired);
    struct Case {
        std::u16string_view pin;
        PhoneError result;
    };
    // Only the exact PIN pairs. 0000 fails, and so does 61588, which only starts with the right
    // digits.
    for (auto [pin, result] : { Case { u"0000", PhoneError::WrongPin }, Case { u"61588", PhoneError::WrongPin }, Case { u"6158", PhoneError::None } })
        EXPECT_EQ(phones().pair_with_pin(office, pin), result) << to_utf8(pin);
    EXPECT_TRUE(phones().phone(office)->paired);
    ASSERT_EQ(phones().set_pin(dana, u"1234"), PhoneError::None);

    // The restart reloads from the root, showing that the pairing and the changed PIN were both
    // stored.
    start();
    EXPECT_TRUE(phones().phone(office)->paired);
    EXPECT_EQ(phones().phone(dana)->pin, u"1234");
    phones().set_radio_power(true);
    EXPECT_EQ(phones().connect(office), PhoneError::None);
    // Unpairing the connected phone also drops the link, reported as Disconnected.
    ASSERT_EQ(phones().unpair(office), PhoneError::None);
    EXPECT_EQ(m_recorder->connections.back().status, ConnectionStatus::Disconnected);
    EXPECT_FALSE(phones().connected_phone());
}

TEST_F(SimulatedPhonesTest, TheLinkFailsOrDropsWithoutRangeOrRadio)
{
    // With the radio off, linking and pairing both fail with RadioOff.
    EXPECT_EQ(phones().connect(dana), PhoneError::RadioOff);
    EXPECT_EQ(phones().pair_with_pin(office, u"6158"), PhoneError::RadioOff);
    phones().set_radio_power(true);
    ASSERT_EQ(phones().set_in_range(dana, false), PhoneError::None);
    EXPECT_EQ(phones().connect(dana), PhoneError::OutOfRange);
    // An out-of-range phone is also left out of the search, leaving one.
    EXPECT_EQ(phones().phones_in_range().size(), 1u);
    ASSERT_EQ(phones().set_in_range(dana, true), PhoneError::None);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    ASSERT_EQ(phones().open_dial_up(), PhoneError::None);

    // Out of range: the link drops (the manager's 2002), and the phone's calls are no longer heard.
    ASSERT_EQ(phones().set_in_range(dana, false), PhoneError::None);
    // Two connection events: the connect and then the drop.
    ASSERT_EQ(m_recorder->connections.size(), 2u);
    EXPECT_EQ(m_recorder->connections[1].status, ConnectionStatus::OutOfRange);
    EXPECT_EQ(m_recorder->connections[1].address, dana);
    EXPECT_FALSE(phones().connected_phone());
    EXPECT_FALSE(phones().dial_up_open());
    // The phone still rings while away; only the reports to the device stop.
    ASSERT_EQ(phones().ring(dana, u"1"), PhoneError::None);
    m_device->advance(10000);
    EXPECT_TRUE(m_recorder->calls.empty());
    EXPECT_EQ(phones().answer_on_device(), PhoneError::NotConnected);

    // Back in range and linked again, the ring is heard at its next repeat.
    ASSERT_EQ(phones().set_in_range(dana, true), PhoneError::None);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    // The ring began before the reconnect, so its next five-second repeat reaches the device as
    // the first report.
    m_device->advance(5000);
    ASSERT_EQ(m_recorder->calls.size(), 1u);
    // Turning the radio off drops the link with its own status.
    phones().set_radio_power(false);
    EXPECT_EQ(m_recorder->connections.back().status, ConnectionStatus::RadioOff);
}

TEST_F(SimulatedPhonesTest, MessagesAreKeptAndTheConnectedPhonesAreHeard)
{
    size_t stored = phones().phone(dana)->messages.size();
    ASSERT_EQ(phones().receive_sms(dana, u"13800138000", u"Before the link"), PhoneError::None);
    // A message that arrives with no link is stored but not reported.
    EXPECT_TRUE(m_recorder->messages.empty());
    connect_default();
    ASSERT_EQ(phones().receive_sms(dana, u"13800138000", u"Running late"), PhoneError::None);
    ASSERT_EQ(m_recorder->messages.size(), 1u);
    EXPECT_EQ(m_recorder->messages[0].message.text, u"Running late");
    EXPECT_TRUE(m_recorder->messages[0].message.received);
    // A 1003-character body is refused.
    EXPECT_EQ(phones().receive_sms(dana, u"1", std::u16string(1003, u'x')), PhoneError::BadValue);

    start();
    auto messages = phones().phone(dana)->messages;
    // After the restart both accepted messages are on the phone, the one from before the link
    // included; the refused one is not.
    ASSERT_EQ(messages.size(), stored + 2);
    EXPECT_EQ(messages.back().text, u"Running late");
    // Each stored message gets its own location.
    EXPECT_NE(messages.back().location, messages[messages.size() - 2].location);
}

TEST_F(SimulatedPhonesTest, RangeSignalBatteryAndCallsOutliveARebootWhenTheWorldIsKept)
{
    ASSERT_EQ(phones().set_in_range(office, false), PhoneError::None);
    ASSERT_EQ(phones().set_signal(dana, 2), PhoneError::None);
    ASSERT_EQ(phones().set_battery(dana, 1), PhoneError::None);
    EXPECT_EQ(phones().set_battery(dana, 6), PhoneError::BadValue);
    ASSERT_EQ(phones().ring(dana, u"13912345678"), PhoneError::None);
    // Held by value in the test, so it survives the restarts below.
    PhonesWorld kept = phones().world();

    // The device alone does not keep them: a new device starts with the default world.
    start();
    EXPECT_TRUE(phones().world_of(office)->in_range);
    EXPECT_EQ(phones().world_of(dana)->call.state, CallState::Idle);

    start();
    // Restoring on a fresh device brings back range, signal, battery and the ringing call.
    phones().restore_world(kept);
    EXPECT_FALSE(phones().world_of(office)->in_range);
    EXPECT_EQ(phones().world_of(dana)->signal, 2);
    EXPECT_EQ(phones().world_of(dana)->battery, 1);
    EXPECT_EQ(phones().world_of(dana)->call.state, CallState::Incoming);
    // The phone rings on, and the device hears it once linked.
    connect_default();
    m_device->advance(5000);
    ASSERT_EQ(m_recorder->calls.size(), 1u);
    // The name is looked up from the phone's contacts for the ringing number.
    EXPECT_EQ(m_recorder->calls[0].name, u"Bao Chen");
}

TEST_F(SimulatedPhonesTest, ObserversMayCallBackIntoThePhones)
{
    // Events come with no lock held, so an observer may ask the phones at once.
    struct Asker final : PhoneObserver {
        SimulatedPhones* phones = nullptr;
        std::vector<CallState> seen;
        // Reads the call state from inside the callback, so the state seen must already match the
        // report.
        void call_changed(const CallReport& report) override { seen.push_back(phones->world_of(report.address)->call.state); }
    };
    auto asker = std::make_shared<Asker>();
    asker->phones = &phones();
    phones().subscribe(asker);
    connect_default();
    ASSERT_EQ(phones().ring(dana, u"1"), PhoneError::None);
    ASSERT_EQ(phones().answer_on_device(), PhoneError::None);
    EXPECT_EQ(asker->seen, (std::vector { CallState::Incoming, CallState::Active }));
    // After unsubscribing, the hang-up's Idle report no longer reaches the asker.
    phones().unsubscribe(asker.get());
    ASSERT_EQ(phones().hang_up(dana), PhoneError::None);
    EXPECT_EQ(asker->seen.size(), 2u);
}

TEST_F(SimulatedPhonesTest, PhonesAreAddedRemovedAndLackFunctions)
{
    PhoneIdentity identity { u"Spare", 0xA1B2C3D4E5F6ull, u"Pico", u"Orbit", u"1" };
    ASSERT_EQ(phones().add_phone(identity), PhoneError::None);
    // Names clash regardless of case, so SPARE is refused even with a different address.
    EXPECT_EQ(phones().add_phone({ u"SPARE", 1, u"", u"", u"" }), PhoneError::PhoneExists);
    // This value is 2^48, one past the largest 48-bit address, and is refused.
    EXPECT_EQ(phones().add_phone({ u"Other", 0x1'0000'0000'0000ull, u"", u"", u"" }), PhoneError::BadValue);
    EXPECT_EQ(phones().find_by_name(u"spare"), identity.address);
    // A command without a phone's name means the connected phone, else one with a call, else a paired one.
    EXPECT_EQ(phones().current_phone(), dana);
    // Nothing is connected, so dana is chosen as a paired phone. Once office rings, it takes over
    // as the phone with a call.
    ASSERT_EQ(phones().ring(office, u"1"), PhoneError::None);
    EXPECT_EQ(phones().current_phone(), office);
    ASSERT_EQ(phones().hang_up(office), PhoneError::None);
    // parse_phone_function returns an empty value for a name it does not know, as fax shows.
    ASSERT_EQ(phones().set_lacks(dana, *parse_phone_function("dialup")), PhoneError::None);
    EXPECT_FALSE(parse_phone_function("fax"));
    connect_default();
    // A function the phone lacks answers NotSupported even while connected.
    EXPECT_EQ(phones().open_dial_up(), PhoneError::NotSupported);

    start();
    // The added phone survives the restart with its identity and still unpaired; dana keeps its
    // lack.
    EXPECT_EQ(phones().phone(identity.address)->identity, identity);
    EXPECT_FALSE(phones().phone(identity.address)->paired);
    EXPECT_FALSE(phones().phone(dana)->offers(PhoneFunction::DialUp));
    EXPECT_TRUE(phones().phone(dana)->offers(PhoneFunction::Phonebook));
    phones().set_radio_power(true);
    ASSERT_EQ(phones().pair(identity.address), PhoneError::None);
    ASSERT_EQ(phones().connect(identity.address), PhoneError::None);
    EXPECT_EQ(phones().current_phone(), identity.address);
    ASSERT_EQ(phones().disconnect(), PhoneError::None);
    connect_default();
    // Removing the connected phone drops the link and deletes its file, so after the restart only
    // two phones remain.
    ASSERT_EQ(phones().remove_phone(dana), PhoneError::None);
    EXPECT_EQ(m_recorder->connections.back().status, ConnectionStatus::Disconnected);
    EXPECT_FALSE(std::filesystem::exists(m_root / "phones" / (address_text(dana) + ".phone")));

    start();
    EXPECT_EQ(phones().phones().size(), 2u);
    EXPECT_FALSE(phones().phone(dana));
}

TEST_F(SimulatedPhonesTest, FilesHaveBytesOfTheirOwnAndTheirListedSize)
{
    auto phone = phones().phone(dana);
    ASSERT_TRUE(phone);
    auto* song = phone->find_file(u"/Music/tide.mp3");
    auto* picture = phone->find_file(u"/Pictures/harbour.jpg");
    ASSERT_TRUE(song && picture);
    // The generated content matches the listed size and differs from one file to another.
    auto bytes = phone_file_content(*song);
    EXPECT_EQ(bytes.size(), 3'000'000u);
    EXPECT_NE(bytes, phone_file_content(*picture));
    // Folders are found by path as well.
    EXPECT_TRUE(phone->find_file(u"/Video")->folder);
}

TEST_F(SimulatedPhonesTest, ADamagedFileIsReadAsFarAsItCanAndKeptAsideBeforeARewrite)
{
    auto path = m_root / "phones" / (address_text(dana) + ".phone");
    std::string text = host_text(path);
    // Appends two lines the reader cannot use, and adds a second file that has no address line.
    std::ofstream(path, std::ios::binary) << text << "nonsense\ncall\tZZ\n";
    std::ofstream(m_root / "phones" / "stray.phone", std::ios::binary) << "name\tNo address\n";
    start();
    // Both appended lines count as skipped. The stray file adds no phone, so there are still two.
    EXPECT_EQ(phones().skipped_lines(), 2u);
    EXPECT_TRUE(phones().phone(dana)->paired);
    EXPECT_EQ(phones().phones().size(), 2u);
    auto lines = test::debug_lines(*m_device);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "phones: 2 lines of " + address_text(dana) + ".phone skipped"), lines.end());

    ASSERT_EQ(phones().set_pin(dana, u"4321"), PhoneError::None);
    // The next store first keeps the damaged text aside under the name with ".bad" appended, then
    // writes a file that reads back with nothing skipped.
    EXPECT_EQ(host_text(std::filesystem::path(path) += ".bad"), text + "nonsense\ncall\tZZ\n");
    PhoneData stored;
    EXPECT_EQ(PhoneTextForm::read(host_text(path), stored), 0u);
    EXPECT_EQ(stored.pin, u"4321");
}

TEST_F(SimulatedPhonesTest, AFailedStoreKeepsTheOldFile)
{
    auto path = m_root / "phones" / (address_text(dana) + ".phone");
    std::string before = host_text(path);
    // A folder where the side file would go makes its write fail.
    std::filesystem::create_directory(std::filesystem::path(path) += ".new");
    // set_pin still reports None. The failed write shows only as the unchanged file and a debug
    // line.
    EXPECT_EQ(phones().set_pin(dana, u"9999"), PhoneError::None);
    EXPECT_EQ(host_text(path), before);
    auto lines = test::debug_lines(*m_device);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "phones: cannot store " + address_text(dana) + ".phone"), lines.end());
}

TEST_F(SimulatedPhonesTest, ACallersLongNameIsCutToAFieldSoTheCallListReadsBack)
{
    // First and last name each fill a field; joined they would not fit one.
    auto path = m_root / "phones" / (address_text(dana) + ".phone");
    // Writes a contact straight in the text form, with first and last names of 259 characters
    // each.
    std::ofstream(path, std::ios::app | std::ios::binary)
        << "contact\t1\tSM9\t17=" << std::string(259, 'F') << "\t16=" << std::string(259, 'L') << "\t2=555\n";
    start();
    ASSERT_EQ(phones().ring(dana, u"555"), PhoneError::None);
    ASSERT_EQ(phones().answer(dana), PhoneError::None);
    // The caller's name is cut to phone_max_field_chars, so the Received entry made from it reads
    // back with no skipped lines.
    EXPECT_EQ(phones().world_of(dana)->call.name.size(), phone_max_field_chars);
    start();
    EXPECT_EQ(phones().skipped_lines(), 0u);
    EXPECT_EQ(call_list(CallList::Received).front().number, u"555");
}
