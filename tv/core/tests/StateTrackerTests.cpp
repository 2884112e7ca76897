/*
 * Tests CStateTracker and the per-process globals. A new tracker reads 255. Each Set stores the
 * new state and writes a debug line of the form "[DTV] state old -> new (reason label)". The
 * globals set inside one program's process are not seen by a later process, which finds the
 * defaults again.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "tv/core/DtvGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

class StateTrackerTest : public ::testing::Test {
protected:
    std::unique_ptr<Device> device = make_test_device();

    std::vector<std::string> state_lines()
    {
        std::vector<std::string> lines;
        // rfind with position 0 matches only at the start of the line, so this keeps the lines
        // that begin with the prefix.
        for (auto& line : debug_lines(*device))
            if (line.rfind("[DTV] state", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(StateTrackerTest, SetKeepsThePreviousStateAndTracesTheCaller)
{
    CStateTracker tracker;
    EXPECT_EQ(tracker.Get(), 255);

    struct Step {
        int state;
        int reason;
        const char16_t* label;
        const char* line;
    };
    // Setting the same state again (2 -> 2) is still traced. A null label prints as nothing, which
    // leaves "(3 )".
    const Step steps[] = {
        { 0, 1, u"CTelvixApp", "[DTV] state 255 -> 0 (1 CTelvixApp)" },
        { 4, 12, u"StartChannel", "[DTV] state 0 -> 4 (12 StartChannel)" },
        { 2, 3, u"OnBtnChUp", "[DTV] state 4 -> 2 (3 OnBtnChUp)" },
        { 2, 3, nullptr, "[DTV] state 2 -> 2 (3 )" },
        { 8, 0, u"CloseDtv", "[DTV] state 2 -> 8 (0 CloseDtv)" },
    };
    std::vector<std::string> expected;
    for (auto& step : steps) {
        tracker.Set(step.state, step.reason, step.label);
        EXPECT_EQ(tracker.Get(), step.state);
        expected.push_back(step.line);
    }
    EXPECT_EQ(state_lines(), expected);
}

TEST_F(StateTrackerTest, EachProcessHasItsOwnValues)
{
    DtvParm parm = DtvParm::defaults();
    CStateTracker* first_tracker = nullptr;
    ASSERT_TRUE(run_program_to_end(*device, u"\\first.exe", [&] {
        // The tracker's address is kept so the look below can confirm that the same process gets
        // the same object back.
        first_tracker = &g_DtvState();
        g_DtvState().Set(0, 1, u"CTelvixApp");
        g_DtvState().Set(4, 2, u"StartChannel");
        g_pDtvParm() = &parm;
        g_nDtvLanguage() = 1;
        g_bWriteChannelList() = false;
        // The same values on a second look.
        EXPECT_EQ(&g_DtvState(), first_tracker);
        EXPECT_EQ(g_DtvState().Get(), 4);
        EXPECT_EQ(g_pDtvParm(), &parm);
        EXPECT_EQ(g_nDtvLanguage(), 1);
        EXPECT_FALSE(g_bWriteChannelList());
    }));

    // A second process sees the untouched defaults: state 255, no parameter pointer, language 0,
    // and writing the channel list on.
    ASSERT_TRUE(run_program_to_end(*device, u"\\second.exe", [&] {
        EXPECT_EQ(g_DtvState().Get(), 255);
        EXPECT_EQ(g_pDtvParm(), nullptr);
        EXPECT_EQ(g_nDtvLanguage(), 0);
        EXPECT_TRUE(g_bWriteChannelList());
    }));
}

} // namespace
