// The screens' tap dispatch: which action a tapped skin button runs.

#include "phone/screens/ButtonActions.h"

#include <gtest/gtest.h>

#include <string>

TEST(ButtonActions, RunsTheFirstEntryNamingTheButtonInAnyCase)
{
    std::string ran;
    auto table = [&](CLayoutBtn& button) {
        return RunButtonAction(button,
            {
                { u"exit", [&] { ran += "exit;"; } },
                { u"pageup", [&] { ran += "pageup;"; } },
                { u"PAGEUP", [&] { ran += "second pageup;"; } },
                { u"data", nullptr },
            });
    };
    struct Case {
        const char16_t* name;
        bool named;
        const char* ran;
    };
    const Case cases[] = {
        { u"PageUp", true, "pageup;" },
        { u"EXIT", true, "exit;" },
        // An entry without an action takes the tap and does nothing.
        { u"data", true, "" },
        { u"pageu", false, "" },
        { u"pageup2", false, "" },
        { u"", false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        ran.clear();
        CLayoutBtn button;
        button.m_strName = c.name;
        EXPECT_EQ(table(button), c.named);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST(ButtonActions, GoesByTheButtonsFirstNameOnly)
{
    // The second name serves screens that look a button up; a tap is dispatched by the first.
    CLayoutBtn button;
    button.m_strName = u"refresh";
    button.m_strName2 = u"exit";
    bool exited = false;
    EXPECT_FALSE(RunButtonAction(button, { { u"exit", [&] { exited = true; } } }));
    EXPECT_FALSE(exited);
}
