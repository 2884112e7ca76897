/*
 * Runs the file classes against the storage of a test device: CFile writing, truncating, seeking
 * and reading back, open failures reported through CFileException, status read and changed by
 * name, CFileFind listing a folder, and CTime built from calendar fields. Each test uses the
 * device its fixture made, and some tests create files and folders under \NAND before checking
 * them.
 */
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <array>

using namespace kivo;
using namespace kivo::test;

namespace {

class FileClasses : public ::testing::Test {
protected:
    // Made when the fixture is constructed, so each test gets its own device before its body runs.
    std::unique_ptr<Device> device = make_test_device();
};

constexpr char16_t parm_file[] = u"\\NAND\\Parm.dat";

} // namespace

TEST_F(FileClasses, WriteReadSeekAndLengthRoundTrip)
{
    {
        // The inner scope ends this handle, so the reopen below reads what it wrote.
        CFile file;
        CFileException error;
        ASSERT_TRUE(file.Open(parm_file, 0x9001, &error)) << error.m_lOsError;
        const char bytes[] = "0123456789";
        file.Write(bytes, 10);
        EXPECT_EQ(file.GetLength(), 10u);
        // Ten bytes are written, then cut to four, which also pulls the position back to four;
        // writing "ab" there leaves "0123ab", six bytes, as the reads below check.
        file.SetLength(4);
        EXPECT_EQ(file.GetLength(), 4u);
        EXPECT_EQ(file.GetPosition(), 4u) << "the position follows a shortened end";
        file.Write("ab", 2);
        file.Flush();
        EXPECT_EQ(file.GetFileName(), CString(u"Parm.dat"));
        EXPECT_EQ(file.GetFilePath(), CString(parm_file));
    }
    CFile file(parm_file, CFile::modeRead | CFile::shareDenyNone);
    ASSERT_EQ(file.GetLength(), 6u);
    std::array<char, 8> buffer {};
    EXPECT_EQ(file.Read(buffer.data(), 8), 6u);
    EXPECT_EQ(std::string(buffer.data(), 6), "0123ab");
    // On the six-byte file, two before the end is offset 4, and the next read gets the last two
    // bytes.
    EXPECT_EQ(file.Seek(-2, CFile::end), 4u);
    EXPECT_EQ(file.Read(buffer.data(), 8), 2u);
    EXPECT_EQ(std::string(buffer.data(), 2), "ab");
    EXPECT_EQ(file.Read(buffer.data(), 8), 0u) << "at the end";
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    // Writing to a file opened for reading fails with an exception.
    try {
        file.Write("x", 1);
        ADD_FAILURE() << "a write to a read-only handle succeeded";
    } catch (CFileException* error) {
        EXPECT_EQ(error->m_cause, CFileException::accessDenied);
        error->Delete();
    }
    // Creating again truncates.
    file.Close();
    // modeCreate on an existing file empties it.
    CFile again(parm_file, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    EXPECT_EQ(again.GetLength(), 0u);
}

TEST_F(FileClasses, OpenFailuresFillTheException)
{
    struct Case {
        const char16_t* name;
        UINT flags;
        int cause;
        LONG os_error;
    };
    // A missing file on the existing volume reports fileNotFound; an unknown volume reports
    // badPath, whether reading or creating; the file handle stays hFileNull in every case.
    for (auto& c : { Case { u"\\NAND\\missing.dat", CFile::modeRead | CFile::shareDenyNone, CFileException::fileNotFound, 2 },
             Case { u"\\NoSuchVolume\\a.dat", CFile::modeRead, CFileException::badPath, 3 },
             Case { u"\\NoSuchVolume\\a.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, 3 } }) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name, c.flags, &error)) << to_utf8(c.name);
        EXPECT_EQ(error.m_cause, c.cause) << to_utf8(c.name);
        EXPECT_EQ(error.m_lOsError, c.os_error) << to_utf8(c.name);
        EXPECT_EQ(error.m_strFileName, CString(c.name));
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
    // The throwing constructor throws the same.
    try {
        // The constructor that takes a name throws instead of answering FALSE.
        CFile file(u"\\NAND\\missing.dat", CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* error) {
        EXPECT_EQ(error->m_cause, CFileException::fileNotFound);
        error->Delete();
    }
}

TEST_F(FileClasses, StatusByNameReadsAndChangesAttributes)
{
    {
        CFile file(parm_file, CFile::modeCreate | CFile::modeWrite);
        file.Write("12345", 5);
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(parm_file, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_FALSE(status.m_attribute & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(std::u16string(status.m_szFullName), parm_file);
    SYSTEMTIME now {};
    GetLocalTime(&now);
    // The modification time's fields are compared with GetLocalTime, not with UTC.
    EXPECT_EQ(status.m_mtime.GetYear(), now.wYear);
    EXPECT_EQ(status.m_mtime.GetHour(), now.wHour) << "fields are local time";

    status.m_attribute |= FILE_ATTRIBUTE_HIDDEN;
    CFile::SetStatus(parm_file, status);
    // SetStatus writes the attributes back: hidden is now set and read-only stays clear.
    EXPECT_EQ(GetFileAttributes(parm_file) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_HIDDEN);
    CFileStatus read_back;
    ASSERT_TRUE(CFile::GetStatus(parm_file, read_back));
    EXPECT_TRUE(read_back.m_attribute & FILE_ATTRIBUTE_HIDDEN);

    EXPECT_FALSE(CFile::GetStatus(u"\\NAND\\missing.dat", read_back));
    // A wildcard name matches nothing by status, even though a file fits it.
    EXPECT_FALSE(CFile::GetStatus(u"\\NAND\\*.dat", read_back)) << "a pattern is not a name";
    try {
        CFile::SetStatus(u"\\NAND\\missing.dat", status);
        ADD_FAILURE() << "set the status of a missing file";
    } catch (CFileException* error) {
        EXPECT_EQ(error->m_cause, CFileException::fileNotFound);
        error->Delete();
    }
}

TEST_F(FileClasses, FindListsAFolderInOrder)
{
    CreateDirectory(u"\\NAND\\Maps", nullptr);
    CreateDirectory(u"\\NAND\\Maps\\Sub", nullptr);
    for (auto* name : { u"\\NAND\\Maps\\b.map", u"\\NAND\\Maps\\a.map", u"\\NAND\\Maps\\c.txt" }) {
        CFile file(name, CFile::modeCreate | CFile::modeWrite);
        // Index 11 is the first letter of the file name, so a.map gets one byte and the others
        // three, which lets GetLength be checked on a.map.
        file.Write("xyz", name[11] == u'a' ? 1 : 3);
    }
    CFileFind find;
    std::vector<std::u16string> names;
    std::vector<std::u16string> paths;
    std::vector<bool> folders;
    BOOL more = find.FindFile(u"\\NAND\\Maps\\*.*");
    ASSERT_TRUE(more);
    while (more) {
        // FindNextFile moves to the next entry and answers whether another follows, so the last
        // entry is still read after it answers FALSE.
        more = find.FindNextFile();
        if (find.IsDots())
            continue;
        names.push_back(static_cast<LPCWSTR>(find.GetFileName()));
        paths.push_back(static_cast<LPCWSTR>(find.GetFilePath()));
        folders.push_back(find.IsDirectory());
        if (names.back() == u"a.map") {
            EXPECT_EQ(find.GetLength(), 1u);
        }
    }
    EXPECT_EQ(names, (std::vector<std::u16string> { u"a.map", u"b.map", u"c.txt", u"Sub" }));
    EXPECT_EQ(paths.front(), u"\\NAND\\Maps\\a.map");
    EXPECT_EQ(folders, (std::vector<bool> { false, false, false, true }));

    CFileFind maps;
    ASSERT_TRUE(maps.FindFile(u"\\NAND\\Maps\\*.map"));
    // With two matches, the first call gives a.map and answers TRUE; the second gives b.map and
    // answers FALSE.
    EXPECT_TRUE(maps.FindNextFile()) << "one more after the first";
    EXPECT_FALSE(maps.FindNextFile()) << "the second is the last";
    EXPECT_EQ(maps.GetFileName(), CString(u"b.map"));
    EXPECT_FALSE(CFileFind().FindFile(u"\\NAND\\Maps\\*.none"));
}

TEST_F(FileClasses, TimesFromFieldsRejectThoseOutOfRange)
{
    CTime noon(2009, 6, 30, 12, 0, 0);
    EXPECT_EQ(noon.GetYear(), 2009);
    EXPECT_EQ(noon.GetMonth(), 6);
    EXPECT_EQ(noon.GetDay(), 30);
    EXPECT_EQ(noon.GetHour(), 12);
    EXPECT_EQ(noon.GetDayOfWeek(), 3) << "a Tuesday";
    // Midnight after noon on the last day of a month is the first of the next month, twelve hours
    // or 43200 seconds later, which shows that GetTime counts seconds.
    EXPECT_EQ(CTime(2009, 7, 1, 0, 0, 0).GetTime() - noon.GetTime(), 12 * 3600);
    struct Case {
        int year, month, day, hour, minute, second;
    };
    // Each case has one field out of range: hour 24, minute 60, second 60, the 29th of February in
    // a year that is not a leap year, year 1899, and month 13. Each one gives -1.
    for (auto [year, month, day, hour, minute, second] : { Case { 2009, 6, 30, 24, 0, 0 }, Case { 2009, 6, 30, 12, 60, 0 },
             Case { 2009, 6, 30, 12, 0, 60 }, Case { 2009, 2, 29, 0, 0, 0 }, Case { 1899, 1, 1, 0, 0, 0 }, Case { 2009, 13, 1, 0, 0, 0 } })
        EXPECT_EQ(CTime(year, month, day, hour, minute, second).GetTime(), -1) << year << "-" << month << "-" << day << " " << hour << ":" << minute << ":" << second;
    EXPECT_NE(CTime(2008, 2, 29, 0, 0, 0).GetTime(), -1) << "a leap day";
}
