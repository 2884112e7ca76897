/*
 * Checks the settings-file document against files on a fresh test device. Loading turns a file
 * into records that keep each line's comments, comment character, section, key and value, and
 * saving writes them back in the device's CR LF form. The lookups and edits tested here are built
 * on that load and save. Each fixture test starts from the sample text written to the settings
 * file, and each read after an edit loads the file again. The table test also reads every key
 * through the registry mirror, and the last fixture test cuts the power at each step of a save.
 */
#include "kitbase/tests/KitbaseTest.h"

#include "kitbase/IniDocument.h"
#include "kitbase/ProfileText.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/PowerCuts.h"

using namespace kitbase;
using namespace kitbase::test;

namespace {

// A settings file as a person writes one: comments, spaces around '=', blank lines, a commented
// key and header, a '[' inside a value, a stray line and a trailing comment.
constexpr std::string_view sample = "; phone link settings\n"
                                    "\n"
                                    "[mobile]\n"
                                    "ShowUI = 2\n"
                                    "#Address=0012AB\n"
                                    "Name=Car [front]\n"
                                    "; see [notes]\n"
                                    "stray text\n"
                                    "Lang=\t1028\n"
                                    ";[Old]\n"
                                    "[COM]\r\n"
                                    "DUNCOM=COM3\r\n"
                                    "; the end\n";

// Both paths name the same file: the document's calls take the narrow one, the device file helpers
// the wide one.
class IniDocumentTest : public KitbaseTest {
protected:
    const std::string file = "\\NAND\\settings.ini";
    const std::u16string wide_file = u"\\NAND\\settings.ini";

    // Each test starts from the sample; a test that needs other text overwrites it first.
    IniDocumentTest() { write_file(wide_file, sample); }

    // A missing file reads as a marker that no file content matches, so a save that lost the file
    // fails the comparison instead of matching an empty expectation.
    std::string saved() { return read_file(wide_file).value_or("<missing>"); }
};

} // namespace

TEST_F(IniDocumentTest, LoadingAndSavingKeepsContentAndCommentsInTheDevicesForm)
{
    IniDocument::Records records;
    ASSERT_TRUE(IniDocument::Load(file, records));
    // The trailing comment and the blank line get no record, and the commented header ;[Old]
    // becomes a header record with its section named. The stray line joins the comments of the
    // next record. Spaces round '=' are dropped, but the tab after Lang's '=' stays in the value.
    std::vector<IniRecord> expected = {
        { "; phone link settings\n", ' ', "mobile", "", "" },
        { "", ' ', "mobile", "ShowUI", "2" },
        { "", '#', "mobile", "Address", "0012AB" },
        { "", ' ', "mobile", "Name", "Car [front]" },
        { "; see [notes]\nstray text\n", ' ', "mobile", "Lang", "\t1028" },
        { "", ';', "Old", "", "" },
        { "", ' ', "COM", "", "" },
        { "", ' ', "COM", "DUNCOM", "COM3" },
    };
    EXPECT_EQ(records, expected);

    ASSERT_TRUE(IniDocument::Save(file, records));
    // Each record is written as its comments, then its comment character or a space, then the
    // line, with CR LF after every line; so every active line leaves with one leading space.
    EXPECT_EQ(saved(),
        "; phone link settings\r\n"
        " [mobile]\r\n"
        " ShowUI=2\r\n"
        "#Address=0012AB\r\n"
        " Name=Car [front]\r\n"
        "; see [notes]\r\n"
        "stray text\r\n"
        " Lang=\t1028\r\n"
        ";[Old]\r\n"
        " [COM]\r\n"
        " DUNCOM=COM3\r\n");

    // A second round changes nothing more, and no key leaves its section.
    IniDocument::Records again;
    // The leading space is read back as "not commented", not as part of a name, so the second load
    // gives the same records.
    ASSERT_TRUE(IniDocument::Load(file, again));
    EXPECT_EQ(again, expected);
    // Content gives the file's text with LF line ends and no line end after the last line.
    EXPECT_EQ(IniDocument::Content(file).substr(0, 40), "; phone link settings\n [mobile]\n ShowUI=");
}

// A UTF-8 mark behind blanks is the file's mark: kept as its own comment line, it reads back the
// same after a save (read as a comment line, it came back first in the file and read as the mark).
TEST_F(IniDocumentTest, AMarkBehindBlanksIsTheFilesMarkAndReadsBackTheSame)
{
    // Three leads: none, a space, and blanks that span a line end; a further byte follows the mark
    // on the mark's line.
    for (std::string lead : { "", " ", "\t \r\n" }) {
        SCOPED_TRACE("lead of " + std::to_string(lead.size()));
        write_file(wide_file, lead + "\xEF\xBB\xBF\xB1\n[S]\nK=2\n");
        IniDocument::Records records;
        ASSERT_TRUE(IniDocument::Load(file, records));
        ASSERT_EQ(records.size(), 2u);
        // The lead is dropped, the mark becomes a comment line of its own, and the rest of its
        // line a second one, both above the header; the two records are S's header and K.
        EXPECT_EQ(records[0].comments, "\xEF\xBB\xBF\n\xB1\n");
        ASSERT_TRUE(IniDocument::Save(file, records));
        IniDocument::Records again;
        ASSERT_TRUE(IniDocument::Load(file, again));
        // Whole records are compared, comments included, so a mark that moved or doubled fails
        // here.
        EXPECT_EQ(again, records);
    }
}

// Ways a settings file lost or misread its keys. Each file lies in the library's folder, so the
// registry mirror reads it as well as the document: both must read every key as it stands, and
// a set through the document must leave the file exactly as given (untouched when it failed).
TEST_F(IniDocumentTest, EveryKeyIsReadAsItStandsAndSurvivesAnEdit)
{
    struct Entry {
        std::u16string section;
        std::u16string key;
        std::u16string value;
    };
    // The file text is written byte for byte; reads are the keys both readers must find; edit is
    // one SetValue; full_volume empties the NAND before it; edited is SetValue's expected result
    // and saved the file's expected bytes afterwards.
    struct Case {
        const char* name;
        std::string_view file;
        std::vector<Entry> reads;
        Entry edit;
        bool full_volume;
        bool edited;
        std::string_view saved;
    };
    // Big5: 也 is A4 5D, 乙 A4 41 and 兀 A4 61; their second bytes are ']', 'A' and 'a'.
    const Case cases[] = {
        { "a full volume during the save", "[COM]\r\nDUNCOM=COM3\r\nBAUD=115200\r\n",
            { { u"COM", u"DUNCOM", u"COM3" }, { u"COM", u"BAUD", u"115200" } }, { u"COM", u"DUNCOM", u"COM5" }, true,
            false, "[COM]\r\nDUNCOM=COM3\r\nBAUD=115200\r\n" },
        { "lines ending in CR alone", "[COM]\rDUNCOM=COM3\rBAUD=115200\r",
            { { u"COM", u"DUNCOM", u"COM3" }, { u"COM", u"BAUD", u"115200" } }, { u"COM", u"BAUD", u"9600" }, false,
            true, " [COM]\r\n DUNCOM=COM3\r\n BAUD=9600\r\n" },
        { "a commented-out duplicate above the key", "[COM]\r\n#DUNCOM=COM1\r\nDUNCOM=COM3\r\n",
            { { u"COM", u"DUNCOM", u"COM3" } }, { u"com", u"duncom", u"COM5" }, false, true,
            " [COM]\r\n#DUNCOM=COM1\r\n DUNCOM=COM5\r\n" },
        { "double-byte names", "[\xA4\x5D]\r\nkey=1\r\n[\xA4\x41]\r\nkey=2\r\n[\xA4\x61]\r\nkey=3\r\n\xA4\x41=a\r\n\xA4\x61=b\r\n",
            { { u"也", u"key", u"1" }, { u"乙", u"key", u"2" }, { u"兀", u"key", u"3" }, { u"兀", u"乙", u"a" },
                { u"兀", u"兀", u"b" } },
            { u"兀", u"KEY", u"4" }, false, true,
            " [\xA4\x5D]\r\n key=1\r\n [\xA4\x41]\r\n key=2\r\n [\xA4\x61]\r\n key=4\r\n \xA4\x41=a\r\n \xA4\x61=b\r\n" },
        // CF and 93 are first bytes whose second bytes are missing; written back before a ']'
        // they would take it in.
        { "an unclosed header ending in broken characters", "[\xA4\x5D\xCF\x93\r\nkey=1\r\n", { { u"也", u"key", u"1" } },
            { u"也", u"key", u"2" }, false, true, " [\xA4\x5D]\r\n key=2\r\n" },
    };
    // Kept so that the volume gets its room back after the case that empties it.
    auto& volumes = device->component<kivo::Volumes>();
    const uint64_t capacity = volumes.capacity(kivo::VolumeId::Nand);
    int number = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The names run case0.ini, case1.ini and so on; one digit covers the five cases.
        std::u16string path = std::u16string(folder) + u"case" + char16_t(u'0' + number++) + u".ini";
        std::string ansi_path = to_ansi(path.c_str());
        ASSERT_TRUE(write_file(path, c.file));
        // In the double-byte case, the names whose second bytes are 'A' and 'a' differ only in
        // case, so matching names without case must not fold them: each keeps its own section and
        // key, and the edit to KEY changes key=3 alone.
        for (auto& read : c.reads) {
            auto label = kivo::to_utf8(read.section + u"/" + read.key);
            // The expected value goes through the same ANSI conversion, so the double-byte cases
            // compare the bytes the file holds.
            EXPECT_EQ(IniDocument::GetValue(to_ansi(read.key.c_str()), to_ansi(read.section.c_str()), ansi_path),
                to_ansi(read.value.c_str()))
                << label;
            WCHAR mirrored[MAX_PATH] = {};
            // The mirror takes wide names and a default of "none", so a key it missed shows that
            // default in the failure. Its size argument is the buffer's size in bytes.
            GetRegProfileString(read.section.c_str(), read.key.c_str(), u"none", mirrored, sizeof(mirrored), path.c_str());
            EXPECT_EQ(std::u16string(mirrored), read.value) << label;
        }

        // Only the first case empties the volume, so its save can't be written and SetValue must
        // fail with the file left as it was.
        if (c.full_volume)
            volumes.set_free_bytes(kivo::VolumeId::Nand, 0);
        bool edited = IniDocument::SetValue(to_ansi(c.edit.key.c_str()), to_ansi(c.edit.value.c_str()),
            to_ansi(c.edit.section.c_str()), ansi_path);
        // Restored right after the edit, so later cases write their files on a volume with room.
        volumes.set_capacity(kivo::VolumeId::Nand, capacity);
        EXPECT_EQ(edited, c.edited);
        // A successful edit rewrites every line with CR LF and a leading space if active, and a
        // commented duplicate keeps its character. The unclosed header is written closed, without
        // its broken trailing bytes.
        EXPECT_EQ(read_file(path), c.saved);
        // No temporary file is left, whether the save succeeded or failed.
        EXPECT_EQ(GetFileAttributes((path + u".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(IniDocumentTest, ReadsMatchSectionAndKeyWithoutCaseButSectionsAloneExactly)
{
    EXPECT_EQ(IniDocument::GetValue("duncom", "com", file), "COM3");
    EXPECT_EQ(IniDocument::GetValue("DUNCOM", "missing", file), "");
    // GetSection needs the section's exact name, unlike GetValue above.
    EXPECT_EQ(IniDocument::GetSection("MOBILE", file).size(), 0u);
    auto keys = IniDocument::GetSection("mobile", file);
    // The four are the section's key records in file order, the commented Address included; the
    // header is not among them, as COM's count of two in the next test shows.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3].key, "Lang");
    // The names include the commented header Old, in file order.
    EXPECT_EQ(IniDocument::GetSectionNames(file), (std::vector<std::string> { "mobile", "Old", "COM" }));
    EXPECT_EQ(IniDocument::GetSections(file).size(), 3u);
    auto record = IniDocument::GetRecord("NAME", "Mobile", file);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].value, "Car [front]");
    EXPECT_TRUE(IniDocument::GetRecord("nothing", "mobile", file).empty());
    // A commented-out key is not in force.
    EXPECT_TRUE(IniDocument::GetRecord("Address", "mobile", file).empty());
    EXPECT_EQ(IniDocument::GetValue("Address", "mobile", file), "");

    IniDocument::Records records;
    ASSERT_TRUE(IniDocument::Load(file, records));
    EXPECT_TRUE(IniDocument::RecordExists("showui", "MOBILE", records));
    EXPECT_FALSE(IniDocument::RecordExists("Address", "mobile", records));
    // A key found only under another section does not count.
    EXPECT_FALSE(IniDocument::RecordExists("showui", "COM", records));
    EXPECT_TRUE(IniDocument::SectionExists("COM", records));
    EXPECT_FALSE(IniDocument::SectionExists("com", records));
}

TEST_F(IniDocumentTest, SetValueReplacesInsertsUnderTheHeaderOrAppendsASection)
{
    // The section named in another case still finds COM, and the value is replaced in place.
    ASSERT_TRUE(IniDocument::SetValue("DUNCOM", "COM7", "com", file));
    // A new key in an existing section goes right under its header, ahead of the keys already
    // there, as com[0] shows.
    ASSERT_TRUE(IniDocument::SetValue("Port", "2", "COM", file));
    // A missing section is appended at the end, its header first.
    ASSERT_TRUE(IniDocument::SetValue("Volume", "5", "Audio", file));
    auto com = IniDocument::GetSection("COM", file);
    ASSERT_EQ(com.size(), 2u);
    EXPECT_EQ(com[0].key, "Port");
    EXPECT_EQ(com[1].value, "COM7");
    EXPECT_TRUE(saved().ends_with(" DUNCOM=COM7\r\n [Audio]\r\n Volume=5\r\n")) << saved();
    // The comments above other records are untouched by the edits.
    EXPECT_EQ(IniDocument::GetRecord("Lang", "mobile", file)[0].comments, "; see [notes]\nstray text\n");
}

TEST_F(IniDocumentTest, CommentingAndUncommentingTakeOnlyTheDevicesCommentCharacters)
{
    // The chosen character takes the place of the line's leading space.
    EXPECT_TRUE(IniDocument::CommentRecord(';', "DUNCOM", "COM", file));
    EXPECT_TRUE(saved().ends_with(" [COM]\r\n;DUNCOM=COM3\r\n")) << saved();
    EXPECT_FALSE(IniDocument::CommentRecord('#', "DUNCOM", "COM", file)) << "no active line is left to comment";
    EXPECT_TRUE(IniDocument::UncommentRecord("Address", "mobile", file));
    EXPECT_EQ(IniDocument::GetRecord("Address", "mobile", file).at(0).commented, ' ');
    EXPECT_FALSE(IniDocument::UncommentRecord("Address", "mobile", file)) << "no commented line is left";
    EXPECT_FALSE(IniDocument::CommentRecord('#', "nothing", "COM", file));
    EXPECT_FALSE(IniDocument::UncommentRecord("nothing", "COM", file));

    // Every key record of the section is marked, and GetSection still returns them.
    EXPECT_TRUE(IniDocument::CommentSection('#', "mobile", file));
    for (auto& record : IniDocument::GetSection("mobile", file))
        EXPECT_EQ(record.commented, '#') << record.key;
    EXPECT_TRUE(IniDocument::UncommentSection("mobile", file));
    // Mobile's header, the first of the sections, is active afterwards.
    EXPECT_EQ(IniDocument::GetSections(file)[0].commented, ' ');

    // Any other character would be read back as part of the name.
    std::string before = saved();
    EXPECT_FALSE(IniDocument::CommentRecord('x', "DUNCOM", "COM", file));
    EXPECT_FALSE(IniDocument::CommentSection('[', "COM", file));
    EXPECT_EQ(saved(), before);
}

TEST_F(IniDocumentTest, DeletingRenamingAddingAndComments)
{
    // Key and section match without case, and a second delete finds nothing.
    EXPECT_TRUE(IniDocument::DeleteRecord("showui", "MOBILE", file));
    EXPECT_FALSE(IniDocument::DeleteRecord("showui", "MOBILE", file));
    EXPECT_TRUE(IniDocument::RenameSection("COM", "Serial", file));
    EXPECT_EQ(IniDocument::GetValue("DUNCOM", "Serial", file), "COM3");
    EXPECT_TRUE(IniDocument::DeleteSection("Old", file));
    // A second Serial header is appended although one exists; section names are not kept unique.
    EXPECT_TRUE(IniDocument::AddSection("Serial", file));
    EXPECT_EQ(IniDocument::GetSectionNames(file), (std::vector<std::string> { "mobile", "Serial", "Serial" }));

    // With two Serial sections the comment goes above the first, and text without a line end gets
    // one.
    EXPECT_TRUE(IniDocument::SetSectionComments("; the port", "Serial", file));
    // Section and key match without case, and the comments are kept as given.
    EXPECT_TRUE(IniDocument::SetRecordComments("# a\n# b\n", "duncom", "serial", file));
    EXPECT_FALSE(IniDocument::SetSectionComments("x", "Nowhere", file));
    EXPECT_FALSE(IniDocument::SetRecordComments("x", "nothing", "Serial", file));
    EXPECT_EQ(IniDocument::Content(file),
        "; phone link settings\n"
        " [mobile]\n"
        "#Address=0012AB\n"
        " Name=Car [front]\n"
        "; see [notes]\nstray text\n"
        " Lang=\t1028\n"
        "; the port\n"
        " [Serial]\n"
        "# a\n# b\n"
        " DUNCOM=COM3\n"
        " [Serial]");
}

// Sections are ordered by name and keys within each, ascending or descending.
TEST_F(IniDocumentTest, SortingOrdersSectionsAndKeysAndLosesNothing)
{
    write_file(wide_file,
        "top=1\n"
        "[B]\n"
        "z=1\n"
        "a=2\n"
        "[A]\n"
        "k=3\n"
        "[B]\n"
        "m=4\n");
    // Ascending order: the key before any section stays first, and the two B sections stay apart
    // in their file order.
    ASSERT_TRUE(IniDocument::Sort(file, false));
    EXPECT_EQ(IniDocument::Content(file), " top=1\n [A]\n k=3\n [B]\n a=2\n z=1\n [B]\n m=4");
    // Descending order reverses the keys too, so z comes before a.
    ASSERT_TRUE(IniDocument::Sort(file, true));
    EXPECT_EQ(IniDocument::Content(file), " top=1\n [B]\n z=1\n a=2\n [B]\n m=4\n [A]\n k=3");

    // With no section to order, Sort fails and leaves the bytes alone, without the leading spaces
    // a save adds.
    write_file(wide_file, "only=keys\n");
    EXPECT_FALSE(IniDocument::Sort(file, false));
    EXPECT_EQ(saved(), "only=keys\n");
}

TEST_F(IniDocumentTest, AMissingFileIsNeverCreatedAndCreateMakesAnEmptyOne)
{
    const std::string missing = "\\NAND\\missing.ini";
    IniDocument::Records records { { "", ' ', "kept", "", "" } };
    // A failed Load leaves the caller's records as they were, here the one record put in
    // beforehand.
    EXPECT_FALSE(IniDocument::Load(missing, records));
    EXPECT_EQ(records.size(), 1u);
    EXPECT_FALSE(IniDocument::SetValue("k", "v", "s", missing));
    EXPECT_FALSE(IniDocument::AddSection("s", missing));
    EXPECT_FALSE(IniDocument::Sort(missing, false));
    EXPECT_EQ(IniDocument::Content(missing), "");
    EXPECT_TRUE(IniDocument::GetSectionNames(missing).empty());
    // None of the failed calls created the file.
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\missing.ini"), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(IniDocument::Create(missing));
    EXPECT_EQ(read_file(u"\\NAND\\missing.ini"), "");
    // Create needs its folder to exist.
    EXPECT_FALSE(IniDocument::Create("\\Nowhere\\x.ini"));
}

// The power goes before each change a save makes (its temporary file made, the text written, putting
// it in place): the file then reads as the old text or the new one, whole, the file beside it is as
// it was, and the next save leaves no temporary file behind.
TEST_F(IniDocumentTest, APowerCutAtAnyStepOfASaveLeavesTheOldTextOrTheNew)
{
    // A second file in the same folder must come through every cut unchanged.
    const std::u16string beside = u"\\NAND\\other.ini";
    ASSERT_TRUE(write_file(beside, "[kept]\r\nkey=1\r\n"));
    // The text before the edit and the text after it, taken once without cuts, are the only two
    // contents allowed.
    const std::string older = IniDocument::Content(file);
    ASSERT_TRUE(IniDocument::SetValue("ShowUI", "3", "mobile", file));
    const std::string newer = IniDocument::Content(file);
    ASSERT_NE(older, newer);
    // The file is reset to the sample before each run; the check gets the cut's number, whether
    // the power went and what SetValue returned.
    unsigned cuts = kivo::test::for_each_power_cut_in_place(
        *device, { wide_file, wide_file + u".tmp" }, [&] { ASSERT_TRUE(write_file(wide_file, sample)); },
        [&] { return IniDocument::SetValue("ShowUI", "3", "mobile", file); },
        [&](unsigned cut, bool was_cut, bool reported) {
            SCOPED_TRACE(cut);
            std::string content = IniDocument::Content(file);
            EXPECT_TRUE(content == older || content == newer) << content;
            // A save that reported success must have left the new text, and one that reported
            // failure the old text.
            EXPECT_EQ(content == newer, reported);
            EXPECT_EQ(content == newer, !was_cut);
            EXPECT_EQ(read_file(beside), "[kept]\r\nkey=1\r\n");
            // The next save after a cut must succeed and clear any temporary file the cut left.
            ASSERT_TRUE(IniDocument::SetValue("ShowUI", "4", "mobile", file));
            EXPECT_EQ(GetFileAttributes((wide_file + u".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        });
    // The temporary file made, the text written and the rename over the old file.
    EXPECT_GE(cuts, 3u);
}

TEST(IniTrim, RemovesTheCharactersFromTheChosenEnds)
{
    struct Case {
        int mode;
        const char* expected;
    };
    // The mode picks the ends, and only those ends lose the set's characters; the tab at the kept
    // end stays.
    const Case cases[] = { { IniDocument::TrimStart, "x\t" }, { IniDocument::TrimEnd, "  x" }, { IniDocument::TrimBoth, "x" } };
    for (auto& c : cases) {
        std::string text = "  x\t";
        IniDocument::Trim(text, " \t\n\r", c.mode);
        EXPECT_EQ(text, c.expected) << c.mode;
    }
    std::string blank = " \t\r\n";
    // A string made only of set characters trims to empty from the start alone.
    IniDocument::Trim(blank, " \t\n\r", IniDocument::TrimStart);
    EXPECT_EQ(blank, "");
}
