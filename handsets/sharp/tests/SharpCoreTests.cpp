/*
 * Drives the Sharp driver library through its exported functions, with ScriptedSend standing in
 * for the link: each test scripts the answers in order and then checks the frames the driver sent.
 * The fixture loads the library, sets feature 17 and connects. The tests cover naming the model
 * from the modem identity, plus the OBEX device-information read. They also cover switching the
 * link between AT and OBEX mode, the exports refused in OBEX mode, the connection checks,
 * initialisation and the stub exports. Terminate between cases clears what the driver learned
 * about the handset.
 */
#include "handsets/sharp/CSharpApp.h"
#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpModels.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace handset::test;
using namespace std::string_literals;

namespace {

const Answer ok { "\r\nOK\r\n" };

// The modem's reply shape: the line, then a final OK, each framed by CR LF.
Answer at_reply(const std::string& line)
{
    return { "\r\n" + line + "\r\n\r\nOK\r\n" };
}

// The OBEX requests of a device-information read, as the phone's object store answers them: a
// session with a Connection Id, the text in two parts, and the session's end.
std::vector<Answer> device_information(const std::string& text)
{
    // For an odd length the second half is one byte longer. The 17-byte "MOD:GX25 Series\r\n"
    // splits into 8 and 9, giving length bytes 11 and 12.
    std::string first = text.substr(0, text.size() / 2);
    std::string second = text.substr(text.size() / 2);
    // Only the low length byte is set, so each half must stay under 253 bytes. The Connection Id
    // given with the session's acceptance is the one the driver later sends with its disconnect,
    // and the last, empty Success answers that disconnect.
    return {
        { "\x10\x00\x03\x20\xCB\x00\x00\x00\x01"s, 0xA0 },
        { "\x48\x00"s + static_cast<char>(first.size() + 3) + first, 0x90 },
        { "\x49\x00"s + static_cast<char>(second.size() + 3) + second, 0xA0 },
        { "", 0xA0 },
    };
}

// The GET that asks for the device information: Name, Type and the Application Parameters.
const std::string devinfo_get = [] {
    // Length 0x2B = 43: three header bytes, plus the 19 characters at two bytes each (38), plus a
    // two-byte terminator.
    std::string name = "\x01\x00\x2B"s;
    for (char c : std::string("telecom/devinfo.txt"))
        name += "\0"s + c;
    name += "\0\0"s;
    // The Type length 16 is 3 + 12 characters + a terminating zero, and the last header's 9 is 3 +
    // 6 bytes.
    return name + "\x42\x00\x10text/x-vCard\0"s + "\x4C\x00\x09\x01\x04\x00\x00\x00\x01"s;
}();

int g_registered = 0;
int register_incoming(ReplyHandlerFn call, ReplyHandlerFn sms)
{
    // Adds one only when both ATGEN handlers are the ones passed.
    g_registered += call == ATGEN_ReplyIncomingCall && sms == ATGEN_ReplyIncomingSMS;
    return DRV_OK;
}

class SharpCore : public ::testing::Test {
protected:
    SharpCore()
    {
        module = LoadLibrary(u"Sharp.dll");
        EXPECT_NE(module, nullptr) << GetLastError();
        phone.features[17] = 1;
        connect();
    }
    ~SharpCore() override { FreeLibrary(module); }

    void connect()
    {
        // An empty script afterwards means a test starts with no leftover answers.
        EXPECT_EQ(SetConnectparameter(0, &phone, nullptr, ScriptedSend::send, 0, register_incoming), DRV_OK);
        ScriptedSend::script({});
    }

    static CSharpApp& app() { return CSharpApp::Get(); }

    // GetModel with the answers given; the model text it gave.
    std::string model(std::vector<Answer> answers, int result = DRV_OK)
    {
        // Filling with '#' makes a result that is never zero-terminated show as '#' characters
        // rather than a chance empty string. The unanswered check proves every scripted answer was
        // used.
        ScriptedSend::script(std::move(answers));
        char text[260];
        std::memset(text, '#', sizeof(text));
        EXPECT_EQ(GetModel(text), result);
        EXPECT_EQ(ScriptedSend::unanswered(), 0u);
        return text;
    }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    HMODULE module = nullptr;
    PhoneInfoRecord phone {};
};

std::u16string model_of(const PhoneInfoRecord& phone)
{
    return phone.model;
}

} // namespace

TEST_F(SharpCore, ModemIdentityAndDeviceInformationGiveTheModelAndItsCapabilities)
{
    struct Case {
        std::string identity;
        std::string devinfo; // empty: not read
        std::string name;
        std::vector<int> capabilities;
    };
    const Case cases[] = {
        { "SHARP GX Mdm 4.02", "BEGIN:VCARD\r\nMOD:GX5 Series\r\nEND:VCARD\r\n", "GXT15", { 0 } },
        { "SHARP GX Mdm 4.10", "MOD:GX25 Series\r\n", "GXT25", {} },
        { "SHARP GX Mdm 4.10", "MOD:GX99 Prototype\r\n", "GX99 Prototype", {} },
        { "0003 SHARP mdm 2.1", "", "GXT300", { 1, 2, 3, 4, 5 } },
        { "SHARP GX mdm 3.0", "", "GX31", {} },
        { "SHARP GX Mdm 3.0", "", "ACME 1", {} },
    };
    for (auto& c : cases) {
        connect();
        // With a device-information read, the answers after the identity go to "AT", "AT+XLNK",
        // the OBEX exchange, the silent "\r" that goes back to AT mode, and a final "AT".
        std::vector<Answer> answers { at_reply(c.identity) };
        if (!c.devinfo.empty()) {
            answers.push_back(ok);
            answers.push_back(ok);
            auto obex = device_information(c.devinfo);
            answers.insert(answers.end(), obex.begin(), obex.end());
            answers.push_back(silence());
            answers.push_back(ok);
        } else if (c.name == "ACME 1") {
            answers.push_back(at_reply("ACME 1"));
        }
        // A MOD value that maps to no known name, as in "GX99 Prototype", is given back as it
        // stands.
        EXPECT_EQ(model(answers), c.name) << c.identity;
        EXPECT_EQ(model_of(phone), kivo::to_utf16(c.name)) << c.identity;
        EXPECT_EQ(app().m_capabilities, c.capabilities) << c.identity;
        // Terminate must empty the capabilities, or the next case would inherit them.
        EXPECT_EQ(Terminate(), DRV_OK);
        EXPECT_TRUE(app().m_capabilities.empty());
    }
}

TEST_F(SharpCore, TheDeviceInformationIsReadByteExactOnceAConnectionAndAgainAfterAReconnection)
{
    std::vector<Answer> first { at_reply("SHARP GX Mdm 4.02"), ok, ok };
    auto obex = device_information("MOD:GX25 Series\r\n");
    first.insert(first.end(), obex.begin(), obex.end());
    first.push_back(silence());
    first.push_back(ok);
    EXPECT_EQ(model(first), "GXT25");
    // The second GET carries no headers, and the disconnect carries only the Connection Id from
    // the session's start.
    EXPECT_EQ(ScriptedSend::sent_bytes(),
        (std::vector<std::string> { "ATI\r", "AT\r", "AT+XLNK\r\0"s, "\x10\x00\x03\x20"s, devinfo_get, "", "\xCB\x00\x00\x00\x01"s, "\r",
            "AT\r" }));
    auto& frames = ScriptedSend::sent();
    // type, time-out, flag and the table's first word of each frame.
    struct Frame {
        int type, timeout, flag;
        std::string word;
    };
    const Frame expected[] = {
        { FRAME_AT, 4, 0, "ATI" },
        { FRAME_AT, 1, 0, "AT\r" },
        { FRAME_AT, 2, 0, "AT+XLNK" },
        { FRAME_CONNECT, 8, 1, "\x90" },
        { FRAME_GET_FINAL, 20, 1, "\x90" },
        { FRAME_GET_FINAL, 20, 1, "\x90" },
        { FRAME_DISCONNECT, 8, 1, "\x90" },
        { FRAME_AT, 1, 0, "" },
        { FRAME_AT, 2, 0, "AT\r" },
    };
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].type, expected[i].type) << i;
        EXPECT_EQ(frames[i].timeout, expected[i].timeout) << i;
        EXPECT_EQ(frames[i].flag, expected[i].flag) << i;
        EXPECT_EQ(frames[i].table.empty() ? "" : frames[i].table[0], expected[i].word) << i;
    }
    // The "\r" that leaves OBEX mode awaits nothing, so its silence does not fail the read.
    EXPECT_FALSE(frames[7].has_handler);
    EXPECT_EQ(app().m_bObexLink, 0);
    EXPECT_EQ(app().m_bXlnkDone, 0);
    EXPECT_EQ(app().m_bTransfer, 0);

    // Known now: only the identity is asked.
    EXPECT_EQ(model({ at_reply("SHARP GX Mdm 4.02") }), "GXT25");
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "ATI\r" }));

    // Another handset of the same identity after a reconnection is read afresh.
    Terminate();
    connect();
    std::vector<Answer> again { at_reply("SHARP GX Mdm 4.02"), ok, ok };
    obex = device_information("MOD:GX5 Series\r\n");
    again.insert(again.end(), obex.begin(), obex.end());
    again.push_back(silence());
    again.push_back(ok);
    EXPECT_EQ(model(again), "GXT15");
    EXPECT_EQ(app().m_capabilities, std::vector<int> { SHARP_CAP_ADDRESS_ONE_FIELD });
}

TEST_F(SharpCore, AFailedDeviceInformationReadLeavesTheLinkInAtModeAndGivesItsResult)
{
    // The phone refuses the session: 21, and the link goes back with the carriage return.
    EXPECT_EQ(model({ at_reply("SHARP GX Mdm 4.02"), ok, ok, { "", 0xC3 }, silence(), ok }, DRV_NOT_SUPPORTED), "");
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "ATI\r", "AT\r", "AT+XLNK\r\0"s, "\x10\x00\x03\x20"s, "\r", "AT\r" }));
    // The phone refuses the switch: its result, and the AT check twice when the first fails.
    EXPECT_EQ(model({ at_reply("SHARP GX Mdm 4.02"), ok, { "\r\nERROR\r\n" }, { "\r\nERROR\r\n" }, ok }, DRV_UNKNOWN), "");
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "ATI\r", "AT\r", "AT+XLNK\r\0"s, "AT\r", "AT\r" }));
    EXPECT_EQ(app().m_bObexLink, 0);
    // A silent identity query.
    EXPECT_EQ(model({ silence() }, DRV_TIMEOUT), "");
    EXPECT_TRUE(model_of(phone).empty());
}

TEST_F(SharpCore, APhoneThatNeverEndsTheObjectIsAskedAFewTimesOnly)
{
    // Each GET is answered Continue with an empty body, which alone is not an error.
    std::vector<Answer> answers { at_reply("SHARP GX Mdm 4.02"), ok, ok, { "\x10\x00\x03\x20\xCB\x00\x00\x00\x01"s, 0xA0 } };
    for (int i = 0; i < 9; ++i)
        answers.push_back({ "\x48\x00\x03"s, 0x90 });
    answers.insert(answers.end(), { { "", 0xA0 }, silence(), ok });
    EXPECT_EQ(model(answers, DRV_UNKNOWN_RESPONSE), "");
    auto& frames = ScriptedSend::sent();
    // The driver stops after nine GETs with DRV_UNKNOWN_RESPONSE, still ends the session and
    // returns to AT mode.
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](auto& frame) { return frame.type == FRAME_GET_FINAL; }), 9);
    EXPECT_EQ(frames.back().bytes, "AT\r");
    EXPECT_EQ(app().m_bObexLink, 0);
}

TEST_F(SharpCore, Gxt300SwitchesWithoutAWordAndLeavesObexWithABreak)
{
    EXPECT_EQ(model({ at_reply("0003 SHARP mdm 2.1") }), "GXT300");
    // "AT+XLNK" unanswered: an empty frame, unanswered too, and the link is in data mode.
    ScriptedSend::script({ ok, silence(), silence() });
    // The switch succeeds although neither "AT+XLNK" nor the empty follow-up frame is answered,
    // and both OBEX flags are set.
    EXPECT_EQ(app().SwitchToObex(), DRV_OK);
    auto& frames = ScriptedSend::sent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].bytes, "");
    EXPECT_EQ(frames[2].type, FRAME_AT);
    EXPECT_EQ(frames[2].timeout, 2);
    EXPECT_EQ(frames[2].flag, 0);
    EXPECT_TRUE(frames[2].table.empty());
    EXPECT_TRUE(frames[2].has_handler);
    EXPECT_EQ(app().m_bXlnkDone, 1);
    EXPECT_EQ(app().m_bObexLink, 1);

    // Back: a break (the empty frame with flag 1, nothing awaited), then "AT\r" until it is
    // answered, twice at most.
    DWORD before = GetTickCount();
    // sent() restarts with each script, so frames[0] is now the break. Its result is DRV_OK even
    // though one check answers ERROR and the other is silent.
    ScriptedSend::script({ silence(), { "\r\nERROR\r\n" }, silence() });
    EXPECT_EQ(app().SwitchToAt(), DRV_OK);
    // At least 50 ms passes between the break and the checks.
    EXPECT_GE(GetTickCount() - before, 50u);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "", "AT\r", "AT\r" }));
    EXPECT_EQ(frames[0].flag, 1);
    EXPECT_EQ(frames[0].timeout, 1);
    EXPECT_FALSE(frames[0].has_handler);
    EXPECT_EQ(app().m_bXlnkDone, 0);
    EXPECT_EQ(app().m_bObexLink, 0);
    EXPECT_EQ(app().m_bTransfer, 0);
}

TEST_F(SharpCore, InObexModeTheAtOnlyExportsRefuseUnsentWhileCallsAreForwarded)
{
    EXPECT_EQ(model({ at_reply("SHARP GX mdm 3.0") }), "GX31");
    ScriptedSend::script({ ok, ok });
    EXPECT_EQ(app().SwitchToObex(), DRV_OK);
    char text[260];
    PhoneDateTime date {};
    NetworkInfoRecord network {};
    SignalQualityRecord signal {};
    BatteryChargeRecord battery {};
    SmsStatusRecord status {};
    SmsRecord sms {};
    const std::pair<const char*, std::function<int()>> refused[] = {
        { "GetManufacturer", [&] { return GetManufacturer(text); } },
        { "GetModel", [&] { return GetModel(text); } },
        { "GetFirmware", [&] { return GetFirmware(text); } },
        { "GetIMEI", [&] { return GetIMEI(text); } },
        { "GetPhoneDateTime", [&] { return GetPhoneDateTime(&date); } },
        { "SetPhoneDateTime", [&] { return SetPhoneDateTime(&date); } },
        { "PhoneReset", [&] { return PhoneReset(1); } },
        { "GetNetworkInfo", [&] { return GetNetworkInfo(&network); } },
        { "GetSignalQuality", [&] { return GetSignalQuality(&signal); } },
        { "GetBatteryCharge", [&] { return GetBatteryCharge(&battery); } },
        { "SetIncomingCallBack", [&] { return SetIncomingCallBack(1, 1, 0); } },
        { "GetSMSStatus", [&] { return GetSMSStatus(&status); } },
        { "GetSMSMessage", [&] { return GetSMSMessage(&sms); } },
        { "GetNextSMSMessage", [&] { return GetNextSMSMessage(&sms, 1); } },
        { "AddSMS", [&] { return AddSMS(&sms); } },
        { "DeleteSMSMessage", [&] { return DeleteSMSMessage(&sms); } },
        { "SendSMSMessage", [&] { return SendSMSMessage(&sms); } },
    };
    // In OBEX mode each of these returns DRV_LINK_BUSY with nothing sent.
    for (auto& [name, call] : refused) {
        ScriptedSend::script({});
        EXPECT_EQ(call(), DRV_LINK_BUSY) << name;
        EXPECT_TRUE(ScriptedSend::sent().empty()) << name;
    }
    // Calls go out whatever the link's mode.
    int count = 0, state = 0, direction = 0;
    char number[64] = {};
    const std::tuple<const char*, std::function<int()>, std::string> forwarded[] = {
        { "DialVoice", [] { return DialVoice("0912345678"); }, "ATD0912345678;\r" },
        { "DialDTMF", [] { return DialDTMF("5"); }, "AT+VTS=5\r" },
        { "MemoryDial", [] { return MemoryDial(3); }, "ATD>3;\r" },
        { "CallWaiting", [] { return CallWaiting(1); }, "AT+CCWA=1,1\r" },
        { "CancelCall", [] { return CancelCall(7); }, "AT+CHUP\r" },
        { "AnswerCall", [] { return AnswerCall(7); }, "ATA\r" },
        { "ReDial", [] { return ReDial(7); }, "ATDL;\r" },
        { "QueryCurrentCall", [&] { return QueryCurrentCall(&count, &state, &direction, number); }, "AT+CLCC\r" },
    };
    // Call control still goes out as plain AT commands while the link is in OBEX mode.
    for (auto& [name, call, frame] : forwarded) {
        ScriptedSend::script({ ok });
        EXPECT_EQ(call(), DRV_OK) << name;
        EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { frame }) << name;
    }
    // These results do not depend on the link's mode.
    EXPECT_EQ(CheckSIMCard(), DRV_NOT_IMPLEMENTED);
    EXPECT_EQ(GetPhoneBitmap(), DRV_NOT_SUPPORTED);
    EXPECT_EQ(SetSMS(&sms), DRV_NOT_SUPPORTED);
}

TEST_F(SharpCore, CheckConnectStatusWaitsThenAsksTheImeiAndTheActivityInTurn)
{
    ScriptedSend::script({ at_reply("353456789012345"), at_reply("+CPAS: 0"), silence() });
    DWORD start = GetTickCount();
    // The first check takes at least 2000 ms. Successive checks ask the IMEI and the activity
    // status in turn, and a silent answer gives DRV_TIMEOUT.
    EXPECT_EQ(CheckConnectStatus(), DRV_OK);
    EXPECT_GE(GetTickCount() - start, 2000u);
    EXPECT_EQ(CheckConnectStatus(), DRV_OK);
    EXPECT_EQ(CheckConnectStatus(), DRV_TIMEOUT);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CGSN\r", "AT+CPAS\r", "AT+CGSN\r" }));
}

TEST_F(SharpCore, CheckConnectStatusDuringATransferAnswersFromAnotherThreadWithoutTouchingTheLink)
{
    ScriptedSend::script({ ok, ok });
    ASSERT_EQ(app().SwitchToObex(), DRV_OK);
    ScriptedSend::script({});
    // Static so the capture-less lambda can convert to a thread function pointer and still write
    // the result.
    static int checked;
    checked = 0;
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD {
            checked = CheckConnectStatus();
            return 0;
        },
        nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(checked, DRV_OK);
    // While the transfer flag is set, the check answers DRV_OK from the other thread without
    // sending anything.
    EXPECT_TRUE(ScriptedSend::sent().empty());

    // The transfer over but the link still in OBEX mode: it goes back, then the IMEI answers.
    CSharpApp::ClearFlag(app().m_bTransfer);
    ScriptedSend::script({ silence(), ok, at_reply("353456789012345") });
    EXPECT_EQ(CheckConnectStatus(), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "\r", "AT\r", "AT+CGSN\r" }));
    EXPECT_EQ(app().m_bObexLink, 0);
}

TEST_F(SharpCore, TheSessionBindsAndReleasesAsTheManagerExpects)
{
    // The two ATgen handlers of unsolicited indications were registered at once.
    EXPECT_GT(g_registered, 0);
    // Without feature 17 the manager hears (0, 1, 2); a stale OBEX mode is forgotten.
    static std::vector<std::tuple<int, int, int>> heard;
    heard.clear();
    // With feature 17 cleared the manager's callback receives (0, 1, 2) once, and the first
    // argument of SetConnectparameter is kept as m_nReserved.
    phone.features[17] = 0;
    EXPECT_EQ(SetConnectparameter(
                  5, &phone, [](int a, int b, int c) { heard.emplace_back(a, b, c); }, ScriptedSend::send, 0, register_incoming),
        DRV_OK);
    // A leftover OBEX flag is cleared by Initialise before it sends its five setup commands.
    CSharpApp::SetFlag(app().m_bObexLink);
    ScriptedSend::script({ ok, ok, ok, ok, ok });
    EXPECT_EQ(Initialise(), DRV_OK);
    EXPECT_EQ(heard, (std::vector<std::tuple<int, int, int>> { { 0, 1, 2 } }));
    EXPECT_EQ(app().m_bObexLink, 0);
    EXPECT_EQ(app().m_nReserved, 5);
    EXPECT_EQ(ScriptedSend::sent_bytes(),
        (std::vector<std::string> { "AT+CMGF=0\r", "AT\r", "AT+CMEE=1\r", "AT+CLIP=1\r", "AT+CNMI=2,1,0,0,0\r" }));
    // The cache files live in the temporary folder.
    EXPECT_EQ(std::u16string(app().m_szPhonebookCache), u"\\Temp\\zolPhk.tmp");
    EXPECT_EQ(std::u16string(app().m_szCalendarCache), u"\\Temp\\zolCalendar.tmp");
    EXPECT_EQ(std::u16string(app().m_szToDoCache), u"\\Temp\\zolToDo.tmp");
}

TEST_F(SharpCore, MessagesAndSyncStubsAnswerAsTheManagerExpects)
{
    // The engine's end of the listing is the export's success.
    SmsRecord sms {};
    // A bare OK, the end of the listing, counts as the export's success.
    ScriptedSend::script({ { "\r\nOK\r\n" } });
    EXPECT_EQ(GetNextSMSMessage(&sms, 1), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGL=4\r" }));

    BYTE started = 9;
    EXPECT_EQ(InitSyncPIM(1, 2, 3, 4, 5, &started), DRV_OK);
    EXPECT_EQ(started, 0);
    StoreInfoRecord first {}, third {};
    first.count = third.count = 4;
    // Records passed are set to a count of −1, and null records are accepted.
    EXPECT_EQ(InitSyncGetData(&first, nullptr, &third, nullptr, nullptr), DRV_OK);
    EXPECT_EQ(first.count, -1);
    EXPECT_EQ(third.count, -1);
    EXPECT_EQ(SyncGetNexUpdateToDoData(), DRV_NOT_SUPPORTED);
    EXPECT_EQ(SyncGetNexUpdateCalendarData(), DRV_NOT_SUPPORTED);
    EXPECT_EQ(SyncGetNextUpdatePhonbookData(), DRV_NOT_SUPPORTED);
    EXPECT_EQ(TerminateSyncPIM(), DRV_OK);
    // The file exports share one signature with no arguments, and each gives DRV_NOT_IMPLEMENTED.
    for (auto file : { GetNextFileFolder, GetFilePart, AddFilePart, GetFileSystemStatus, DeleteFilePart, AddFolder, SetFilesLocations, GetObjectSubList })
        EXPECT_EQ(file(), DRV_NOT_IMPLEMENTED);
}
