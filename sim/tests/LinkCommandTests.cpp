/*
 * Checks the script commands that tie the simulator to an outside window. subscribe and dialout
 * are refused before a boot, and subscribe, unsubscribe and dialout are refused after it when
 * their arguments are bad or the device lacks the window they need. A window opened by the script
 * writes a debug line for each registered message posted to it. Each refusal is matched by a part
 * of the text that run_line returns.
 */
#include "sim/tests/ScriptTest.h"

#include <gtest/gtest.h>

namespace {

using LinkCommands = kivo::test::ScriptTest;

} // namespace

TEST_F(LinkCommands, MistakesAreRefusedWithWhatWasWrong)
{
    // Each case pairs a script line with a part of its error. run_line returns no value when a
    // line succeeds, so has_value() is what marks a refusal.
    struct Case {
        const char* line;
        const char* error;
    };
    const Case before_boot[] = {
        { "subscribe VoxlaneMsgWnd", "has not been booted" },
        { "dialout 10086", "has not been booted" },
    };
    for (auto& c : before_boot) {
        auto found = runner.run_line(c.line);
        ASSERT_TRUE(found.has_value()) << c.line;
        EXPECT_NE(found->find(c.error), std::string::npos) << c.line << ": " << *found;
    }
    ASSERT_TRUE(run("boot\n")) << errors.str();
    const Case cases[] = {
        { "subscribe", "usage: subscribe TITLE" },
        { "unsubscribe a b", "usage: unsubscribe TITLE" },
        { "dialout", "usage: dialout NUMBER" },
        { "subscribe VoxlaneMsgWnd", "no window \"ZOL_VOXLANE\"" },
        { "dialout 10086", "no window \"ZOL_VOXLANE\"" },
    };
    for (auto& c : cases) {
        auto found = runner.run_line(c.line);
        ASSERT_TRUE(found.has_value()) << c.line;
        EXPECT_NE(found->find(c.error), std::string::npos) << c.line << ": " << *found;
    }
}

TEST_F(LinkCommands, AnOutsideWindowWritesTheRegisteredMessagesItGets)
{
    // WM_USER+5 is a plain numbered message, not a registered one, so the last line checks that
    // the outside window writes nothing for it.
    ASSERT_TRUE(run("boot\n"
                    "window VoxlaneMsgWnd\n"
                    "post VoxlaneMsgWnd WM_ZOLBT_OUTMSG_CALLSTATUS 4 0\n"
                    "post VoxlaneMsgWnd WM_ZOLDOGMSG_RESUME 1 -1\n"
                    "post VoxlaneMsgWnd WM_USER+5 1 0\n"
                    "expect debug outside VoxlaneMsgWnd: WM_ZOLBT_OUTMSG_CALLSTATUS 4 0\n"
                    "expect debug outside VoxlaneMsgWnd: WM_ZOLDOGMSG_RESUME 1 -1\n"
                    "expect no-debug outside VoxlaneMsgWnd: WM_USER\n"))
        << errors.str();
}
