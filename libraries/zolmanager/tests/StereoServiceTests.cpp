#include "libraries/zolmanager/StereoService.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// The registered messages a top-level window of a program heard, as numbers.
std::vector<std::pair<UINT, WPARAM>> g_heard;

LRESULT CALLBACK recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message >= 0xC000 && message <= 0xFFFF)
        g_heard.emplace_back(message, wparam);
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

const char16_t* const stereo_names[] = {
    u"WM_ZOLBT_A2DPMSG_CONNECT_IND",
    u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND",
    u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT",
    u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT",
    u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME",
    u"WM_ZOLBT_AVRCP_INMSG_CTEVENT",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_TIMEOUT",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_SUCCESS",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_SUCCESS",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_FAILED",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_FAILED",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_TIMEOUT",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_FAILED",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_FAILED",
    u"WM_ZOLBT_A2DPSRC_OUTMSG_REVERSECONNECT",
    u"WM_ZOLBT_A2DPSNK_OUTMSG_REVERSECONNECT",
    u"WM_ZOLBT_A2DPAVRCP_OUTMSG_REVERSECONNECT",
    u"WM_ZOLBT_AVRCP_OUTMSG_TGEVENT",
    u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_SUCCESS",
};

class StereoServiceTest : public ::testing::Test {
protected:
    StereoServiceTest()
    {
        g_heard.clear();
        device->programs().add(u"\\NAND\\App\\Recorder.exe", [](std::u16string_view) { return run_window_program(u"Recorder", recorder, u"recorder"); });
        DWORD error = 0;
        device->create_process(u"\\NAND\\App\\Recorder.exe", u"", error);
        device->run_until_idle();
        EXPECT_TRUE(service().start());
    }

    StereoService& service() { return device->component<StereoService>(); }

    // A request as the stereo module sends it: to every top-level window.
    void request(const char16_t* name, WPARAM wparam = 0)
    {
        PostMessage(HWND_BROADCAST, RegisterWindowMessage(name), wparam, 0);
        device->run_until_idle();
    }

    // The stereo messages the program's window heard since the last call, by name.
    std::vector<std::pair<std::string, WPARAM>> heard()
    {
        std::vector<std::pair<std::string, WPARAM>> result;
        for (auto [message, wparam] : g_heard) {
            for (const char16_t* name : stereo_names) {
                if (RegisterWindowMessage(name) == message)
                    result.emplace_back(to_utf8(name), wparam);
            }
        }
        g_heard.clear();
        return result;
    }

    std::unique_ptr<Device> device = make_test_device();
};

using Heard = std::vector<std::pair<std::string, WPARAM>>;

} // namespace

TEST_F(StereoServiceTest, EachConnectionRequestIsAnsweredAfterTheDelayWithTheOutcomeSet)
{
    EXPECT_NE(FindWindow(nullptr, std::u16string(StereoService::window_title).c_str()), nullptr);
    using Outcome = StereoService::Outcome;
    struct Case {
        Outcome outcome;
        const char16_t* request;
        const char* answer;
    } cases[] = {
        { Outcome::Connected, u"WM_ZOLBT_A2DPMSG_CONNECT_IND", "WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_SUCCESS" },
        { Outcome::Connected, u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", "WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS" },
        { Outcome::Failed, u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", "WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_FAILED" },
        { Outcome::Failed, u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND", "WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_FAILED" },
        { Outcome::TimedOut, u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", "WM_ZOLBT_A2DPSNK_OUTMSG_TIMEOUT" },
        { Outcome::TimedOut, u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND", "WM_ZOLBT_A2DPSRC_OUTMSG_TIMEOUT" },
        { Outcome::Kept, u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", "WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS" },
        { Outcome::Kept, u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", "WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_FAILED" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(to_utf8(each.request) + " answered " + each.answer);
        service().set_outcome(each.outcome);
        request(each.request);
        // The outcome counts as the request is heard.
        service().set_outcome(Outcome::Connected);
        EXPECT_EQ(heard(), (Heard { { to_utf8(each.request), 0 } }));
        device->advance(StereoService::answer_delay_ms - 1);
        EXPECT_TRUE(heard().empty());
        device->advance(1);
        EXPECT_EQ(heard(), (Heard { { each.answer, 0 } }));
        EXPECT_NE(debug_lines(*device).back().find(std::string("stereo service: broadcast ") + each.answer + " 0"), std::string::npos);
    }
}

TEST_F(StereoServiceTest, VolumeAndAvrcpCommandsAreWrittenDownAndNotAnswered)
{
    request(u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", 12);
    request(u"WM_ZOLBT_AVRCP_INMSG_CTEVENT", 0x44);
    device->advance(1000);
    EXPECT_EQ(heard(), (Heard { { "WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", 12 }, { "WM_ZOLBT_AVRCP_INMSG_CTEVENT", 0x44 } }));
    auto lines = debug_lines(*device);
    EXPECT_EQ(lines, (std::vector<std::string> { "stereo service: heard WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME 12", "stereo service: heard WM_ZOLBT_AVRCP_INMSG_CTEVENT 68" }));
}

TEST_F(StereoServiceTest, ThePeerOpensLinksSendsEventsOverThemAndDropsWhatTheAnswersLeftUp)
{
    // Without a link the peer has nothing to send an event over, or to drop.
    EXPECT_TRUE(service().target_event(0x41).has_value());
    EXPECT_TRUE(service().drop().has_value());
    EXPECT_TRUE(heard().empty());

    EXPECT_EQ(service().reverse_connect(StereoService::Link::Avrcp), std::nullopt);
    EXPECT_EQ(service().target_event(0x10041), std::nullopt);
    device->run_until_idle();
    EXPECT_EQ(heard(), (Heard { { "WM_ZOLBT_A2DPAVRCP_OUTMSG_REVERSECONNECT", 0 }, { "WM_ZOLBT_AVRCP_OUTMSG_TGEVENT", 0x10041 } }));

    // A sink the answers connected, and whose disconnection then failed, is still up; a source
    // whose connection failed never was.
    request(u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT");
    service().set_outcome(StereoService::Outcome::Failed);
    request(u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT");
    request(u"WM_ZOLBT_A2DPMSG_CONNECT_IND");
    device->advance(StereoService::answer_delay_ms);
    heard();
    EXPECT_EQ(service().drop(), std::nullopt);
    device->run_until_idle();
    EXPECT_EQ(heard(), (Heard { { "WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS", 0 }, { "WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_SUCCESS", 0 } }));
    EXPECT_TRUE(service().drop().has_value());
}
