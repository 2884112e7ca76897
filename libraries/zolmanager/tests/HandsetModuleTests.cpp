/*
 * Tests that a handset module is picked for the connected phone, loaded at connect, called on the
 * manager's thread, freed at disconnect, and that its results map to the manager's codes. Before
 * each test, SetUp adds and pairs a probe phone of a known model and creates an empty file at the
 * module's image path. Each test connects through connect_probe, which powers Bluetooth, activates
 * the probe by its address and connects. The tests then judge the outcome from the session holder,
 * the device's debug lines and the frames the manager recorded.
 */
#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/HandsetSessions.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// connect_probe passes this address as its low and high 32 bits: 0xB0C0D0E0 and 0x00A0.
constexpr PhoneAddress probe = 0x00A0B0C0D0E0ull;

class HandsetModuleTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A known model with features, made by the test maker.
        ASSERT_EQ(phones().add_phone({ u"Probe", probe, u"GX31", u"KIVOTEST", u"1" }), PhoneError::None);
        phones().pair(probe);
        // Runs after the phone is added, so every test starts with the image present; the
        // missing-image test deletes it again.
        install_module();
    }

    void install_module()
    {
        // CREATE_ALWAYS creates or truncates the file and nothing is written to it, so only the
        // file's presence at the path matters here.
        HANDLE file = CreateFile(module_image, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    static void connect_probe(CZolManagerAPI& manager)
    {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(probe & 0xFFFF'FFFF), static_cast<int>(probe >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
    }

    // The debug lines from a point on that contain the text.
    std::vector<std::string> lines_with(std::string_view text)
    {
        std::vector<std::string> found;
        for (auto& line : debug_lines(*device)) {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    static constexpr const char16_t* module_image = u"\\NAND\\App\\BT\\TestHandset.dll";
};

bool has(const std::vector<std::string>& lines, std::string_view line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(HandsetModuleTest, TheMakersModuleIsLoadedAtConnectCalledOnTheManagersThreadAndFreedAtDisconnect)
{
    run([&](Manager& manager) {
        connect_probe(manager);
        auto session = device->component<HandsetSessions>().holder();
        ASSERT_TRUE(session);
        // The session names the module by its file name alone, without the folder.
        EXPECT_EQ(session->handset_module(), u"TestHandset.dll");
        EXPECT_EQ(session->operation("model", {}), DRV_OK);
        // A ring while no request waits goes to the handler the module registered; so does a
        // new message's place once the phone is asked to announce it.
        phones().ring(probe, u"+8613912345678");
        // The pause lets the ring arrive while no request is waiting, so it reaches the module's
        // incoming handler and not a reply.
        Sleep(100);
        phones().hang_up(probe);
        // Once the phone is asked to announce new messages, the following receive_sms reaches the
        // module as a "+CMTI" line with the message's place.
        EXPECT_EQ(session->operation("at", { "AT+CNMI=2,1" }), DRV_OK);
        phones().receive_sms(probe, u"10086", u"Top-up done");
        Sleep(100);
        // A ring during a wait is part of the reply, and reaches the incoming handler too.
        std::string during;
        session->run([&](SendFrameFn send, int) {
            phones().ring(probe, u"10086");
            std::string command = "AT+CPAS\r";
            auto table = MakeAtReplyTable({ "AT+CPAS" });
            // The reply handler is passed as a plain function and captures nothing, so it reaches
            // `during` through this static pointer, which is set just before the send.
            static std::string* text;
            text = &during;
            return send(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()), FRAME_AT, 2, 0, 0, &table,
                [](ReplyMessage reply) {
                    text->assign(ReplyText(reply));
                    return DRV_OK;
                });
        });
        // The RING that arrives during the wait comes first in the reply text, ahead of the +CPAS
        // answer and its OK.
        EXPECT_EQ(during, "\r\nRING\r\n\r\n+CPAS: 3\r\n\r\nOK\r\n");
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
        EXPECT_FALSE(device->component<HandsetSessions>().holder());
    });
    auto lines = lines_with("TestHandset: ");
    EXPECT_EQ(lines, (std::vector<std::string> {
                         "TestHandset: loaded",
                         "TestHandset: log context TestHandset",
                         "TestHandset: phone GX31, feature 17 yes, feature 19 yes",
                         "TestHandset: Initialise = 1",
                         "TestHandset: incoming call RING",
                         "TestHandset: incoming message +CMTI: \"ME\",4",
                         "TestHandset: incoming call RING",
                         "TestHandset: Terminate",
                         "TestHandset: freed",
                     }));
    EXPECT_TRUE(has(debug_lines(*device), "zol: handset status 0, 1, 2"));
    EXPECT_TRUE(has(debug_lines(*device), "handset: model = 1 (1)"));
    EXPECT_TRUE(has(debug_lines(*device), "handset: | GX31"));
    // The module's sends went through the manager from its thread.
    auto frames = record().frames();
    // Four frames go out: ATE0, AT+CGMM, the "at" operation's line and the AT+CPAS sent inside
    // run. Rings and new messages add no frames.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(std::string(frames[0].sent.begin(), frames[0].sent.end()), "ATE0\r");
    EXPECT_EQ(frames[0].result, DRV_OK);
    EXPECT_EQ(std::string(frames[1].sent.begin(), frames[1].sent.end()), "AT+CGMM\r");
}

TEST_F(HandsetModuleTest, AMissingImageGivesTheNotSupportedCodeAndALine)
{
    DeleteFile(module_image);
    run([&](Manager& manager) {
        // The phone links all the same; what needs the module is not supported.
        connect_probe(manager);
        auto session = device->component<HandsetSessions>().holder();
        ASSERT_TRUE(session);
        // With no image present, no module name is kept, yet the link still came up above.
        EXPECT_EQ(session->handset_module(), u"");
        EXPECT_EQ(session->operation("model", {}), DRV_NOT_SUPPORTED);
        // A raw AT line needs no module, so it still succeeds while "model" reports not supported.
        EXPECT_EQ(session->operation("at", { "AT+CGMM" }), DRV_OK);
    });
    auto lines = debug_lines(*device);
    // The no-module line is expected exactly twice in this run.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zol: no handset module TestHandset.dll for GX31"), 2);
    EXPECT_TRUE(has(lines, "handset: model = 21 (2012)"));
    EXPECT_TRUE(has(lines, "handset: at AT+CGMM = 1 (1)"));
    EXPECT_TRUE(has(lines, "handset: | GX31"));
    EXPECT_TRUE(lines_with("TestHandset: ").empty());
}

TEST_F(HandsetModuleTest, ModuleResultsBecomeTheManagersCodesByOneTable)
{
    struct Case {
        DriverResult result;
        int code;
    } cases[] {
        { DRV_OK, MANAGER_OK },
        { DRV_EMPTY, MANAGER_OK },
        { DRV_CANCELED, MANAGER_OK },
        { DRV_TIMEOUT, MANAGER_TIMEOUT },
        { DRV_DEVICE_BUSY, ZOL_BUSY },
        { DRV_LINK_BUSY, ZOL_BUSY },
        { DRV_NOT_SUPPORTED, ZOL_NOT_SUPPORTED },
        { DRV_NOT_IMPLEMENTED, ZOL_NOT_SUPPORTED },
        { DRV_NOT_FOUND, ZOL_NO_SUCH_FILE },
        { DRV_WRITE_ERROR, MANAGER_COPY_FAILED },
        { DRV_CANT_OPEN_FILE, MANAGER_COPY_FAILED },
        { DRV_INVALID_LOCATION, ZOL_REQUEST_REFUSED },
        { DRV_FULL, ZOL_REQUEST_REFUSED },
        { DRV_BAD_ARGUMENT, ZOL_REQUEST_REFUSED },
        { DRV_FILE_EXISTS, ZOL_REQUEST_REFUSED },
        { DRV_UNKNOWN_RESPONSE, ZOL_HANDSET_ERROR },
        { DRV_BAD_PACKAGE, ZOL_HANDSET_ERROR },
        { DRV_UNKNOWN, ZOL_HANDSET_ERROR },
        { DRV_INVALID_DATA, ZOL_HANDSET_ERROR },
        { 0, ZOL_HANDSET_ERROR },
        { -1, ZOL_HANDSET_ERROR },
    };
    // 0 and -1 are not among the named results, and both fall to ZOL_HANDSET_ERROR, as any
    // unlisted value is expected to.
    for (auto& test : cases)
        EXPECT_EQ(HandsetModule::manager_code(test.result), test.code) << test.result;
}

TEST_F(HandsetModuleTest, TheModuleIsTheOneThePhonesDataNamesElseItsMakers)
{
    PhoneData phone;
    phone.identity.maker = u"Sharp";
    EXPECT_EQ(HandsetModule::module_for(phone), u"Sharp.dll");
    phone.identity.maker = u"LG";
    // The maker's module need not carry the maker's name: LG maps to Jexa.dll.
    EXPECT_EQ(HandsetModule::module_for(phone), u"Jexa.dll");
    // A module named in the phone's own data takes precedence over the maker's.
    phone.module = u"Orbsync.dll";
    EXPECT_EQ(HandsetModule::module_for(phone), u"Orbsync.dll");
    // Resetting clears the module as well, so only the maker decides; for Varda no module is found
    // and the name is empty.
    phone = {};
    phone.identity.maker = u"Varda";
    EXPECT_EQ(HandsetModule::module_for(phone), u"");
}
