#include "syncml/SyncmlReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The phone's package as the conversion library lays it out: each tag and each text on a line.
const std::string package = "<SyncML>\n"
                            "<SyncHdr>\n"
                            "<MsgID>\n"
                            "3\n"
                            "</MsgID>\n"
                            "</SyncHdr>\n"
                            "<SyncBody>\n"
                            "  <Alert>\n"
                            "    <Item>\n"
                            "      <Meta>\n"
                            "        <Anchor xmlns=\"syncml:metinf\">\n"
                            "          <Last>\n"
                            "          </Last>\n"
                            "          <Next>\n"
                            "          N1\n"
                            "          </Next>\n"
                            "        </Anchor>\n"
                            "      </Meta>\n"
                            "      <Item>\n"
                            "      </Item>\n"
                            "    </Item>\n"
                            "  </Alert>\n"
                            "</SyncBody>\n"
                            "</SyncML>\n"
                            "<Late>\n"
                            "x\n"
                            "</Late>\n";

int length_of(const std::string& text)
{
    return static_cast<int>(text.size());
}

std::string key_value(const std::string& text, const char* name, int* result = nullptr)
{
    char value[260];
    memset(value, '#', sizeof(value));
    value[259] = 0;
    int found = SyncGetKeyValue(text.data(), length_of(text), name, value);
    if (result)
        *result = found;
    return found ? std::string(value) : std::string("(none)");
}

struct Section {
    int result;
    std::string text;
    int offset;
};

Section section(const std::string& text, const char* name, bool stopAtSyncmlEnd)
{
    const char* start = reinterpret_cast<const char*>(1);
    int length = -1;
    int offset = -1;
    int result = SyncGetSpecialSection(text.data(), length_of(text), name, &start, &length, &offset, stopAtSyncmlEnd);
    if (!result)
        return { result, start ? "(start kept)" : "", offset };
    return { result, std::string(start, static_cast<size_t>(length)), offset };
}

} // namespace

TEST(SyncmlReaders, TheKeyReaderGivesTheWholeLineAfterTheKey)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        { "MsgID", "3" },
        // An empty element: its end-tag line, as the callers expect it.
        { "Last", "          </Last>" },
        // Indentation kept, the value not trimmed.
        { "Next", "          N1" },
        { "Anchor xmlns=\"syncml:metinf\"", "          <Last>" },
        { "Missing", "(none)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_value(package, c.name), c.value) << c.name;
}

TEST(SyncmlReaders, TheKeyReaderStaysWithinItsLengthAndItsValueBuffer)
{
    // A 5,000-byte value line comes back as its first 259 bytes.
    std::string longValue = "<Data>\n" + std::string(5000, 'v') + "\n</Data>\n";
    EXPECT_EQ(key_value(longValue, "Data"), std::string(259, 'v'));

    // No final line end: the last line is read up to the length.
    EXPECT_EQ(key_value("<MsgID>\n42", "MsgID"), "42");
    // A key on the last line has an empty value.
    int found = 0;
    EXPECT_EQ(key_value("<MsgID>", "MsgID", &found), "");
    EXPECT_EQ(found, 1);

    // The length bounds the search: a key past it is not seen.
    std::string text = "<A>\n1\n<B>\n2\n";
    char value[260] = "kept";
    EXPECT_EQ(SyncGetKeyValue(text.data(), 6, "B", value), 0);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(SyncGetKeyValue(text.data(), 0, "A", value), 0);
    // Blank lines are stepped over.
    EXPECT_EQ(key_value("\n\n\r\n<A>\n\nx\n", "A"), "");
    EXPECT_EQ(key_value("\n\n\r\n\n<A>\nx\n", "A"), "x");
}

TEST(SyncmlReaders, TheSectionFinderGivesTheFirstSectionFromItsStartToItsFirstEndTag)
{
    // Indentation dropped: the section starts at its tag and ends with the end tag's line.
    Section anchor = section(package, "Meta", true);
    EXPECT_EQ(anchor.result, 1);
    EXPECT_EQ(anchor.text.substr(0, 6), "<Meta>");
    EXPECT_EQ(anchor.text.substr(anchor.text.size() - 7), "</Meta>");
    EXPECT_EQ(package.substr(static_cast<size_t>(anchor.offset), 6), "<Meta>");

    // A nested section of the same name is closed by the first end tag.
    Section item = section(package, "Item", true);
    EXPECT_EQ(item.result, 1);
    EXPECT_EQ(item.text.substr(0, 6), "<Item>");
    EXPECT_EQ(item.text.find("</Item>"), item.text.size() - 7);
    EXPECT_NE(item.text.find("<Item>", 1), std::string::npos);

    // After the package's end: Orbsync gives up at "</SyncML>", Pluvo reads on.
    Section late = section(package, "Late", true);
    EXPECT_EQ(late.result, 0);
    EXPECT_EQ(late.text, "");
    Section found = section(package, "Late", false);
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.text, "<Late>\nx\n</Late>");

    // An open section at the end of the text, and a missing one, give 0 and no start.
    EXPECT_EQ(section("<A>\n1\n", "A", false).text, "");
    EXPECT_EQ(section(package, "Missing", false).result, 0);
}
