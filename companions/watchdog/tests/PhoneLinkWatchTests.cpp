// The watchdog beside the phone link it watches: a phone link that is killed comes back as it was
// recorded, visible or hidden and with its close mode. (That the panel starts the watchdog and
// closes it at its end is among the phone link's own tests, which run the real watchdog.)

#include "phone/app/tests/DialdeckTest.h"

#include "phone/app/LinkProtocol.h"
#include "platform/kernel/Scheduler.h"

using namespace dialdeck::test;

namespace {

// The exit code of a process ended by a fault.
constexpr DWORD crash_exit_code = 0xC0000005;

} // namespace

using PhoneLinkWatchTest = DialdeckTest;

TEST_F(PhoneLinkWatchTest, AKilledPhoneLinkComesBackWithinATickAsItWasRecorded)
{
    auto show_hide = [](HWND panel, WPARAM show) {
        SendMessage(panel, RegisterWindowMessage(std::u16string(LinkMessageName(LinkMessage::ShowHidePhoneLine)).c_str()), show, 0);
    };
    struct Case {
        const char16_t* command_line;
        std::function<void(HWND panel)> then;
        const char16_t* restarted;
        bool shown;
    } cases[] = {
        { u"-type:2", [](HWND) {}, u"-type:2", true },
        { u"-type:1", [](HWND) {}, u"-type:1", true },
        // Its OK hides it in mode 2, and a hidden copy comes back hidden.
        { u"-type:2", [](HWND panel) { PostMessage(panel, WM_COMMAND, IDOK, 0); }, u"-type:0", false },
        { u"-type:3", [&](HWND panel) { show_hide(panel, 1); show_hide(panel, 0); }, u"-type:3", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.command_line) + " then " + kivo::to_utf8(c.restarted));
        start_over();
        auto link = start(c.command_line);
        settle();
        c.then(panel_window());
        device->run_until_idle();
        auto watchdog = watchdogs();
        ASSERT_EQ(watchdog.size(), 1u);

        {
            // Ended where it stands: it closes nothing and tells the watchdog nothing.
            auto guard = device->scheduler().lock();
            link->terminate(crash_exit_code);
        }
        device->run_until_idle();
        ASSERT_TRUE(link->ended());
        ASSERT_EQ(panel_window(), nullptr);
        ASSERT_TRUE(device->run_until([&] { return panel_window() != nullptr; }, 5000));
        auto back = device->find_process(dialdeck_image_path);
        ASSERT_TRUE(back);
        EXPECT_NE(back, link);
        EXPECT_EQ(back->command_line(), c.restarted);
        EXPECT_EQ(IsWindowVisible(panel_window()) != FALSE, c.shown);
        // It finds the watchdog running and starts no other; the phone is connected again.
        EXPECT_EQ(watchdogs(), watchdog);
        settle();
        EXPECT_EQ(phones().connected_phone(), dana);
    }
}
