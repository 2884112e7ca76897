// The event detail's line breaking at its edges, with widths chosen per character.

#include "tv/screens/EpgDays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 'a' 100 pixels, 'b' 41, 'c' 40, 'W' 400 (wider than a line), anything else 0.
int width_of(WCHAR c)
{
    switch (c) {
    case u'a':
        return 100;
    case u'b':
        return 41;
    case u'c':
        return 40;
    case u'W':
        return 400;
    default:
        return 0;
    }
}

std::vector<std::u16string> lines_of(const std::u16string& text)
{
    std::vector<std::u16string> result;
    for (const EpgLine& line : BreakDescription(text, width_of))
        result.push_back(text.substr(size_t(line.first), size_t(line.last - line.first + 1)));
    return result;
}

TEST(EpgLineBreak, BreaksBeforeTheCharacterThatPassesTheLimitAndDoesNotCountIt)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        { u"", {} },
        // 300 + 41 passes 340: the b begins the next line uncounted, so that line takes three
        // more a's and is 341 pixels wide.
        { u"aaabaaaa", { u"aaa", u"baaa", u"a" } },
        { u"aaab", { u"aaa", u"b" } },
        // Exactly 340 stays on the line.
        { u"aaacb", { u"aaac", u"b" } },
        // A character wider than a line stands alone, also first.
        { u"Waa", { u"W", u"aa" } },
        { u"aaaWa", { u"aaa", u"Wa" } },
    };
    for (auto& c : cases)
        EXPECT_EQ(lines_of(c.text), c.lines) << std::string(c.text.begin(), c.text.end());
}

} // namespace
