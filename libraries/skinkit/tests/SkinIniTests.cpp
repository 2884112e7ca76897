// Skinkit's own INI reader against Kitbase's INI document, through which the library read its
// files before it stood on the platform alone: the shipped files and the edge cases must read the
// same, in every code page the device may run with.

#include "libraries/skinkit/tests/SkinkitTest.h"

#include "kitbase/IniDocument.h"
#include "kitbase/Kitbase.h"
#include "libraries/skinkit/SkinIni.h"
#include "libraries/skinkit/SkinkitState.h"
#include "phone/skin/PhoneSkinTree.h"
#include "platform/include/kernel/WideText.h"
#include "platform/storage/CodePages.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace skinkit;
using namespace skinkit::test;
using namespace std::string_view_literals;

namespace {

// The reference's own conversions.
std::string reference_ansi(const std::u16string& text)
{
    // The reference's returned buffer is taken over and released with delete[].
    std::unique_ptr<char[]> converted(WideChar2ANSI(text.c_str()));
    return converted.get();
}

// Converts ANSI text with the reference's own conversion. UTF-8 text first asks
// MultiByteToWideChar for the length with its terminator.
std::u16string reference_wide(const std::string& text, bool utf8)
{
    if (!utf8) {
        std::unique_ptr<WCHAR[]> converted(ANSI2WideChar(text.c_str()));
        return converted.get();
    }
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    // Sized at least 1 so pop_back stays valid when the length call fails with 0. For "ab", length
    // 3 gives three characters, and pop_back leaves two.
    std::u16string converted(static_cast<size_t>(std::max(length, 1)), u'\0');
    // For a length of 1 (empty text) the second call is skipped and only the terminator slot is
    // dropped.
    if (length > 1)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, converted.data(), length);
    converted.pop_back();
    return converted;
}

// Only ASCII letters change, so double-byte names pass through untouched while case matching of
// ASCII names is exercised.
std::u16string with_ascii_case(std::u16string text, bool upper)
{
    for (auto& c : text) {
        if (upper && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (!upper && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

// Reads a device file both ways: the same active keys in the same order with the same values,
// the same UTF-8 mark, and every name the file holds (commented-out ones too), as written and in
// either case, finds through Skinkit the value the document's record gives.
void expect_read_alike(const std::u16string& path)
{
    IniDocument::Records records;
    std::string ansi_path = reference_ansi(path);
    bool loaded = IniDocument::Load(ansi_path, records);
    auto ini = SkinIni::read(path.c_str());
    // Both readers must agree on whether the file loads; for a missing file both fail.
    ASSERT_EQ(ini.has_value(), loaded);
    SkinFile file(path.c_str());
    EXPECT_EQ(file.readable(), loaded);
    if (!loaded)
        return;

    std::vector<SkinIni::Key> active;
    for (auto& record : records) {
        // A record counts as active only with a blank comment mark and a key; headers and blank
        // lines carry an empty key.
        if (record.commented == ' ' && !record.key.empty())
            active.push_back({ record.section, record.key, record.value });
    }
    EXPECT_EQ(ini->keys(), active);
    // The UTF-8 mark is compared only when the document holds records.
    if (!records.empty()) {
        EXPECT_EQ(ini->utf8(), IniDocument::HoldsUtf8(records));
    }

    for (auto& record : records) {
        if (record.key.empty())
            continue;
        // Variant 0 is as written, 1 has the section upper-case and the key lower-case, and 2 the
        // reverse.
        for (int variant = 0; variant < 3; ++variant) {
            std::u16string section = reference_wide(record.section, false);
            std::u16string key = reference_wide(record.key, false);
            if (variant > 0) {
                section = with_ascii_case(section, variant == 1);
                key = with_ascii_case(key, variant == 2);
            }
            SCOPED_TRACE("[" + kivo::to_utf8(section) + "] " + kivo::to_utf8(key));
            // The reference takes the key first, then the section, then the path, all in the ANSI
            // code page.
            auto reference = IniDocument::GetRecord(reference_ansi(key), reference_ansi(section), ansi_path);
            auto value = file.value(section, key);
            // Skinkit must find a value exactly when the reference has a record. The reference's
            // first record gives the expected value, converted as UTF-8 when the file holds the
            // mark.
            ASSERT_EQ(value.has_value(), !reference.empty());
            if (value) {
                EXPECT_EQ(*value, reference_wide(reference.front().value, IniDocument::HoldsUtf8(records)));
            }
        }
    }
}

} // namespace

TEST_F(SkinkitTest, EveryShippedSkinAndLanguageFileReadsAsTheKitbaseDocumentReadsIt)
{
    std::string error;
    ASSERT_TRUE(kivo::install_phone_skin(*device, &error)) << error;
    ASSERT_FALSE(kivo::phone_tree_texts().empty());
    // Each file of the installed phone skin must read and hold at least one key before the two
    // readers are compared.
    for (auto& text : kivo::phone_tree_texts()) {
        std::u16string path = std::u16string(kivo::phone_link_folder) + text.path;
        SCOPED_TRACE(kivo::to_utf8(path));
        auto ini = SkinIni::read(path.c_str());
        ASSERT_TRUE(ini);
        EXPECT_FALSE(ini->keys().empty());
        expect_read_alike(path);
    }
}

TEST_F(SkinkitTest, EdgeCasesOfTheIniFormReadAsTheKitbaseDocumentReadsThemInEveryCodePage)
{
    struct Case {
        const char* name;
        std::string_view bytes;
    } cases[] = {
        { "UTF-8 mark", "\xEF\xBB\xBF[Text]\r\n100=\xE5\x90\x8D\xE5\xAD\x97\r\n101=\xFF\r\n" },
        { "UTF-8 mark behind blanks", " \t\r\n\xEF\xBB\xBF[A]\nk=v\n" },
        { "UTF-8 mark not at the start", "[A]\n\xEF\xBB\xBFk=v\nj=\xEF\xBB\xBF\n" },
        { "comments and commented-out keys", "# top\n; also\n[A]\n#k=hidden\nk=shown\n;j=hidden\n; a = b\n#\n;\n" },
        { "a commented-out header opens its section", "[A]\nk=1\n;[B]\nk=2\n# [C]\nj=3\n" },
        { "keys above the first section", "k=top\nj=also\n[A]\nk=a\n" },
        { "double-byte names", "[\xA4\x5D]\n\xA4\x41=1\n\xA4\x61=2\n\x81\x5D=3\n[\x81\x5D\x41]\nk=4\n" },
        { "unclosed headers", "[AB\xA4\nk=1\n[\xA4\xA4\nj=2\n[\nk=3\n" },
        { "CRLF, LF and CR", "[A]\r\na=1\rb=2\nc=3\r\n\r\n\n[B]\r\rd=4" },
        { "spaces around '='", "[A]\n  key  =  value  \n\tk2\t= v\t\nk3 =\t v\n" },
        { "empty values", "[A]\nk=\nj= \nl=  \t\n" },
        { "a repeated key", "[A]\nk=1\nK=2\n[a]\nk=3\n[A]\nk=4\n" },
        { "lines that are neither header nor key", "[A]\n=v\njunk\n =w\nk=v=w;x\n" },
        { "a zero byte", "[A]\nk=a\0b\nj\0=c\n"sv },
        { "no text", "" },
        { "blanks only", " \r\n\t\n" },
    };
    constexpr UINT code_pages[] = { 1252, 932, 936, 949, 950, CP_UTF8 };
    constexpr const char16_t* file = u"\\NAND\\App\\BT\\skin\\default\\Test\\case.ini";
    for (UINT code_page : code_pages) {
        // The code page is set before any case is written or read, so both readers convert names
        // and values through it.
        device->component<kivo::CodePages>().set_ansi_code_page(code_page);
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in code page " + std::to_string(code_page));
            // One path is overwritten for every case.
            write_text(file, c.bytes);
            expect_read_alike(file);
        }
        SCOPED_TRACE("a missing file in code page " + std::to_string(code_page));
        expect_read_alike(u"\\NAND\\App\\BT\\skin\\default\\Test\\none.ini");
    }
}

TEST_F(SkinkitTest, ASkinFileInAFolderTheCodePageCannotNameReads)
{
    // The path reaches the file system as the caller gave it; through code page 950 the folder's
    // Thai name would become question marks and the file would read as missing.
    constexpr const char16_t* folder = u"\\NAND\\App\\BT\\skin\\default\\\u0E44\u0E17\u0E22";
    constexpr const char16_t* file = u"\\NAND\\App\\BT\\skin\\default\\\u0E44\u0E17\u0E22\\panel.ini";
    ASSERT_TRUE(CreateDirectory(folder, nullptr));
    write_text(file, "[panel]\nname=Thai\n");
    WCHAR text[16] = {};
    // The section is matched without regard to case here too.
    EXPECT_TRUE(al_GetSettingString(u"PANEL", u"Name", file, text, 16));
    EXPECT_EQ(std::u16string(text), u"Thai");
}
