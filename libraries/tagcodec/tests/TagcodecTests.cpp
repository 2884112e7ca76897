#include "libraries/tagcodec/Tagcodec.h"
#include "libraries/tagcodec/tests/WbxmlFixtures.h"

#include "kitbase/Kitbase.h"
#include "platform/include/program_services.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tagcodec::test;

namespace {

constexpr uint32_t untouched_data = 0xDEADBEEF;
constexpr int untouched_length = -5;

class TagcodecTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    // The token the next block would get: tokens are handed out in order, so a call between two
    // of these that issued none leaves them one apart.
    static uint32_t next_token()
    {
        static char probe;
        uint32_t token = kivo::issue_block_token(&probe, 1);
        kivo::revoke_block_token(token);
        return token;
    }

    // Converts a package that must be refused: 0, both outputs as they were, no block issued.
    static void expect_refused(const Bytes& wbxml, const std::string& what)
    {
        uint32_t data = untouched_data;
        int length = untouched_length;
        uint32_t before = next_token();
        EXPECT_EQ(WBXML2XML(wbxml.data(), &data, static_cast<int>(wbxml.size()), &length), 0) << what;
        EXPECT_EQ(next_token(), before + 1) << what;
        EXPECT_EQ(data, untouched_data) << what;
        EXPECT_EQ(length, untouched_length) << what;
    }
};

// A package with a SyncML root around the given body, without a string table.
Bytes package(std::initializer_list<Piece> body)
{
    Bytes bytes = { 0x02, 0x9F, 0x53, 0x6A, 0x00 };
    Bytes rest = table(body);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

} // namespace

TEST_F(TagcodecTest, EachPackageTurnsIntoItsTextInAHeapBlockNamedByItsToken)
{
    for (auto& fixture : wbxml_fixtures()) {
        uint32_t data = 0;
        int length = 0;
        ASSERT_NE(WBXML2XML(fixture.wbxml.data(), &data, static_cast<int>(fixture.wbxml.size()), &length), 0) << fixture.what;
        ASSERT_EQ(length, static_cast<int>(fixture.text.size())) << fixture.what;
        auto block = kivo::block_of_token(data);
        ASSERT_EQ(block.size(), fixture.text.size() + 1) << fixture.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), fixture.text.size()), fixture.text) << fixture.what;
        EXPECT_EQ(block[fixture.text.size()], 0) << fixture.what;
        // The plug-ins release the text as a block of no mapping: from the C run-time heap.
        HANDLE mapping = nullptr;
        WCHAR name[32] = {};
        FreeMemory(block.data(), &mapping, name);
        kivo::revoke_block_token(data);
    }
}

TEST_F(TagcodecTest, EveryCutOfAPackageIsRefused)
{
    for (auto& fixture : wbxml_fixtures()) {
        for (size_t size = 1; size < fixture.wbxml.size(); ++size)
            expect_refused(Bytes(fixture.wbxml.begin(), fixture.wbxml.begin() + static_cast<ptrdiff_t>(size)), std::string(fixture.what) + ", cut at " + std::to_string(size));
    }
}

TEST_F(TagcodecTest, MalformedPackagesAreRefused)
{
    struct Case {
        const char* what;
        Bytes wbxml;
    };
    const Case cases[] = {
        { "a public id in six bytes", { 0x02, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x6A, 0x00, 0x6D, 0x01 } },
        { "an opaque length in six bytes", package({ 0x6D, 0x4F, 0xC3, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, "x", 0x01, 0x01 }) },
        { "an opaque length past 32 bits", package({ 0x6D, 0x4F, 0xC3, 0x90, 0x80, 0x80, 0x80, 0x00, 0x01, 0x01 }) },
        { "a string-table offset at the table's end", table({ 0x02, 0x9F, 0x53, 0x6A, 0x03, "ab", 0x00, 0x6D, 0x83, 0x03, 0x01 }) },
        { "a string-table text without its zero", table({ 0x02, 0x9F, 0x53, 0x6A, 0x02, "ab", 0x6D, 0x83, 0x00, 0x01 }) },
        { "a tag named outside the string table", table({ 0x02, 0x9F, 0x53, 0x6A, 0x03, "ab", 0x00, 0x6D, 0x44, 0x05, 0x01, 0x01 }) },
        { "a public id outside the string table", table({ 0x02, 0x00, 0x05, 0x6A, 0x03, "ab", 0x00, 0x6D, 0x01 }) },
        { "an attribute outside the string table", table({ 0x02, 0x9F, 0x53, 0x6A, 0x03, "ab", 0x00, 0xED, 0x04, 0x09, 0x01, 0x01 }) },
        { "a string table longer than the package", table({ 0x02, 0x9F, 0x53, 0x6A, 0x10, "ab", 0x00 }) },
        { "no root element", package({}) },
        { "an END with no element open", package({ 0x01 }) },
        { "an END after the root", package({ 0x6D, 0x12, 0x01, 0x01 }) },
        { "a second root", package({ 0x6D, 0x01, 0x6D, 0x01 }) },
        { "text before the root", package({ 0x03, "x", 0x00, 0x6D, 0x01 }) },
        { "a reserved tag", package({ 0x6D, 0x70, 0x01, 0x01 }) },
        { "a tag on a page without tags", package({ 0x6D, 0x00, 0x02, 0x45, 0x01, 0x01 }) },
        { "an entity that is no character", package({ 0x6D, 0x4F, 0x02, 0x83, 0xB0, 0x00, 0x01, 0x01 }) },
        { "device information cut short inside the package", package({ 0x6D, 0x4F, 0xC3, 0x06, 0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x01, 0x01 }) },
    };
    for (auto& item : cases)
        expect_refused(item.wbxml, item.what);
}

// A package with a string table of one text of 1,999 letters "a" and its zero byte (2,000 bytes,
// 8F 50 as a multi-byte integer), a SyncML root, then `body` repeated `times`, and the root's END.
Bytes long_table_package(const Bytes& body, int times)
{
    Bytes bytes = { 0x02, 0x9F, 0x53, 0x6A, 0x8F, 0x50 };
    bytes.insert(bytes.end(), 1999, 'a');
    bytes.push_back(0x00);
    bytes.push_back(0x6D);
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0x01);
    return bytes;
}

TEST_F(TagcodecTest, APackageWhoseTextWouldGrowFarBeyondItsSizeIsRefused)
{
    // Each reference of two or three bytes copies the whole 1,999-letter text again: a package of
    // a few kilobytes asks for megabytes, past the megabyte and 64 bytes a package byte that the
    // text may take; the same references fewer times stay within it.
    const Bytes text_reference = { 0x4F, 0x83, 0x00, 0x01 }; // <Data> STR_T 0 </Data>
    const Bytes literal_element = { 0x44, 0x00, 0x01 };      // <aaa...> </aaa...> named by LITERAL 0
    struct Case {
        const char* what;
        Bytes wbxml;
        bool converted;
        size_t text_size;
    };
    const Case cases[] = {
        { "1,000 texts from the table (2 MB from 6 KB)", long_table_package(text_reference, 1000), false, 0 },
        { "600 elements named from the table (2.4 MB from 4 KB)", long_table_package(literal_element, 600), false, 0 },
        { "400 texts from the table (0.8 MB from 4 KB)", long_table_package(text_reference, 400), true,
            9 + 400 * (7 + 1999 + 1 + 8) + 10 },
    };
    for (auto& item : cases) {
        if (!item.converted) {
            expect_refused(item.wbxml, item.what);
            continue;
        }
        uint32_t data = 0;
        int length = 0;
        ASSERT_NE(WBXML2XML(item.wbxml.data(), &data, static_cast<int>(item.wbxml.size()), &length), 0) << item.what;
        EXPECT_EQ(static_cast<size_t>(length), item.text_size) << item.what;
        auto block = kivo::block_of_token(data);
        std::free(block.data());
        kivo::revoke_block_token(data);
    }
}

TEST_F(TagcodecTest, DenseMarkupConvertsPastAMegabyte)
{
    // 100,000 empty Final elements: seventeen bytes of text for each byte of the package, 1.7 MB.
    Bytes wbxml = package({ 0x6D, 0x6B });
    wbxml.insert(wbxml.end(), 100'000, 0x12);
    wbxml.insert(wbxml.end(), { 0x01, 0x01 });
    uint32_t data = 0;
    int length = 0;
    ASSERT_NE(WBXML2XML(wbxml.data(), &data, static_cast<int>(wbxml.size()), &length), 0);
    EXPECT_EQ(length, static_cast<int>(std::string("<SyncML>\n<SyncBody>\n</SyncBody>\n</SyncML>\n").size() + 100'000 * 17));
    auto block = kivo::block_of_token(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 20, 17), "<Final>\n</Final>\n");
    std::free(block.data());
    kivo::revoke_block_token(data);
}

TEST_F(TagcodecTest, MissingArgumentsAreRefused)
{
    const Bytes wbxml = package({ 0x6D, 0x01 });
    uint32_t data = untouched_data;
    int length = untouched_length;
    EXPECT_EQ(WBXML2XML(nullptr, &data, 6, &length), 0);
    EXPECT_EQ(WBXML2XML(wbxml.data(), nullptr, 6, &length), 0);
    EXPECT_EQ(WBXML2XML(wbxml.data(), &data, 6, nullptr), 0);
    EXPECT_EQ(WBXML2XML(wbxml.data(), &data, 0, &length), 0);
    EXPECT_EQ(WBXML2XML(wbxml.data(), &data, -6, &length), 0);
    EXPECT_EQ(data, untouched_data);
    EXPECT_EQ(length, untouched_length);
}

TEST_F(TagcodecTest, LoadsByNameWithItsExport)
{
    HMODULE module = LoadLibrary(u"\\NAND\\App\\BT\\Tagcodec.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "WBXML2XML"), reinterpret_cast<FARPROC>(&WBXML2XML));
    EXPECT_TRUE(FreeLibrary(module));
}
