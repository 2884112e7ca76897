// The thumbnail cache on flash, its index "map.txt", and the folder list that lists a folder and
// makes its thumbnails: the one stored in the picture, else the cached one, else the whole picture
// decoded and cached.

#include "media/photo/tests/GlimmoTest.h"

#include "media/photo/CThumbList.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/PowerCuts.h"

#include <string_view>

namespace kivo::test {
namespace {

using namespace std::string_view_literals;

// The index the cache saves and loads; the tests read it back byte for byte and write their own
// fixtures to it.
constexpr const char16_t* index_path = u"nand\\_Thumbnails\\map.txt";

// Text as UTF-16LE bytes, for fixtures of an index.
std::string utf16le(std::u16string_view text)
{
    // Each UTF-16 unit becomes its low byte, then its high byte, with no byte-order mark: u"A\r"
    // gives "A\0\r\0".
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Copies the cache's lines into plain strings, so that EXPECT_EQ can compare them with a vector
// literal and print both when they differ.
std::vector<std::u16string> lines_of(const CThumbCache& cache)
{
    std::vector<std::u16string> lines;
    for (const CString& line : cache.GetLines())
        lines.push_back(line.str());
    return lines;
}

bool exists(std::u16string_view path)
{
    // Any attributes at all count, so a folder of that name would count as well.
    return GetFileAttributes(std::u16string(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

using ThumbCache = GlimmoTest;

TEST_F(ThumbCache, TheIndexHoldsOnePathALineInUtf16WithCarriageReturnAndLineFeed)
{
    CThumbCache cache;
    cache.AddPath(u"\\A.jpg");
    cache.AddPath(u"\\B.jpg");
    cache.AddPath(u"\\相.png");
    // B's file is not there: its line stays, emptied.
    CString file;
    // Per this file's expectations, a lookup with false also needs the line's numbered file to be
    // there; with true the line alone is enough.
    EXPECT_FALSE(cache.Lookup(u"\\B.jpg", file, false));
    // The emptied line is saved as a bare line end, so the lines after it keep their positions.
    ASSERT_TRUE(cache.Save());
    // No byte-order mark; 相 is U+76F8.
    EXPECT_EQ(read_device_file(index_path), "\\\0A\0.\0j\0p\0g\0\r\0\n\0"
                                            "\r\0\n\0"
                                            "\\\0\xF8\x76.\0p\0n\0g\0\r\0\n\0"sv);
    EXPECT_FALSE(GetFileAttributes(index_path) & FILE_ATTRIBUTE_HIDDEN) << "a plain file, not hidden as parameter files are";

    CThumbCache next_run;
    // A second cache reading the same file stands for the next start of the program.
    next_run.Load();
    EXPECT_EQ(lines_of(next_run), (std::vector<std::u16string> { u"\\A.jpg", u"", u"\\相.png" }));
}

TEST_F(ThumbCache, LoadsWhatItCanOfAnIndex)
{
    struct Case {
        const char* name;
        std::optional<std::u16string_view> text; // none: no index at all
        std::string extra;                       // bytes after the text
        std::vector<std::u16string> lines;
    };
    // "a\rbc\r\n" traces as: 'a' is read, '\r' ends the line and 'b' is skipped, 'c' is read, then
    // "\r\n" ends the second line.
    const Case cases[] = {
        { "missing", std::nullopt, "", {} },
        { "empty", u"", "", {} },
        { "the last line without its end is lost", u"\\a.jpg\r\n\\b.jpg", "", { u"\\a.jpg" } },
        { "an odd byte at the end", u"\\a.jpg\r\n", "\x41", { u"\\a.jpg" } },
        { "the character after a carriage return is passed over", u"a\rbc\r\n", "", { u"a", u"c" } },
        { "a carriage return last", u"a\r", "", { u"a" } },
        { "empty lines stay", u"\r\n\r\nz\r\n", "", { u"", u"", u"z" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        // The missing case writes neither the folder nor the file.
        if (c.text) {
            CreateDirectory(u"nand\\_Thumbnails", nullptr);
            // The extra bytes follow the encoded text, so "\x41" is one byte short of a whole
            // character.
            ASSERT_EQ(write_device_file(index_path, utf16le(*c.text) + c.extra), 0u);
        }
        CThumbCache cache;
        cache.Load();
        EXPECT_EQ(lines_of(cache), c.lines);
    }
}

TEST_F(ThumbCache, EachPathHasItsLineAndALineWhoseFileWentNamesNothing)
{
    CThumbCache cache;
    cache.AddPath(u"\\SDMMC\\a.png");
    cache.AddPath(u"\\SDMMC\\A.png");
    // Matching is exact, so the repeated path adds no line, while the one differing only in case
    // adds its own.
    cache.AddPath(u"\\SDMMC\\a.png");
    EXPECT_EQ(lines_of(cache), (std::vector<std::u16string> { u"\\SDMMC\\a.png", u"\\SDMMC\\A.png" }))
        << "a path that differs in case has its own line";
    CString file;
    ASSERT_TRUE(cache.Lookup(u"\\SDMMC\\A.png", file, true));
    // The file's name is the line's position in the index: the second line is file 1.
    EXPECT_EQ(file, u"nand\\_Thumbnails\\1");
    EXPECT_FALSE(cache.Lookup(u"\\SDMMC\\b.png", file, true));

    CreateDirectory(u"nand\\_Thumbnails", nullptr);
    // Two bytes are enough here: the false lookup only needs the file to exist, not to hold a
    // whole bitmap.
    ASSERT_EQ(write_device_file(u"nand\\_Thumbnails\\1", "BM"), 0u);
    EXPECT_TRUE(cache.Lookup(u"\\SDMMC\\A.png", file, false));
    // The first line's file is not there: the line is emptied, and the picture comes back under
    // a new number.
    EXPECT_FALSE(cache.Lookup(u"\\SDMMC\\a.png", file, false));
    EXPECT_FALSE(cache.Lookup(u"", file, false)) << "an emptied line matches no path";
    // The added path goes to the end of the index as the third line, not into the emptied first
    // one, hence file 2.
    cache.AddPath(u"\\SDMMC\\a.png");
    ASSERT_TRUE(cache.Lookup(u"\\SDMMC\\a.png", file, true));
    EXPECT_EQ(file, u"nand\\_Thumbnails\\2");
}

TEST_F(ThumbCache, AFullFlashKeepsTheFormerIndexOrAsManyLinesAsFitted)
{
    // The free bytes on the nand volume are set by the test, so that a save runs out of room at a
    // chosen line.
    auto& volumes = device->component<Volumes>();
    // Each line takes 204 bytes: 100 characters and the line's end.
    std::u16string path(99, u'p');
    {
        CThumbCache first_run;
        first_run.AddPath(path + u"1");
        first_run.AddPath(path + u"2");
        // One line of 204 bytes fits, but a second line (408 in all) does not.
        volumes.set_free_bytes(VolumeId::Nand, 204 + 100);
        EXPECT_FALSE(first_run.Save()) << "the index could not be written whole";
    }
    std::string former = read_device_file(index_path).value_or("");
    // With no index before, the partial file stays and holds only the line that fitted.
    EXPECT_EQ(former.size(), 204u) << "without a former index, the line that fitted";

    volumes.set_free_bytes(VolumeId::Nand, 1 << 20);
    CThumbCache second_run;
    second_run.Load();
    ASSERT_EQ(second_run.GetLines().size(), 1u);
    // Only the first path was loaded, so paths 2, 3 and 4 are new, four lines in all.
    second_run.AddPath(path + u"2");
    second_run.AddPath(path + u"3");
    second_run.AddPath(path + u"4");
    // Beside the former index there is room for one line only: fewer than it holds already.
    volumes.set_free_bytes(VolumeId::Nand, 204 + 100);
    EXPECT_FALSE(second_run.Save());
    EXPECT_EQ(read_device_file(index_path), former) << "the former index stays";
    EXPECT_FALSE(exists(u"nand\\_Thumbnails\\map.txt.tmp"));

    // With room for three lines beside it, those three are more than the former one.
    volumes.set_free_bytes(VolumeId::Nand, 3 * 204 + 100);
    EXPECT_FALSE(second_run.Save());
    CThumbCache third_run;
    third_run.Load();
    EXPECT_EQ(lines_of(third_run), (std::vector<std::u16string> { path + u"1", path + u"2", path + u"3" }));
}

// The power goes before each change a save makes (its temporary file made, each line written,
// putting it in place): the next run reads the former index or the new one, whole, and the
// thumbnails beside it stay; its own save leaves no temporary file behind.
TEST_F(ThumbCache, APowerCutAtAnyStepOfASaveLeavesTheFormerIndexOrTheNew)
{
    const std::vector<std::u16string> former { u"\\A.jpg", u"\\B.jpg" };
    const std::vector<std::u16string> added { u"\\A.jpg", u"\\B.jpg", u"\\C.jpg", u"\\D.jpg", u"\\E.jpg" };
    const std::u16string thumbnail = u"nand\\_Thumbnails\\kept.bmp";
    // Each save builds a new cache holding only the given paths and returns what Save reports.
    auto save = [](const std::vector<std::u16string>& paths) {
        CThumbCache cache;
        for (auto& path : paths)
            cache.AddPath(path.c_str());
        return cache.Save();
    };
    ASSERT_TRUE(save(former));
    // A file beside the index that no save touches; each check below makes sure it survives the
    // cut.
    ASSERT_EQ(write_device_file(thumbnail, "a thumbnail"), 0u);
    const std::u16string index = index_path;
    unsigned cuts = for_each_power_cut_in_place(
        *device, { index, index + u".tmp" }, [&] { ASSERT_TRUE(save(former)); }, [&] { return save(added); },
        [&](unsigned cut, bool was_cut, bool reported) {
            SCOPED_TRACE(cut);
            CThumbCache next_run;
            next_run.Load();
            auto lines = lines_of(next_run);
            // Whatever the cut, the index is whole: either the two former lines or all five added
            // ones, never a mix.
            EXPECT_TRUE(lines == former || lines == added);
            // The new index is found exactly when the save was not cut and reported success.
            EXPECT_EQ(lines == added, reported);
            EXPECT_EQ(lines == added, !was_cut);
            EXPECT_EQ(read_device_file(thumbnail), "a thumbnail");
            // The run after a cut must be able to save again and leave no temporary file.
            ASSERT_TRUE(next_run.Save());
            EXPECT_FALSE(exists(u"nand\\_Thumbnails\\map.txt.tmp"));
        });
    // The temporary file made, a write a line and the rename over the former index.
    EXPECT_GE(cuts, added.size() + 2);
}

// A camera's picture, a PNG and a folder on the card, listed.
class ThumbList : public GlimmoTest {
public:
    ThumbList()
    {
        add_picture("camera-exif.jpg", u"\\SDMMC\\P\\camera-exif.jpg");
        add_picture("plain.png", u"\\SDMMC\\P\\plain.png");
    }
    // Each listing is a fresh list scanning the folder; entry 0 is the parent "<..>", so the
    // pictures are counted from 1.
    std::unique_ptr<CThumbList> listed()
    {
        auto list = std::make_unique<CThumbList>(nullptr);
        list->Scan(u"\\SDMMC\\P\\");
        return list;
    }
    static constexpr int camera = 1;
    static constexpr int png = 2;
    static constexpr const char16_t* png_path = u"\\SDMMC\\P\\plain.png";
    // The thumbnail's file format: where it came from.
    static GUID format_of(const CThumbList& list, int index)
    {
        ThumbEntry entry;
        ImageInfo info {};
        if (!list.GetEntry(index, entry) || !entry.m_pThumb || FAILED(entry.m_pThumb->GetImageInfo(&info)))
            return GUID {};
        return info.RawDataFormat;
    }
    // The next run of the program: the index saved and read again.
    static void next_run()
    {
        // ASSERT stops the test here if the index cannot be written.
        ASSERT_TRUE(CThumbCache::Get().Save());
        CThumbCache::Get().Load();
    }
};

TEST_F(ThumbList, AStoredThumbnailCostsNoDecodeAndAPictureWithoutOneIsDecodedOnceThenCached)
{
    auto list = listed();
    ASSERT_EQ(list->GetName(png), png_path);
    list->MakeThumb(camera);
    EXPECT_TRUE(list->HasThumb(camera));
    // The camera picture's stored thumbnail counts as a thumbnail hit and needs no full decode.
    EXPECT_EQ(imaging().thumbnail_hits(), 1);
    EXPECT_EQ(imaging().full_decodes(), 0);

    list->MakeThumb(png);
    EXPECT_FALSE(list->HasThumb(png)) << "no stored thumbnail, none cached yet";
    // The PNG is decoded whole, and its thumbnail is written as file 0 for the index's first line.
    list->SaveThumb(png);
    EXPECT_TRUE(list->HasThumb(png));
    EXPECT_EQ(imaging().full_decodes(), 1);
    EXPECT_EQ(lines_of(CThumbCache::Get()), std::vector<std::u16string> { png_path });
    EXPECT_EQ(read_device_file(u"nand\\_Thumbnails\\0").value_or("").substr(0, 2), "BM");
    // The list is released before the next run, as it would be when the program ends.
    list.reset();

    next_run();
    list = listed();
    list->MakeThumb(png);
    EXPECT_TRUE(list->HasThumb(png));
    // A BMP format shows the thumbnail was read from the cache file and not decoded from the PNG.
    EXPECT_EQ(format_of(*list, png), ImageFormatBMP) << "taken from the cache";
    EXPECT_EQ(imaging().full_decodes(), 1) << "the picture was not decoded again";
}

TEST_F(ThumbList, AGoneCacheFileIsMadeAgainUnderANewLineAndABrokenOneUnderItsOwn)
{
    auto list = listed();
    list->MakeThumb(png);
    list->SaveThumb(png);
    list.reset();
    next_run();

    // The line stays in the index, but its file is gone, so the next lookup empties that line.
    ASSERT_TRUE(DeleteFile(u"nand\\_Thumbnails\\0"));
    list = listed();
    list->MakeThumb(png);
    EXPECT_FALSE(list->HasThumb(png));
    list->SaveThumb(png);
    EXPECT_TRUE(list->HasThumb(png));
    // The emptied first line stays, and the path returns as the second line, which gives file 1.
    EXPECT_EQ(lines_of(CThumbCache::Get()), (std::vector<std::u16string> { u"", png_path }));
    EXPECT_TRUE(exists(u"nand\\_Thumbnails\\1"));
    list.reset();
    next_run();

    ASSERT_EQ(write_device_file(u"nand\\_Thumbnails\\1", "not a picture"), 0u);
    list = listed();
    list->MakeThumb(png);
    EXPECT_FALSE(list->HasThumb(png)) << "the broken file gives no thumbnail";
    list->SaveThumb(png);
    EXPECT_TRUE(list->HasThumb(png));
    EXPECT_EQ(lines_of(CThumbCache::Get()), (std::vector<std::u16string> { u"", png_path }));
    EXPECT_EQ(read_device_file(u"nand\\_Thumbnails\\1").value_or("").substr(0, 2), "BM") << "rebuilt under its number";
}

TEST_F(ThumbList, APictureThatCannotBeDecodedHasNoThumbnailAndAFolderNone)
{
    add_picture("no-picture.jpg", u"\\SDMMC\\P\\broken.jpg");
    add_folder(u"\\SDMMC\\P\\Inner");
    auto list = listed();
    // The parent, the folder and the three pictures.
    ASSERT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetName(1), u"<Inner>");
    // Neither the folder at 1 nor the entry at 2 may end with a thumbnail, and no attempt may add
    // a line to the cache.
    for (int index : { 1, 2 }) {
        list->MakeThumb(index);
        list->SaveThumb(index);
        ThumbEntry entry;
        ASSERT_TRUE(list->GetEntry(index, entry));
        EXPECT_EQ(entry.m_pThumb, nullptr);
        EXPECT_EQ(entry.m_nState, ThumbEntry::state_none);
    }
    EXPECT_TRUE(CThumbCache::Get().GetLines().empty());
}

TEST_F(ThumbList, ListsTheParentThenTheFoldersReversedThenThePicturesByTheirExtension)
{
    // The listing shows ".git" but not ".x".
    for (const char16_t* folder : { u"\\SDMMC\\L\\alpha", u"\\SDMMC\\L\\Beta", u"\\SDMMC\\L\\.git", u"\\SDMMC\\L\\.x" })
        add_folder(folder);
    // Each of these extensions is listed, in whatever case it is written; the names in the next
    // array are not.
    const char16_t* pictures[] = { u"a.JPG", u"b.jpeg", u"c.Jp", u"d.jfif", u"e.JPE", u"f.bmp", u"g.PNG", u"h.gif" };
    const char16_t* others[] = { u"i.txt", u"j", u"k.", u"l.jpg.txt", u"m.tif" };
    for (auto name : pictures)
        ASSERT_EQ(write_device_file(std::u16string(u"\\SDMMC\\L\\") + name, "x"), 0u);
    for (auto name : others)
        ASSERT_EQ(write_device_file(std::u16string(u"\\SDMMC\\L\\") + name, "x"), 0u);

    CThumbList list(nullptr);
    list.Scan(u"\\SDMMC\\L\\");
    std::vector<std::u16string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetName(i).str());
    // Folders are listed by name in angle brackets, and pictures by their full path.
    std::vector<std::u16string> expected { u"<..>", u"<Beta>", u"<alpha>", u"<.git>" };
    for (auto name : pictures)
        expected.push_back(std::u16string(u"\\SDMMC\\L\\") + name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(list.GetName(list.GetCount()), u"") << "an index past the end";

    // The same list scanned again gives only the new folder's entries.
    list.Scan(u"\\SDMMC\\");
    EXPECT_EQ(list.GetName(0), u"<P>") << "no parent entry at the card's top";
    add_folder(u"\\SDMMC\\Empty");
    list.Scan(u"\\SDMMC\\Empty\\");
    EXPECT_EQ(list.GetCount(), 1) << "an empty folder has its parent entry, the way back";
    list.Scan(u"\\SDMMC\\Missing\\");
    EXPECT_EQ(list.GetCount(), 0) << "a folder that cannot be listed has no entry";
}

} // namespace
} // namespace kivo::test
