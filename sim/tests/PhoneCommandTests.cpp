// The simulator's phones: the 'phone' commands acting on the phones' side, the expectations on
// the phones and the device's radio (the device's side played here as the Bluetooth manager
// would, since no script command links the device to a phone), the window's keys, what the
// Bluetooth strip shows, and the answer to Skinkit's question box.

#include "libraries/skinkit/Skinkit.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/storage/ProgramImages.h"
#include "sim/BluetoothStrip.h"
#include "sim/PhoneCommands.h"
#include "sim/Simulator.h"
#include "sim/tests/ScriptTest.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace kivo;

namespace {

// Addresses the tests look phones up by. dana and kestrel are the two phones a fresh world lists,
// and pebble is the one the tests add as 00:24:7e:11:22:33.
constexpr PhoneAddress dana = 0x001A2B3C4D5Eull;
constexpr PhoneAddress kestrel = 0x00224466880Aull;
constexpr PhoneAddress pebble = 0x00247E112233ull;

// phones() reaches the SimulatedPhones that the device lets in behind its BluetoothPeers. world()
// returns a copy of one phone's world state, dereferenced without a check, so it is only for an
// address the world holds.
struct PhoneCommandTest : kivo::test::ScriptTest {
    SimulatedPhones& phones() { return simulator.device().let_in<BluetoothPeers, SimulatedPhones>(); }
    PhoneWorldState world(PhoneAddress phone) { return *phones().world_of(phone); }
};

// What the device hears from its connected phone.
struct Recorder : PhoneObserver {
    // Guards both vectors. Every push below and every read in the tests takes this lock.
    std::mutex lock;
    std::vector<CallReport> calls;
    std::vector<SmsReport> messages;
    // Keeps each call report in order of arrival, so a test can compare the whole sequence of
    // states.
    void call_changed(const CallReport& report) override
    {
        std::lock_guard guard(lock);
        calls.push_back(report);
    }
    void sms_received(const SmsReport& report) override
    {
        std::lock_guard guard(lock);
        messages.push_back(report);
    }
};

} // namespace

// Runs on a freshly booted world, where a line without a name acts on the current phone, the one
// the errors name. Every case expects run_line to return an error containing the given part.
TEST_F(PhoneCommandTest, BadLinesAreRefusedSayingWhatIsWrong)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    struct Case {
        const char* line;
        const char* error; // a part of the message
    } cases[] = {
        { "phone", "usage: phone add NAME ADDRESS MODEL" },
        { "phone fly", "unknown phone command 'fly'" },
        { "phone add Pebble 00247E11223", "usage: phone add NAME ADDRESS MODEL" },
        { "phone add Pebble 00247E11223 X", "not a Bluetooth address: 00247E11223 (twelve hexadecimal digits" },
        { "phone add Pebble 00:24:7E:11:22:3G X", "not a Bluetooth address" },
        { "phone add Pebble 00-24-7E-11-22-33 X", "not a Bluetooth address" },
        { "phone add \"dana's lumo\" 0A0B0C0D0E0F X", "a phone named \"dana's lumo\" or with the address 0A0B0C0D0E0F exists already" },
        { "phone add Copy 00:1a:2b:3c:4d:5e X", "or with the address 001A2B3C4D5E exists already" },
        { "phone add \"\" 0A0B0C0D0E0F X", "cannot add \"\": a name of 1 to 159 characters" },
        { "phone pair Nobody Here", "no phone named \"Nobody Here\" (the phones: Dana's Lumo, Office Kestrel)" },
        { "phone remove", "usage: phone remove NAME" },
        { "phone lacks teleport", "unknown phone function 'teleport' (sms, files, phonebook, dialup" },
        { "phone lacks", "usage: phone lacks FUNCTION [NAME]" },
        { "phone signal 6", "usage: phone signal N [NAME] (N bars, 0 to 5)" },
        { "phone battery -1", "usage: phone battery N [NAME]" },
        { "phone battery full", "usage: phone battery N [NAME]" },
        { "phone range sideways", "usage: phone range out|in [NAME]" },
        { "phone answer", "cannot answer on Dana's Lumo: no such call" },
        { "phone hangup", "cannot hang up on Dana's Lumo: no such call" },
        { "phone answer now", "usage: phone answer" },
        { "phone dial 10086 10010", "usage: phone dial NUMBER" },
        { "phone sms 10086", "usage: phone sms NUMBER TEXT" },
        { "phone ring 12345678901234567890123456789012345678901", "cannot ring Dana's Lumo: value out of bounds" },
        { "expect phone", "usage: expect phone connected|disconnected" },
        { "expect phone sleeping", "expect phone sleeping is not known" },
        { "expect phone dtmf", "usage: expect phone dtmf DIGITS [NAME]" },
        { "expect phone ringing Nobody", "no phone named \"Nobody\"" },
        { "expect phone ringing", "expected Dana's Lumo's call ringing, found idle" },
        { "expect phone connected", "expected a phone connected, found no phone connected" },
        { "expect bt on", "expected Bluetooth on, found off" },
        { "expect bt maybe", "usage: expect bt on|off" },
        { "phone add A 0A0B0C0D0E0F M MAKER more", "usage: phone add NAME ADDRESS MODEL [MAKER]" },
        { "phone link-log maybe", "usage: phone link-log on|off" },
        { "phone silent 0", "usage: phone silent [N]" },
        { "phone silent lots", "usage: phone silent [N]" },
        { "phone reply", "usage: phone reply TEXT" },
        { "phone reply bad\\qescape", "not a reply text: bad\\qescape" },
        { "phone obex-reply", "usage: phone obex-reply CODE [DESCRIPTION]" },
        { "phone obex-reply 0x05", "usage: phone obex-reply CODE [DESCRIPTION]" },
        { "phone default Office Kestrel", "cannot make Office Kestrel the default phone: the manager answered 2005" },
        { "expect phone mode at", "expected the link to the phone in at mode, found no phone connected" },
        { "expect phone mode sideways", "usage: expect phone mode at|obex" },
        { "expect phone contact Nobody Special", "expected Dana's Lumo to hold a contact with \"Nobody Special\", found none" },
        { "handset", "usage: handset OPERATION [ARGS]" },
    };
    for (auto& c : cases) {
        auto error = runner.run_line(c.line);
        ASSERT_TRUE(error.has_value()) << c.line;
        EXPECT_NE(error->find(c.error), std::string::npos) << c.line << "\n  " << *error;
    }
    // A phone busy with a call takes no second one.
    ASSERT_TRUE(run("phone ring 10086\n")) << errors.str();
    // The incoming call from the ring line occupies the phone, so dialling is refused outright
    // with this exact message.
    EXPECT_EQ(runner.run_line("phone dial 10010"), "cannot dial on Dana's Lumo: the phone has a call");
    // Without a phone paired, linked or in a call there is none to act on.
    ASSERT_TRUE(run("phone hangup\nphone remove Dana's Lumo\n")) << errors.str();
    // Once the call is hung up and the phone is removed, no phone is paired, linked or in a call,
    // and the ring has nothing to act on.
    auto error = runner.run_line("phone ring 10086");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no phone to act on"), std::string::npos) << *error;
}

// A known model name fills in the rest of the phone: its identity, charsets and AT answers. 'phone
// reply' sets the text the handset gives back to the next AT line. After 'phone silent 1' the next
// AT line ends with a different result code, and 'phone speak' restores the model's own answers.
// The numbers in the debug lines are the results the manager returned.
TEST_F(PhoneCommandTest, AKnownModelAnswersThroughTheManagerAsTheScriptSetsIt)
{
    ASSERT_TRUE(run("phone add \"Ray's Pebble\" 00:24:7e:11:22:33 KG290 \"LG Electronics\"\n"
                    "phone pair Ray's Pebble\n"
                    "phone default Ray's Pebble\n"
                    "boot\n"
                    "wait 2000\n"
                    "expect phone connected Ray's Pebble\n"
                    "expect phone contact Mei Lin\n"
                    "expect phone event Dinner with\n"
                    "expect phone file /Sounds/bell.mid\n"
                    "phone reply \"+CME ERROR: 10\"\n"
                    "handset at AT+CPBS?\n"
                    "expect debug handset: at AT+CPBS? = 27 (2022)\n"
                    "expect debug handset: | +CME ERROR: 10\n"
                    "phone silent 1\n"
                    "handset at AT\n"
                    "expect debug handset: at AT = 14 (2001)\n"
                    "handset at AT+CGMI\n"
                    "expect debug handset: | LG Electronics\n"
                    "phone silent\n"
                    "phone speak\n"
                    "handset at ATI\n"
                    "expect debug handset: | LG KG290\n"
                    "phone obex-reply 0xC3 Not here\n"
                    "expect phone mode at\n"))
        << errors.str();
    // The maker given stays; the model brings the rest.
    auto added = phones().phone(pebble);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->identity.maker, u"LG Electronics");
    // Five charsets come from the model alone, since the script named none.
    EXPECT_EQ(added->charsets.size(), 5u);
    // The usage lists the operations after the form.
    auto unknown = runner.run_line("handset fly");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->starts_with("unknown handset operation 'fly' (usage: handset OPERATION [ARGS] (handset at TEXT, handset model")) << *unknown;
}

// The phone program's manager holds the link from when its module starts binding: a 'handset'
// operation asked for as the link comes up waits for that module, rather than binding a second
// one in the system process, whose talk on the same link would break the first's transfers.
TEST_F(PhoneCommandTest, AHandsetOperationAskedWhileTheProgramsModuleBindsWaitsForIt)
{
    // This model's phone writes a debug line when its AT engine starts on the link, and the test
    // counts those lines below.
    ASSERT_TRUE(run("phone add \"Sharp 300\" 00:17:E3:00:03:00 GXT300\n"
                    "phone pair \"Sharp 300\"\n"
                    "phone default \"Sharp 300\"\n"
                    "boot\n"))
        << errors.str();
    int steps = 0;
    // Polls for the link. run_line returns an error while the phone is not yet connected, so the
    // loop waits 10 ms of device time per step, at most 499 steps, and stops as soon as the
    // expectation holds.
    while (runner.run_line("expect phone connected Sharp 300") && ++steps < 500)
        ASSERT_TRUE(run("wait 10\n")) << errors.str();
    ASSERT_TRUE(run("handset model\nexpect debug handset: | GXT300\n")) << errors.str();
    auto lines = simulator.device().debug_log().lines();
    // Exactly one engine start means the 'handset model' operation used the module that was
    // already binding and did not bind a second one.
    auto ready = std::count_if(lines.begin(), lines.end(), [](const DebugLog::Line& line) { return line.text.starts_with("Sharp: AT engine ready"); });
    EXPECT_EQ(ready, 1);
    auto model = std::find_if(lines.begin(), lines.end(), [](const DebugLog::Line& line) { return line.text.starts_with("handset: model"); });
    ASSERT_NE(model, lines.end());
    // The operation's debug line was written by the phone program's process, not by the system
    // process.
    EXPECT_EQ(model->process_name, "Voxlane.exe");
}

TEST_F(PhoneCommandTest, CommandsChangeThePhonesAndTheirWorldWhichOutlivesABoot)
{
    // Before the boot the commands set up the world the device starts in.
    ASSERT_TRUE(run("phone add \"Ray's Pebble\" 00:24:7e:11:22:33 \"Pebble X 2\"\n"
                    "phone ring 13800138000\n"
                    "boot\n"
                    "expect phone ringing\n"))
        << errors.str();
    // Adding a phone before the boot records the name and model given, but leaves it unpaired
    // until a 'phone pair' line.
    auto added = phones().phone(pebble);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->identity.name, u"Ray's Pebble");
    EXPECT_EQ(added->identity.model, u"Pebble X 2");
    EXPECT_FALSE(added->paired);
    // The caller's name is the phone's own contact for the number.
    EXPECT_EQ(world(dana).call.name, u"Ann Lee");

    // A name at the end of a line needs no quotes, and is found in any case.
    ASSERT_TRUE(run("phone pair Ray's Pebble\n"
                    "phone lacks dialup ray's pebble\n"
                    "phone signal 2 Ray's Pebble\n"
                    "phone battery 0 Ray's Pebble\n"
                    "phone range out Office Kestrel\n"
                    "phone hangup\n"
                    "phone ring 555 Night Desk\n"
                    "phone answer\n"
                    "phone sms 10086 \"Balance:  42.50\"\n"
                    "phone sms 10086 two  words\n"))
        << errors.str();
    // 'lacks dialup' removes only that function. Sending messages is still offered.
    EXPECT_TRUE(phones().phone(pebble)->paired);
    EXPECT_FALSE(phones().phone(pebble)->offers(PhoneFunction::DialUp));
    EXPECT_TRUE(phones().phone(pebble)->offers(PhoneFunction::SendSms));
    EXPECT_EQ(world(pebble).signal, 2);
    EXPECT_EQ(world(pebble).battery, 0);
    EXPECT_FALSE(world(kestrel).in_range);
    // The call list runs newest first. calls[0] is the named ring that was answered, so it is
    // received. calls[1] is the ring from before the boot that was hung up unanswered, so it is
    // missed.
    auto data = *phones().phone(dana);
    EXPECT_EQ(data.calls[0].list, CallList::Received);
    EXPECT_EQ(data.calls[0].name, u"Night Desk");
    EXPECT_EQ(data.calls[1].list, CallList::Missed);
    EXPECT_EQ(data.calls[1].number, u"13800138000");
    // Quoted text keeps its blanks; the words of unquoted text are joined by one.
    ASSERT_GE(data.messages.size(), 2u);
    // rbegin()[1] is the second newest message, the quoted one.
    EXPECT_EQ(data.messages.rbegin()[1].text, u"Balance:  42.50");
    EXPECT_EQ(data.messages.back().text, u"two words");
    EXPECT_TRUE(data.messages.back().received);

    // The phones' world goes on across a boot: the call under way, range, signal and battery.
    ASSERT_TRUE(run("boot\nexpect phone active\n")) << errors.str();
    // The answered call from 555 is still under way after the boot, as are the kestrel phone's
    // range and the pebble's signal.
    EXPECT_EQ(world(dana).call.number, u"555");
    EXPECT_EQ(world(pebble).signal, 2);
    EXPECT_FALSE(world(kestrel).in_range);
    // A dial gives an outgoing call, and 'phone answer' then stands for the far party picking up,
    // which makes it active.
    ASSERT_TRUE(run("phone hangup\nphone dial 10086\nexpect phone outgoing\nphone answer\nexpect phone active\n"
                    "phone remove Ray's Pebble\n"))
        << errors.str();
    // phone() returns an empty value once the phone is removed.
    EXPECT_FALSE(phones().phone(pebble));
}

// No script command links the device: the device's side is played here as the manager plays it.
TEST_F(PhoneCommandTest, PhoneDataReplacesThePhonesDataFromAFileAndKeepsItsIdentity)
{
    // Writes a host file beside the simulator's root, named with the process id so that concurrent
    // runs of the tests do not share it, and returns its path as a string.
    auto host = [&](const char* name, const std::string& text) {
        auto path = root.parent_path() / ("kivo-sim-" + std::to_string(::getpid()) + "-" + name);
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    };
    // A phone's whole text form: the identity, PIN, pairing and functions in it are not taken.
    std::string identity = "name\tImposter\naddress\tFFFFFFFFFFFF\npin\t0000\npaired\tno\n"
                           "functions\t000000000000000000000000000000000000000000000000\n";
    // One line of each kind the data holds: a contact, a call, a message, a folder and a file,
    // with their fields separated by tabs.
    std::string data = "contact\t1\tSM1\t17=Zoe\t1=5550101\n"
                       "call\tMC\t2024-05-01 08:00:00\t5550101\tZoe\n"
                       "sms\tin\t3\t2024-05-01 08:01:00\t5550101\tCall me\n"
                       "folder\t/Notes\t2024-05-01 08:02:00\n"
                       "file\t/Notes/list.txt\t12\t2024-05-01 08:03:00\n";
    auto good = host("good.phone", identity + data);
    // prepare() readies the device without a boot, so the world's phones can be read before the
    // 'phone data' line runs.
    ASSERT_TRUE(simulator.prepare());
    auto before = *phones().phone(dana);
    // Before the boot it prepares the device the boot starts.
    ASSERT_TRUE(run("phone data \"dana's lumo\" " + good + "\nboot\n")) << errors.str();
    auto after = *phones().phone(dana);
    // Only the data lists change. The phone's identity, PIN, pairing and functions stay as they
    // were before, whatever the file's first lines say.
    PhoneData expected = before;
    expected.contacts = { { 1, "SM1", { { 17, u"Zoe" }, { 1, u"5550101" } } } };
    expected.calls = { { CallList::Missed, { 2024, 5, 1, 8, 0, 0 }, u"5550101", u"Zoe" } };
    expected.messages = { { true, 3, { 2024, 5, 1, 8, 1, 0 }, u"5550101", u"Call me" } };
    expected.files = { { u"/Notes", true, 0, { 2024, 5, 1, 8, 2, 0 } }, { u"/Notes/list.txt", false, 12, { 2024, 5, 1, 8, 3, 0 } } };
    EXPECT_EQ(after, expected);
    // The phone's stored file holds it, as after every other change.
    std::ifstream stored(root / "phones" / "001A2B3C4D5E.phone", std::ios::binary);
    std::stringstream text;
    text << stored.rdbuf();
    PhoneData reread;
    EXPECT_EQ(PhoneTextForm::read(text.str(), reread), 0u);
    EXPECT_EQ(reread, expected);

    // Lines that cannot be read leave the phone as it was.
    auto bad = host("bad.phone", "contact\t1\tSM2\t17=Yan\ncall\tXX\t2024-05-01 08:00:00\t1\tA\nsms\tin\n");
    struct Case {
        std::string line;
        std::string error; // a part of the message
    } cases[] = {
        { "phone data " + bad, "usage: phone data NAME HOSTFILE" },
        { "phone data Nobody " + good, "no phone named \"Nobody\" (the phones: Dana's Lumo, Office Kestrel)" },
        { "phone data \"Dana's Lumo\" " + good + ".missing", "cannot read the host file " + good + ".missing" },
        { "phone data \"Dana's Lumo\" " + bad, "2 lines of " + bad + " cannot be read as a phone's data (docs/world/phones.md); Dana's Lumo is left as it was" },
    };
    for (auto& c : cases) {
        auto error = runner.run_line(c.line);
        ASSERT_TRUE(error.has_value()) << c.line;
        EXPECT_NE(error->find(c.error), std::string::npos) << c.line << "\n  " << *error;
    }
    // After every failed load the phone still holds what the good file set.
    EXPECT_EQ(*phones().phone(dana), expected);
    std::filesystem::remove(good);
    std::filesystem::remove(bad);
}

TEST_F(PhoneCommandTest, TheDevicesSideIsExpectedAsTheManagerLeavesIt)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    // The recorder stands in for the device's side. It is subscribed before the connect, so it
    // receives every report the connected phone sends from then on.
    auto recorder = std::make_shared<Recorder>();
    phones().subscribe(recorder);
    // The radio goes on before the connect, so 'expect bt on' and 'expect phone connected' see the
    // state this test, acting as the manager, leaves.
    phones().set_radio_power(true);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    ASSERT_TRUE(run("expect bt on\n"
                    "expect phone connected\n"
                    "expect phone connected Dana's Lumo\n"
                    "expect phone disconnected Office Kestrel\n"
                    "phone ring 13912345678\n"))
        << errors.str();
    // The connected phone is named in the error, whether no phone or another phone was expected.
    EXPECT_EQ(runner.run_line("expect phone disconnected"), "expected no phone connected, found Dana's Lumo connected");
    EXPECT_EQ(runner.run_line("expect phone connected Office Kestrel"), "expected Office Kestrel connected, found Dana's Lumo connected");
    // The device hears the ring and the message of the script.
    ASSERT_TRUE(run("phone sms 10086 hello\n")) << errors.str();
    {
        std::lock_guard guard(recorder->lock);
        // The ring reached the device as an incoming call carrying the caller's name from the
        // phone's contacts, and the message arrived with its text.
        ASSERT_FALSE(recorder->calls.empty());
        EXPECT_EQ(recorder->calls[0].state, CallState::Incoming);
        EXPECT_EQ(recorder->calls[0].name, u"Bao Chen");
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].message.text, u"hello");
    }
    // The device answers and sends the tones, and the expectations then read the far party's side
    // of the call.
    ASSERT_EQ(phones().answer_on_device(), PhoneError::None);
    ASSERT_EQ(phones().send_dtmf(u"12#"), PhoneError::None);
    EXPECT_TRUE(run("expect phone active\nexpect phone dtmf 12#\n")) << errors.str();
    // The tones expected must equal all the tones heard: 12 is refused even though it begins 12#.
    EXPECT_EQ(runner.run_line("expect phone dtmf 12"),
        "expected Dana's Lumo's far party to have heard the tones 12, found 12# (its call active (13912345678 Bao Chen))");
    // Out of range the link drops; the call is the phone's and goes on.
    EXPECT_TRUE(run("phone range out\nexpect phone disconnected\nexpect phone active Dana's Lumo\nexpect bt on\n")) << errors.str();
    // With the radio off, 'expect bt' follows it, while the call itself stays the phone's.
    phones().set_radio_power(false);
    EXPECT_TRUE(run("expect bt off\n")) << errors.str();
    // Unsubscribed by raw pointer. The shared_ptr keeps the recorder alive until the end of the
    // test.
    phones().unsubscribe(recorder.get());
}

TEST_F(PhoneCommandTest, CallChangesJoinedByThenReachTheDeviceOneAfterTheOther)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    auto recorder = std::make_shared<Recorder>();
    phones().subscribe(recorder);
    phones().set_radio_power(true);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    // A caller's name keeps the word; after answer, hangup and dial it joins the next command on.
    ASSERT_TRUE(run("phone ring 555 Mum then Dad\n")) << errors.str();
    // In a ring line the caller's name takes the rest of the line, and 'then' is kept as part of
    // the name.
    EXPECT_EQ(world(dana).call.name, u"Mum then Dad");
    // After answer, hangup and dial, each 'then' starts the next phone command with the rest of
    // the line. One line gives answer and hangup, the other dial, hangup and dial again, so the
    // phone ends on an outgoing call to 10010.
    ASSERT_TRUE(run("phone answer then hangup\nphone dial 10086 then hangup then dial 10010\n")) << errors.str();
    EXPECT_EQ(world(dana).call.state, CallState::Outgoing);
    EXPECT_EQ(world(dana).call.number, u"10010");
    {
        std::lock_guard guard(recorder->lock);
        std::vector<CallState> states;
        for (auto& call : recorder->calls)
            states.push_back(call.state);
        // Six reports for the six changes, in order: the ring, the answer, the hangup, the first
        // dial, its hangup and the second dial.
        const std::vector<CallState> expected { CallState::Incoming, CallState::Active, CallState::Idle, CallState::Outgoing,
            CallState::Idle, CallState::Outgoing };
        EXPECT_EQ(states, expected);
    }
    // A 'then' with nothing after it makes the whole line a usage error of the first command.
    EXPECT_EQ(runner.run_line("phone hangup then"), "usage: phone hangup");
    // The hangup runs and succeeds before the answer finds no call. The idle state afterwards
    // shows that the first part took effect.
    EXPECT_EQ(runner.run_line("phone hangup then answer"), "cannot answer on Dana's Lumo: no such call");
    EXPECT_EQ(world(dana).call.state, CallState::Idle);
    phones().unsubscribe(recorder.get());
}

TEST_F(PhoneCommandTest, TheCallsSoundTheSpeakersVolumeAndTheCallListsAreExpectedAsLeft)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    phones().set_radio_power(true);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    struct Case {
        const char* line;
        const char* error; // a part of the message
    } refused[] = {
        { "expect call-audio", "usage: expect call-audio device|phone [NAME]" },
        { "expect call-audio loud", "usage: expect call-audio device|phone [NAME]" },
        { "expect call-audio device", "expected the sound of Dana's Lumo's call on the device, found no call" },
        { "expect call-audio phone Nobody", "no phone named \"Nobody\"" },
        { "expect speaker-volume", "usage: expect speaker-volume N (0 to 15)" },
        { "expect speaker-volume 16", "usage: expect speaker-volume N (0 to 15)" },
        // The default volume is no proof that the device set one.
        { "expect speaker-volume 5", "expected the speaker's volume 5, found it never set since the device started" },
        { "expect phone-calls dialled", "usage: expect phone-calls dialled|received|missed NUMBER..." },
        { "expect phone-calls sent 10086", "usage: expect phone-calls dialled|received|missed NUMBER..." },
    };
    for (auto& c : refused) {
        auto error = runner.run_line(c.line);
        ASSERT_TRUE(error.has_value()) << c.line;
        EXPECT_NE(error->find(c.error), std::string::npos) << c.line << "\n  " << *error;
    }
    // The test plays the device setting the volume. Only after that does the expectation compare
    // numbers instead of refusing for lack of any setting.
    phones().set_speaker_volume(9);
    EXPECT_TRUE(run("expect speaker-volume 9\n")) << errors.str();
    EXPECT_EQ(runner.run_line("expect speaker-volume 5"), "expected the speaker's volume 5, found 9");

    // Answered on the device the call sounds there, until it moves to the handset.
    ASSERT_TRUE(run("phone ring 13912345678\n")) << errors.str();
    // A call answered on the device sounds there, and its number enters the received list.
    ASSERT_EQ(phones().answer_on_device(), PhoneError::None);
    EXPECT_TRUE(run("expect call-audio device\nexpect phone-calls received 13912345678\n")) << errors.str();
    EXPECT_EQ(runner.run_line("expect call-audio phone"),
        "expected the sound of Dana's Lumo's call on the handset, found it on the device (the call active (13912345678 Bao Chen))");
    // transfer_audio(false) moves the call's sound to the handset.
    ASSERT_EQ(phones().transfer_audio(false), PhoneError::None);
    EXPECT_TRUE(run("expect call-audio phone Dana's Lumo\n")) << errors.str();

    // Dialled on the handset (a code with its '#'), and a ring never answered.
    EXPECT_TRUE(run("phone hangup\n"
                    "phone dial 10086\n"
                    "phone hangup\n"
                    "phone dial #31#10010 # the caller's number hidden\n"
                    "expect call-audio phone\n"
                    "phone hangup\n"
                    "phone ring 10000\n"
                    "phone hangup\n"
                    "expect phone-calls dialled #31#10010 10086\n"
                    "expect phone-calls missed 10000\n"
                    "expect phone-calls received 13912345678\n"))
        << errors.str();
    // The dialled list is newest first, so naming the older call first fails.
    auto error = runner.run_line("expect phone-calls dialled 10086 #31#10010");
    ASSERT_TRUE(error);
    // rfind with position 0 checks that the error begins with this text, whatever may follow it.
    EXPECT_EQ(error->rfind("expected Dana's Lumo's dialled calls to begin with 10086 #31#10010 (the newest first), found #31#10010, 10086", 0), 0u)
        << *error;
    // The unanswered ring went to the missed list, so the received list still begins with the
    // earlier answered call.
    error = runner.run_line("expect phone-calls received 10000");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("expected Dana's Lumo's received calls to begin with 10000 (the newest first), found 13912345678", 0), 0u) << *error;
}

TEST_F(PhoneCommandTest, TheWindowsKeysActOnTheCurrentPhone)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    // PhoneCommands carries out the window's key actions on the current phone. Each returns no
    // value when it succeeds, or else the error text.
    PhoneCommands keys(simulator);
    // F6: a call from the first contact's number; F7 answers, F8 ends it.
    ASSERT_EQ(keys.ring_from_contact(), std::nullopt);
    EXPECT_EQ(world(dana).call.state, CallState::Incoming);
    EXPECT_EQ(world(dana).call.number, u"13800138000");
    // A second ring while the first still rings is refused with the phone-has-a-call error.
    EXPECT_EQ(keys.ring_from_contact(), "cannot ring Dana's Lumo: the phone has a call");
    ASSERT_EQ(keys.answer(), std::nullopt);
    EXPECT_EQ(world(dana).call.state, CallState::Active);
    ASSERT_EQ(keys.hang_up(), std::nullopt);
    EXPECT_EQ(world(dana).call.state, CallState::Idle);
    // F9: a message from the same number; F10 out of range and back.
    ASSERT_EQ(keys.sms_from_contact(), std::nullopt);
    // The message comes from the same first contact's number and carries
    // PhoneCommands::sample_sms_text.
    EXPECT_EQ(phones().phone(dana)->messages.back().number, u"13800138000");
    EXPECT_EQ(phones().phone(dana)->messages.back().text, PhoneCommands::sample_sms_text);
    // Each toggle flips the current phone's range, so two toggles bring it back in range.
    ASSERT_EQ(keys.toggle_range(), std::nullopt);
    EXPECT_FALSE(world(dana).in_range);
    ASSERT_EQ(keys.toggle_range(), std::nullopt);
    EXPECT_TRUE(world(dana).in_range);
    // A phone without contacts is called from a fixed number.
    ASSERT_TRUE(run("phone remove Dana's Lumo\nphone add Bare 0A0B0C0D0E0F Plain\nphone pair Bare\n")) << errors.str();
    // The added phone has no contacts, so the ring comes from PhoneCommands::fallback_number. The
    // new phone is the one acted on because the only other paired phone was removed.
    ASSERT_EQ(keys.ring_from_contact(), std::nullopt);
    EXPECT_EQ(world(0x0A0B0C0D0E0Full).call.number, PhoneCommands::fallback_number);
}

TEST_F(PhoneCommandTest, TheStripShowsTheRadioThePhonesAndTheirCalls)
{
    // Set up before the connect: the kestrel phone out of range, signal 1 on the current phone,
    // and a ring from 10086.
    ASSERT_TRUE(run("boot\nphone range out Office Kestrel\nphone signal 1\nphone ring 10086\n")) << errors.str();
    phones().set_radio_power(true);
    ASSERT_EQ(phones().connect(dana), PhoneError::None);
    // The strip's view is built from the phones' state alone. Here it has two phones, with the
    // connected, current one at index 0.
    auto view = bluetooth_strip_view(phones());
    EXPECT_TRUE(view.radio_on);
    ASSERT_EQ(view.phones.size(), 2u);
    auto& lumo = view.phones[0];
    EXPECT_EQ(lumo.name, u"Dana's Lumo");
    EXPECT_TRUE(lumo.connected && lumo.current && lumo.paired && lumo.in_range);
    EXPECT_EQ(lumo.signal, 1);
    EXPECT_EQ(lumo.call, CallState::Incoming);
    EXPECT_EQ(lumo.number, u"10086");
    // The caller's name is the phone's own contact for 10086.
    EXPECT_EQ(lumo.caller, u"Voicemail");
    auto& office = view.phones[1];
    // The second phone is neither in range nor paired, connected or current, and has no call.
    EXPECT_FALSE(office.in_range || office.paired || office.connected || office.current);
    EXPECT_EQ(office.call, CallState::Idle);

    // The window's shot holds the screen at twice its size with the strip under it.
    ASSERT_TRUE(run("shot window w.png\nshot strip s.png\n")) << errors.str();
    // Both shots land in the shots folder that options() gave the simulator.
    EXPECT_TRUE(std::filesystem::exists(root / "shots" / "w.png"));
    EXPECT_TRUE(std::filesystem::exists(root / "shots" / "s.png"));
    BluetoothStrip strip;
    auto picture = window_picture(simulator.device(), strip);
    // Twice the screen's size: 960 wide, and 544 plus the strip's own height tall.
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 544 + BluetoothStrip::height);
    // A lone word stays the screen's shot into a file of that name.
    EXPECT_EQ(runner.run_line("shot window"), std::nullopt);
    // 'screen' is not a kind of shot, so with a file name after it the line is a usage error.
    EXPECT_EQ(runner.run_line("shot screen s.png"), "usage: shot [window|strip] FILE");
    // A file name that leads out of the shots folder is refused.
    EXPECT_EQ(runner.run_line("shot strip ../s.png"), "a shot goes inside the shots folder: ../s.png is not a path within it");
}

namespace {

// The box's layout file on the device's NAND. The test copies it there with 'put' before the asker
// starts.
constexpr const char16_t* question_file = u"\\NAND\\question.ini";
// A panel with two buttons whose names, Retry and Cancel, are what a script's 'answer question'
// matches.
constexpr const char* question_ini = "[panel]\nrect=90,66,390,206\n"
                                     "[layout]\ncount=2\nButton1=yes\nButton2=no\n"
                                     "[yes]\nname=Retry\nrect=20,80,140,130\n"
                                     "[no]\nname=Cancel\nrect=160,80,280,130\n";

// Asks two questions in a row and writes each answer to the debug output.
int asker(std::u16string_view)
{
    // Two boxes in a row: the first is answered by the answer given before it, and the second has
    // to wait for one.
    for (int i = 0; i < 2; ++i) {
        // Set in advance, so a box that wrote no button name would leave 'old' in the debug line.
        WCHAR answer[16] = u"old";
        // The answer buffer holds 16 characters. The result and the buffer's text both go into the
        // debug line the script expects.
        int result = ZolMessageBoxEx(answer, 16, question_file, u"Dial-up failed. Retry?", nullptr);
        OutputDebugString((u"question answered " + to_utf16(std::to_string(result)) + u" " + answer + u"\r\n").c_str());
    }
    return 0;
}

} // namespace

TEST_F(PhoneCommandTest, AScriptAnswersQuestionBoxesByTheButtonsName)
{
    // The host copy is named with the process id and removed once 'put' has copied it onto the
    // device.
    auto host_file = root.parent_path() / ("kivo-sim-question-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(host_file) << question_ini;
    ASSERT_TRUE(run("boot\nput \\NAND\\question.ini " + host_file.string() + "\n")) << errors.str();
    std::filesystem::remove(host_file);
    // Registered as a program and installed, so that 'start' can launch the asker.
    simulator.device().programs().add(u"\\NAND\\App\\asker.exe", asker);
    simulator.device().component<ProgramImages>().install();
    // The first box takes the answer given before it; the second stays open until one comes.
    EXPECT_TRUE(run("answer question cancel\n"
                    "start \\NAND\\App\\asker.exe\n"
                    "expect debug question answered 1 Cancel\n"
                    "expect no-debug question answered\n"
                    "answer question Retry\n"
                    "expect debug question answered 1 Retry\n"))
        << errors.str();
    // Without a name the 'answer question' form explains what the name is. An unknown word after
    // 'answer' lists both forms.
    EXPECT_EQ(runner.run_line("answer question"), "usage: answer question NAME (the name of a button of the question box)");
    EXPECT_EQ(runner.run_line("answer Maybe"), "usage: answer OK|Cancel|Yes|No|Abort|Retry|Ignore | answer question NAME");
}

TEST_F(PhoneCommandTest, APhonesModuleAndSyncmlSettingsAreSetByName)
{
    ASSERT_TRUE(run("boot\n"
                    "phone module \"Office Kestrel\" Orbsync.dll z\n"
                    "phone syncml \"Office Kestrel\" max-msg-size 2000\n"
                    "phone syncml \"Office Kestrel\" never-final yes\n"))
        << errors.str();
    // Besides the three values the lines set, the events store name is checked as the phone holds
    // it after the module is set.
    auto kestrel_data = *phones().phone(kestrel);
    EXPECT_EQ(kestrel_data.module, u"Orbsync.dll");
    EXPECT_EQ(kestrel_data.syncml.stores.events, "Agenda");
    EXPECT_TRUE(kestrel_data.syncml.settings.orbsync_z);
    EXPECT_EQ(kestrel_data.syncml.settings.max_msg_size, 2000u);
    EXPECT_TRUE(kestrel_data.syncml.settings.never_final);
    // The module must be one of the two names, and 'z' is accepted with Orbsync.dll only. A
    // setting's value must be one the phone accepts: 100 is refused for max-msg-size where 2000
    // was taken.
    const std::pair<const char*, const char*> cases[] {
        { "phone module \"Office Kestrel\" Jexa.dll", "usage: phone module NAME Orbsync.dll|Pluvo.dll [z]" },
        { "phone module \"Office Kestrel\" Pluvo.dll z", "only an Orbsync.dll phone is reached through the OrbsyncZ starts" },
        { "phone syncml \"Office Kestrel\" max-msg-size 100", "not a SyncML setting of Office Kestrel: max-msg-size 100" },
        { "phone syncml \"Office Kestrel\" colour blue", "not a SyncML setting of Office Kestrel: colour blue" },
        { "phone syncml \"Office Kestrel\" capacity", "usage: phone syncml NAME SETTING VALUE" },
    };
    for (auto& [line, message] : cases) {
        auto error = runner.run_line(line);
        ASSERT_TRUE(error.has_value()) << line;
        EXPECT_NE(error->find(message), std::string::npos) << line << "\n  " << *error;
    }
}

TEST_F(PhoneCommandTest, EditsOnTheHandsetChangeItsDataAndAreStampedForTheNextSync)
{
    ASSERT_TRUE(run("boot\n"
                    "phone edit contact add \"Zoe Park\" 5550123\n"
                    "expect phone contact Zoe Park\n"
                    "phone edit contact change \"bao chen\" 13900000000\n"
                    "expect phone contact 13900000000\n"
                    "expect phone contact 13912345678 absent\n"
                    "phone edit contact remove \"Carlos Ruiz\"\n"
                    "expect phone contact Carlos absent\n"
                    "phone edit event add \"Team lunch\" Roof terrace\n"
                    "expect phone event Roof terrace\n"
                    "phone edit todo add \"Buy stamps\"\n"
                    "phone edit todo change \"Buy stamps\" done\n"
                    "expect phone todo Buy stamps\n"
                    "expect phone sms Friday works sent\n"
                    "expect phone sms balance inbox\n"
                    "expect phone sms Zoe absent\n"))
        << errors.str();
    auto data = *phones().phone(dana);
    // Finds the SyncML stamp of the contact with this luid, or returns a default stamp when none
    // exists, so a missing stamp reads as neither created nor changed.
    auto stamp_of = [&](std::string luid) {
        auto& stamps = data.syncml.stamps;
        auto found = std::find_if(stamps.begin(), stamps.end(), [&](const SyncmlItemStamp& s) { return s.kind == SyncmlKind::Contact && s.luid == luid; });
        return found == stamps.end() ? SyncmlItemStamp {} : *found;
    };
    // The added contact is found by its display name. Its location is the luid its stamp is filed
    // under.
    auto added = std::find_if(data.contacts.begin(), data.contacts.end(), [](const PhoneContact& c) { return c.display_name() == u"Zoe Park"; });
    ASSERT_NE(added, data.contacts.end());
    EXPECT_TRUE(added->has_number(u"5550123"));
    // New since any sync (created), changed, and gone: what a change read tells apart.
    EXPECT_GT(stamp_of(added->location).created, 0u);
    // SM2 and SM3 are the locations of the changed and the removed contact. A change gets a
    // changed stamp but no created one, and a removal leaves one deletion record.
    EXPECT_EQ(stamp_of("SM2").created, 0u);
    EXPECT_GT(stamp_of("SM2").changed, 0u);
    ASSERT_EQ(data.syncml.deletions.size(), 1u);
    EXPECT_EQ(data.syncml.deletions[0].luid, "SM3");
    ASSERT_EQ(data.todos.size(), 1u);
    EXPECT_TRUE(data.todos[0].done);
    ASSERT_EQ(data.events.size(), 1u);
    EXPECT_EQ(data.events[0].location, u"Roof terrace");

    const std::pair<const char*, const char*> cases[] {
        { "phone edit contact", "usage: phone edit contact|event|todo add|change|remove NAME [VALUE]" },
        { "phone edit song add Tune", "usage: phone edit" },
        { "phone edit contact rename \"Zoe Park\" Zed", "usage: phone edit" },
        { "phone edit contact change \"Zoe Park\"", "usage: phone edit" },
        { "phone edit contact remove \"Zoe Park\" now", "usage: phone edit" },
        { "phone edit contact remove Nobody", "Dana's Lumo holds no contact \"Nobody\"" },
        { "phone edit contact add \"zoe park\"", "Dana's Lumo holds the contact \"zoe park\" already" },
        { "phone edit todo change \"Buy stamps\" soon", "cannot change the to-do \"Buy stamps\" on Dana's Lumo: a name or value out of bounds" },
        { "expect phone contact Zoe Park absent", "expected Dana's Lumo to hold no contact with \"Zoe Park\", found one" },
        { "expect phone todo Buy milk", "expected Dana's Lumo to hold a to-do with \"Buy milk\", found none" },
        { "expect phone sms Friday works inbox", "expected Dana's Lumo to hold a message with \"Friday works\" in the inbox, found one in sent" },
        { "expect phone sms balance sent", "in the sent messages, found one in inbox" },
        { "expect phone sms balance", "usage: expect phone sms TEXT inbox|sent|absent" },
    };
    for (auto& [line, message] : cases) {
        auto error = runner.run_line(line);
        ASSERT_TRUE(error.has_value()) << line;
        EXPECT_NE(error->find(message), std::string::npos) << line << "\n  " << *error;
    }
    // None of the refused lines changed the phone: its data equals the copy taken before them.
    EXPECT_EQ(*phones().phone(dana), data);
}

// The 5500's sent messages make Pluvo wait 30 s after the add, on the device's clock; the handset
// operations a line gets wrong are refused by the manager before anything reaches the phone.
TEST_F(PhoneCommandTest, ASyncmlPhonesItemOperationsTakeDeviceTimeAndRefuseBadArguments)
{
    // This model's phone is reached through its SyncML module. Four seconds after the boot,
    // reading its messages reports a count of 3.
    ASSERT_TRUE(run("phone add \"Sport\" 00:12:FB:00:00:88 5500\n"
                    "phone pair \"Sport\"\n"
                    "phone default \"Sport\"\n"
                    "boot\n"
                    "wait 4000\n"
                    "handset sms\n"
                    "expect debug handset: PLUVO_InitSMSGet = 1 count 3\n"))
        << errors.str();
    // Measures, on the device's clock in milliseconds, how long a line and the wait for its add
    // result take.
    auto took = [&](const std::string& line) {
        uint64_t before = simulator.device().clock().now_ms();
        EXPECT_TRUE(run(line + "\nexpect debug handset: PLUVO_AddSMS = 1\n")) << errors.str();
        return simulator.device().clock().now_ms() - before;
    };
    uint64_t sent = took("handset sms add 10086 \"Sent one\" ./sent/ sent");
    // Adding a sent message costs at least the 30 s wait.
    EXPECT_GE(sent, 30'000u);
    // Neither a retry (a second apart) nor a second pause.
    EXPECT_LT(sent, 31'000u);
    // Adding an inbox message involves no such wait and takes under a second.
    EXPECT_LT(took("handset sms add 10086 \"Read one\" inbox read"), 1'000u);

    // Each line has one argument the manager refuses, such as a missing state, a missing field, a
    // malformed date or number, or an unknown kind.
    const std::string refused[] = {
        "handset sms add 10086 \"Text\" inbox unread",
        "handset sms add 10086 \"Text\" inbox",
        "handset sms delete first",
        "handset event add 2026-12-24 20261224T200000 \"Carols\"",
        "handset event add 20261224T180000 20261224T2000 \"Carols\"",
        "handset todo add",
        "handset item note 1",
        "handset item sms 1x",
        "handset contact add \"Zoe Park\"",
        "handset changes todo",
        // A location too long for the record's 100 bytes is not cut short into another number.
        "handset contact delete " + std::string(100, '1'),
    };
    // The two expectations after each line fail if that line reached the phone.
    for (auto& line : refused) {
        // No export was called since the last line that matched.
        EXPECT_TRUE(run(line + "\nexpect no-debug PLUVO_\nexpect debug = 37 (2021)\n")) << line << ": " << errors.str();
    }
    // None of the refused adds of "Text" left a message on the phone.
    EXPECT_TRUE(run("expect phone sms Text absent\n")) << errors.str();
}
