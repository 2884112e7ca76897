/*
 * Tests the line and parameter helpers of the common text library. MyGetLine reads one line at a
 * time from a buffer bounded by a length, carrying a position between calls. Searchstr finds text
 * at a one-based position. SplitLines fills a table that NumberOfLines and GetLineString then
 * index with the same text. ATGEN_ExtractOneParameter cuts out one comma-separated parameter. The
 * read_lines and lines_of helpers drive these calls in the order the library needs: the position
 * is kept from call to call, and the table is filled before any line is read from it.
 */
#include "libraries/zolcommon/ZolCommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line MyGetLine gives until it answers an empty line at the end of the text.
std::vector<std::string> read_lines(const std::string& text)
{
    std::vector<std::string> lines;
    int position = 0;
    char line[ZOL_LINE_BYTES];
    // The loop stops once the position reaches the text's size, so a text that ends in a line end
    // yields one final empty line, as the trailing "" in the first case shows.
    while (position < static_cast<int>(text.size())) {
        // MyGetLine moves the position itself, and the line buffer holds ZOL_LINE_BYTES, so a
        // longer line arrives cut.
        MyGetLine(text.data(), &position, line, static_cast<int>(text.size()));
        lines.push_back(line);
    }
    return lines;
}

TEST(MyGetLine, EndsLinesAtCrLfOrLfAndGivesBlankLinesAsEmpty)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A lone carriage return stays inside its line, since only LF or CR LF ends one. A text with
    // no final line end still yields its last line.
    const Case cases[] = {
        { "BEGIN:VCARD\r\nN:Smith\r\nEND:VCARD\r\n", { "BEGIN:VCARD", "N:Smith", "END:VCARD", "" } },
        { "<SyncML>\n<SyncHdr>\n", { "<SyncML>", "<SyncHdr>", "" } },
        { "a\r\n\r\nb", { "a", "", "b" } },
        { "lone\rcarriage return\n", { "lone\rcarriage return", "" } },
        { "mixed\nends\r\nhere", { "mixed", "ends", "here" } },
    };
    for (auto& c : cases)
        EXPECT_EQ(read_lines(c.text), c.lines) << c.text;
}

TEST(MyGetLine, LeavesThePositionOnTheLineEndAndStepsOverItNextTime)
{
    // "<Last>" is 6 bytes, so the first call answers 6 and leaves the position at index 6, on the
    // '\n' rather than after it.
    std::string text = "<Last>\n</Last>\n";
    int position = 0;
    char line[ZOL_LINE_BYTES];
    EXPECT_EQ(MyGetLine(text.data(), &position, line, static_cast<int>(text.size())), 6);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(text[position], '\n');
    // The line after the start tag is the end tag itself: an empty element's value.
    MyGetLine(text.data(), &position, line, static_cast<int>(text.size()));
    EXPECT_STREQ(line, "</Last>");
    // This third call starts on the final '\n', steps over it and gives an empty line, leaving the
    // position at the text's size of 15.
    MyGetLine(text.data(), &position, line, static_cast<int>(text.size()));
    EXPECT_STREQ(line, "");
    EXPECT_EQ(position, static_cast<int>(text.size()));
}

TEST(MyGetLine, CutsALongLineToItsRoomAndPassesOverTheRest)
{
    std::string text(ZOL_LINE_BYTES + 100, 'x');
    text += "\r\nnext\r\n";
    int position = 0;
    // The buffer is larger than the room and filled with '#', so the test can see that nothing is
    // written past index ZOL_LINE_BYTES - 1.
    std::vector<char> line(ZOL_LINE_BYTES + 8, '#');
    // Only ZOL_LINE_BYTES - 1 characters are kept, which leaves the last byte of the room for the
    // terminator.
    EXPECT_EQ(MyGetLine(text.data(), &position, line.data(), static_cast<int>(text.size())), ZOL_LINE_BYTES - 1);
    EXPECT_EQ(line[ZOL_LINE_BYTES - 1], '\0');
    EXPECT_EQ(line[ZOL_LINE_BYTES], '#');
    // The rest of the long line and its CR LF are passed over, so the next call gives "next".
    MyGetLine(text.data(), &position, line.data(), static_cast<int>(text.size()));
    EXPECT_STREQ(line.data(), "next");
}

TEST(MyGetLine, ReadsOnlyWithinTheLength)
{
    // No zero byte after the text: the length alone bounds it.
    const char text[] = { 'a', 'b', '\n', 'c', 'd' };
    // Position 3 is just after the '\n'. Reading stops at the length of 5, since no terminator
    // follows the text.
    int position = 3;
    char line[ZOL_LINE_BYTES];
    EXPECT_EQ(MyGetLine(text, &position, line, sizeof(text)), 2);
    EXPECT_STREQ(line, "cd");
    // A position beyond the length answers 0 and is pulled back to the length, 5.
    position = 99;
    EXPECT_EQ(MyGetLine(text, &position, line, sizeof(text)), 0);
    EXPECT_EQ(position, static_cast<int>(sizeof(text)));
}

TEST(Searchstr, GivesTheOneBasedPositionOrZero)
{
    // The third argument is the pattern's length. The match at index 2 answers 3, and "VE" at
    // index 6 answers 7.
    EXPECT_EQ(Searchstr("xxBEGIN:VCARD", "BEGIN:VCARD", 11), 3);
    EXPECT_EQ(Searchstr("BEGIN:VEVENT", "VE", 2), 7);
    EXPECT_EQ(Searchstr("BEGIN:VEVENT", "END:VCARD", 9), 0);
    // An empty pattern answers 0, the same answer as no match.
    EXPECT_EQ(Searchstr("abc", "", 0), 0);
}

struct Reply {
    std::string text;
    std::vector<std::string> lines;
};

std::vector<std::string> lines_of(const std::string& text)
{
    ZolLineTable table;
    // Runs of CR and LF split the text without leaving empty lines, so "AT+CGMM\r\r\n" yields a
    // single line.
    SplitLines(text.data(), static_cast<int>(text.size()), &table, "\r\n");
    std::vector<std::string> lines;
    // Lines are numbered from 1 up to NumberOfLines.
    for (int i = 1; i <= NumberOfLines(&table); ++i)
        lines.push_back(GetLineString(text.data(), &table, i));
    return lines;
}

TEST(SplitLines, ListsTheNonEmptyLinesOfAReplyAndThePrompt)
{
    // A prompt without any line end is kept with its trailing space. Text made only of line ends
    // gives no lines.
    const Reply replies[] = {
        { "AT+CGMM\r\r\nGXT300\r\n\r\nOK\r\n", { "AT+CGMM", "GXT300", "OK" } },
        { "\r\nOK\r\n", { "OK" } },
        { "AT+CMGS=23\r\r\n> ", { "AT+CMGS=23", "> " } },
        { "", {} },
        { "\r\n\r\n", {} },
    };
    for (auto& reply : replies)
        EXPECT_EQ(lines_of(reply.text), reply.lines) << reply.text;
}

TEST(SplitLines, AFullTableKeepsTheLastLineInItsLastSlot)
{
    std::string text;
    // There are ZOL_MAX_LINES + 10 numbered lines plus OK. The table keeps the first ZOL_MAX_LINES
    // - 1 lines in order, and the final OK takes the last slot.
    for (int i = 0; i < ZOL_MAX_LINES + 10; ++i)
        text += "+CPBR: " + std::to_string(i) + "\r\n";
    text += "OK\r\n";
    auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), static_cast<size_t>(ZOL_MAX_LINES));
    EXPECT_EQ(lines.front(), "+CPBR: 0");
    EXPECT_EQ(lines[ZOL_MAX_LINES - 2], "+CPBR: " + std::to_string(ZOL_MAX_LINES - 2));
    EXPECT_EQ(lines.back(), "OK");
}

TEST(GetLineString, AnswersEmptyOutsideTheTable)
{
    std::string text = "OK\r\n";
    ZolLineTable table;
    SplitLines(text.data(), static_cast<int>(text.size()), &table, "\r\n");
    // Both index 0 and an index past NumberOfLines (here 1) give an empty string.
    EXPECT_STREQ(GetLineString(text.data(), &table, 0), "");
    EXPECT_STREQ(GetLineString(text.data(), &table, 2), "");
}

TEST(ExtractOneParameter, TakesOneParameterWithItsQuotesAndCountsItsComma)
{
    struct Case {
        std::string input;
        std::string parameter;
        int consumed;
    };
    // The consumed count includes the comma that ends the parameter. A comma inside quotes does
    // not end it, and a leading space is kept. A CR ends the parameter without being counted, so "
    // \"+SBEG\"" consumes 8.
    const Case cases[] = {
        { "1,\"+8869\",145", "1", 2 },
        { "\"a,b\",2", "\"a,b\"", 6 },
        { " \"+SBEG\"\r\nOK", " \"+SBEG\"", 8 },
        { "last", "last", 4 },
        { ",empty", "", 1 },
    };
    for (auto& c : cases) {
        char parameter[64];
        EXPECT_EQ(ATGEN_ExtractOneParameter(c.input.c_str(), parameter, sizeof(parameter)), c.consumed) << c.input;
        EXPECT_EQ(std::string(parameter), c.parameter);
    }
    // A parameter longer than the room is cut, and still consumed whole.
    char small[4];
    // "123456" plus its comma consumes 7, although only 3 characters fit beside the terminator.
    EXPECT_EQ(ATGEN_ExtractOneParameter("123456,7", small, sizeof(small)), 7);
    EXPECT_STREQ(small, "123");
}

} // namespace
