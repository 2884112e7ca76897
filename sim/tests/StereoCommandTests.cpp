/*
 * Checks that malformed or ill-timed stereo commands are refused with an error naming the mistake.
 * It does so in three phases: before boot, after boot with nothing loaded, and after 'stereo
 * load'. Each case runs a single line through run_line and looks for its expected text in the
 * returned error.
 */
#include "sim/tests/ScriptTest.h"

#include <gtest/gtest.h>

namespace {

using StereoCommands = kivo::test::ScriptTest;

} // namespace

TEST_F(StereoCommands, MistakesAreRefusedWithWhatWasWrong)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // An ASSERT here returns only from the lambda, so a line that is wrongly accepted fails its
    // own case and the loop still tries the rest.
    auto refused = [&](const Case& c) {
        auto found = runner.run_line(c.line);
        ASSERT_TRUE(found.has_value()) << c.line;
        EXPECT_NE(found->find(c.error), std::string::npos) << c.line << ": " << *found;
    };
    refused({ "stereo load", "has not been booted" });
    ASSERT_TRUE(run("boot\n")) << errors.str();
    const Case cases[] = {
        { "stereo", "usage: stereo" },
        { "stereo volume 3", "not loaded" },
        { "stereo unload", "not loaded" },
        { "stereo answer maybe", "usage: stereo" },
        { "stereo peer drop", "no stereo link" },
        { "stereo peer event 1", "no stereo link" },
        { "stereo peer reverse phone", "usage: stereo" },
        { "stereo peer event 0x100000000", "not a 32-bit event" },
    };
    for (auto& c : cases)
        refused(c);
    // Loading turns the earlier 'not loaded' refusals into argument checks.
    ASSERT_TRUE(run("stereo load\n")) << errors.str();
    const Case loaded[] = {
        { "stereo load", "loaded already" },
        { "stereo sink maybe", "usage: stereo" },
        { "stereo volume loud", "not a number" },
        { "stereo avrcp 1 2", "usage: stereo" },
    };
    for (auto& c : loaded)
        refused(c);
}
