#include "shell/upvane/UpdateFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A tree of names in memory: each folder with its entries in the order a listing gives them.
std::vector<TreeEntry> list_of(const std::map<std::u16string, std::vector<TreeEntry>>& tree, const std::u16string& folder)
{
    auto found = tree.find(folder);
    return found == tree.end() ? std::vector<TreeEntry> {} : found->second;
}

} // namespace

// The maker of an update writes the checksums in this order, so it is the one order both sides
// know: letters folded to lower case, so "_" (0x5F) lies between "Z" and "a" folded to "z", and
// "\" (0x5C) after ".", whatever case the names have.
TEST(UpdateRules, PathsSortWithLettersFoldedToLowerCase)
{
    std::vector<std::u16string> paths = {
        u"SDMMC\\APP\\Zeta.exe",
        u"SDMMC\\APP\\sub\\a.dll",
        u"SDMMC\\APP\\_first.ini",
        u"SDMMC\\APP\\alpha.exe",
        u"SDMMC\\APP\\SUB.txt",
        u"SDMMC\\APP\\Beta.exe",
        u"SDMMC\\APP\\beta.exe",
    };
    SortUpdatePaths(paths);
    EXPECT_EQ(paths, (std::vector<std::u16string> {
                         u"SDMMC\\APP\\_first.ini",
                         u"SDMMC\\APP\\alpha.exe",
                         u"SDMMC\\APP\\Beta.exe",
                         u"SDMMC\\APP\\beta.exe",
                         u"SDMMC\\APP\\SUB.txt",
                         u"SDMMC\\APP\\sub\\a.dll",
                         u"SDMMC\\APP\\Zeta.exe",
                     }));
    EXPECT_LT(CompareUpdatePaths(u"a\xC9", u"a\xEA"), 0); // É folds to é, which comes before ê
    EXPECT_EQ(CompareUpdatePaths(u"same", u"same"), 0);
}

// Every file of the entered folders, but the updater's own two names in any folder (exactly so
// spelt); folders beginning with "." are not entered; the folders come parents first.
TEST(UpdateRules, TheListTakesEveryFileButTheUpdatersOwnAndSkipsDotFolders)
{
    const std::map<std::u16string, std::vector<TreeEntry>> tree = {
        { u"SDMMC\\APP", { { u"Upvane.exe", false }, { u"hubscreen.exe", false }, { u"BT", true }, { u".svn", true }, { u"upvane.exe", false } } },
        { u"SDMMC\\APP\\BT", { { u"Upvane.ini", false }, { u"Voxlane.exe", false }, { u"skin", true } } },
        { u"SDMMC\\APP\\BT\\skin", { { u"panel.bmp", false }, { u"UPVANE.INI", false } } },
        { u"SDMMC\\APP\\.svn", { { u"entries", false } } },
    };
    UpdateTree listed = ListUpdateTree(u"SDMMC\\APP", [&](const std::u16string& folder) { return list_of(tree, folder); });
    EXPECT_EQ(listed.files, (std::vector<std::u16string> {
                                u"SDMMC\\APP\\BT\\skin\\panel.bmp",
                                u"SDMMC\\APP\\BT\\skin\\UPVANE.INI",
                                u"SDMMC\\APP\\BT\\Voxlane.exe",
                                u"SDMMC\\APP\\hubscreen.exe",
                                u"SDMMC\\APP\\upvane.exe",
                            }));
    EXPECT_EQ(listed.folders, (std::vector<std::u16string> { u"SDMMC\\APP\\BT", u"SDMMC\\APP\\BT\\skin" }));
    EXPECT_EQ(listed.spared, (std::vector<std::u16string> { u"SDMMC\\APP\\Upvane.exe", u"SDMMC\\APP\\.svn", u"SDMMC\\APP\\BT\\Upvane.ini" }));
}

// Count = length / 4, each value little-endian; the bytes of a short tail are ignored.
TEST(UpdateRules, TheChecksumFileCountsWholeValuesOnly)
{
    const BYTE ten[10] = { 0xFF, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB };
    EXPECT_EQ(ReadChecksumValues(ten, sizeof ten), (std::vector<DWORD> { 511, 0x12345678 }));
    EXPECT_TRUE(ReadChecksumValues(ten, 3).empty());
}

// Bytes add as unsigned values (0xFF is 255, never -1), wrapping at 2^32.
TEST(UpdateRules, BytesAddAsUnsignedValues)
{
    const BYTE bytes[] = { 0xFF, 0xFF, 0x01 };
    EXPECT_EQ(AddBytes(bytes, sizeof bytes), 511u);
    EXPECT_EQ(AddBytes(bytes, 1, 0xFFFFFFF0u), 0xEFu);
}
