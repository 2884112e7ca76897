/*
 * Tests the Sharp driver's file functions against a scripted link. It covers the tables that map
 * MIME texts, file-type numbers and handset refusal texts, the PUT reply reader, and the exported
 * calls that list folders, download, upload and delete over OBEX. Each fixture loads the driver
 * and connects it with ScriptedSend::send, so every frame is recorded and answered from the script
 * set before the call. as_model picks a model's capabilities and marks the link as an open OBEX
 * session. Uploads and deletes are also reframed and fed to an OpenObexServer, to check that a
 * standard OBEX reader accepts them.
 */
#include "handsets/sharp/CSharpApp.h"
#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpFileTables.h"
#include "handsets/sharp/SharpModels.h"
#include "handsets/sharp/SharpReplies.h"
#include "kitbase/Kitbase.h"
#include "libraries/obex/ObexPacket.h"
#include "libraries/obex/tests/OpenObexServer.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace handset::test;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

// A header of Unicode text (high byte first) with its zero unit, as the handsets read it.
std::string unicode_header(char id, const std::string& text)
{
    // Each character becomes a zero high byte followed by itself, so only single-byte text can be
    // written; the closing zero unit counts toward the length.
    std::string value;
    for (char c : text)
        value += "\0"s + c;
    value += "\0\0"s;
    // The two length bytes, high first, also count the id and themselves: for "ab" the value is
    // six bytes and the length is 9, written 0x00 0x09.
    return std::string(1, id) + static_cast<char>((value.size() + 3) >> 8) + static_cast<char>(value.size() + 3) + value;
}

// The answer a scripted AT command gets when the driver returns the link to AT mode.
Answer ok_at()
{
    return { "\r\nOK\r\n" };
}

// Same layout as unicode_header, but the value goes in unchanged, so callers append any NUL a
// header needs themselves, as the type texts do.
std::string byte_header(char id, const std::string& value)
{
    return std::string(1, id) + static_cast<char>((value.size() + 3) >> 8) + static_cast<char>(value.size() + 3) + value;
}

// Writes big-endian UTF-16 whatever WCHAR's byte order: the low byte at each odd offset, the high
// byte left zero. The field is zeroed first, so the unit after the text ends it; the text must be
// shorter than N.
template<size_t N>
void write_unicode(WCHAR (&field)[N], const std::string& text)
{
    auto* bytes = reinterpret_cast<BYTE*>(field);
    std::memset(field, 0, sizeof(field));
    for (size_t i = 0; i < text.size(); ++i)
        bytes[2 * i + 1] = static_cast<BYTE>(text[i]);
}

// Reverses write_unicode: reads big-endian units until a zero unit or the field's end. Any unit
// with a non-zero high byte shows as '?', so 0x4E2D reads back as '?'.
template<size_t N>
std::string read_unicode(const WCHAR (&field)[N])
{
    auto* bytes = reinterpret_cast<const BYTE*>(field);
    std::string text;
    for (size_t i = 0; i < N && (bytes[2 * i] || bytes[2 * i + 1]); ++i)
        text += bytes[2 * i] ? '?' : static_cast<char>(bytes[2 * i + 1]);
    return text;
}

// Name and id hold the same text, as the root listing reports them; level 1 is a folder directly
// under the root.
FileEntry folder_named(const std::string& name, int level = 1)
{
    FileEntry folder {};
    write_unicode(folder.name, name);
    write_unicode(folder.id, name);
    folder.level = level;
    return folder;
}

// Reads the list as a caller would: the count first, then a copy into a buffer of that size, whose
// return must equal the count. The count starts at -1, and a negative count gives an empty vector
// rather than a huge size.
std::vector<FileEntry> listed()
{
    int count = -1;
    EXPECT_EQ(OBEX_GetOBEXFolderListCount(&count), DRV_OK);
    std::vector<FileEntry> entries(static_cast<size_t>(std::max(count, 0)));
    EXPECT_EQ(OBEX_GetOBEXSubList(entries.data()), count);
    return entries;
}

// Shared by progress within a test: each call's done count is appended, and a non-negative
// g_stop_after ends the transfer on that numbered call.
std::vector<int> g_progress;
int g_stop_after = -1;
// Returns non-zero to go on. With g_stop_after 1 the first call already stops: after the push the
// size is 1, and 1 < 1 fails, so 0 is returned.
int progress(int done, int total)
{
    // The driver passes no total to the callback, only the bytes done so far.
    EXPECT_EQ(total, -1);
    g_progress.push_back(done);
    return g_stop_after < 0 || static_cast<int>(g_progress.size()) < g_stop_after;
}

class SharpFiles : public ::testing::Test {
protected:
    // Each test loads the driver and connects it to ScriptedSend::send, so the driver's frames are
    // recorded and answered from the script.
    SharpFiles()
    {
        module = LoadLibrary(u"Sharp.dll");
        EXPECT_NE(module, nullptr) << GetLastError();
        EXPECT_EQ(SetConnectparameter(0, &phone, nullptr, ScriptedSend::send, 0, nullptr), DRV_OK);
        // The progress globals outlive each test, so they are reset here.
        g_progress.clear();
        g_stop_after = -1;
    }
    ~SharpFiles() override { FreeLibrary(module); }

    static CSharpApp& app() { return CSharpApp::Get(); }

    // The model's capabilities, and the link as a transfer left it: in OBEX mode, connected.
    static void as_model(std::string_view model)
    {
        app().m_capabilities = SharpCapabilitiesOf(model);
        CSharpApp::SetFlag(app().m_bObexLink);
        CSharpApp::SetFlag(app().m_bXlnkDone);
        CSharpApp::SetFlag(app().m_bObexSession);
    }

    // Members initialize in declaration order before the constructor body runs, so the test device
    // exists before the driver is loaded.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    HMODULE module = nullptr;
    PhoneInfoRecord phone {};
};

} // namespace

TEST(SharpFileTables, MimeTextsFileTypesAndHandsetTextsMapAsTheHandsetsUseThem)
{
    // An unknown MIME text falls back to 12, the same number as text/plain.
    const std::pair<std::string_view, int> types[] = {
        { "image/jpeg", 2 },
        { "image/x-bit", 3 },
        { "audio/mp3", 20 },
        { "video/3gpp", 7 },
        { "text/plain", 12 },
        { "unknown", 12 },
    };
    for (auto& [mime, id] : types)
        EXPECT_EQ(SharpFileTypeOfMime(mime), id) << mime;
    // Numbers with no row, whether 9 or 99, map to the empty text.
    EXPECT_EQ(SharpMimeOfFileType(22), "audio/x-wav");
    EXPECT_EQ(SharpMimeOfFileType(9), "");
    EXPECT_EQ(SharpMimeOfFileType(99), "");

    // A trailing CR LF, NUL or space after a full text still matches, as the first rows show,
    // while further words after it do not.
    const std::pair<std::string, int> texts[] = {
        { "File write error (File Already exist).", DRV_FILE_EXISTS },
        { "File write error (0000 CFFF).\r\n", DRV_WRITE_ERROR },
        { "Unsupported file type.\0"s, DRV_NOT_SUPPORTED },
        { "Object too large. ", DRV_FULL },
        { "Failed to parse LM structure.", DRV_INVALID_DATA },
        { "Empty records in the handset less than dial count.", DRV_FULL },
        // A text the row begins with names the row; the first such row wins.
        { "Object too", DRV_FULL },
        { "File write error (", DRV_FILE_EXISTS },
        // An empty text names no row, nor does a longer or another one.
        { "", DRV_UNKNOWN },
        { "\r\n\0"s, DRV_UNKNOWN },
        { "Object too large. Sorry.", DRV_UNKNOWN },
        { "Disk full", DRV_UNKNOWN },
    };
    for (auto& [text, result] : texts)
        EXPECT_EQ(SharpHandsetErrorOf(text), result) << text;
}

TEST(SharpReplies, APutReplyNamesTheObjectOrGivesTheHandsetsRefusal)
{
    struct Case {
        const char* what;
        BYTE code;
        std::string headers;
        bool name_gives_id;
        int result;
        std::string id; // "-": unchanged
    };
    // Tag 0x00 with length 4 carries 0x00010002, read as 65536 + 2 = 65538; tag 0x01 is ignored.
    // "telecom/pb/12.vcf" yields "12" only when name_gives_id is set. Otherwise, or for another
    // path, the result is DRV_UNKNOWN_RESPONSE.
    const Case cases[] = {
        { "continue", 0x90, "", false, DRV_OK, "-" },
        { "success without headers", 0xA0, "", false, DRV_OK, "-" },
        { "the number in Application Parameters", 0xA0, byte_header(0x4C, "\x00\x04\x00\x01\x00\x02"s), false, DRV_OK, "65538" },
        { "other Application Parameters", 0xA0, byte_header(0x4C, "\x01\x04\x00\x00\x00\x02"s), false, DRV_OK, "-" },
        { "the newer handsets' name", 0xA0, unicode_header(0x01, "telecom/pb/12.vcf"), true, DRV_OK, "12" },
        { "a name from an older handset", 0xA0, unicode_header(0x01, "telecom/pb/12.vcf"), false, DRV_UNKNOWN_RESPONSE, "-" },
        { "another name", 0xA0, unicode_header(0x01, "pictures/1.jpg"), true, DRV_UNKNOWN_RESPONSE, "-" },
        { "a description", 0xA0, unicode_header(0x05, "done"), false, DRV_UNKNOWN, "-" },
        { "another first header", 0xA0, "\xC3\x00\x00\x00\x05"s, false, DRV_OK, "-" },
        { "a refusal text", 0xC3, unicode_header(0x05, "Object too large."), false, DRV_FULL, "-" },
        { "a refusal text on bad request", 0xC0, unicode_header(0x05, "File write error (File Already exist)."), false, DRV_FILE_EXISTS, "-" },
        { "a refusal without a header", 0xC3, "", false, DRV_NOT_SUPPORTED, "-" },
        { "a refusal whose header runs past the reply", 0xC0, "\x05\x00\x40\x00\x41"s, false, DRV_NOT_SUPPORTED, "-" },
        { "an empty refusal text", 0xC3, unicode_header(0x05, ""), false, DRV_UNKNOWN, "-" },
        { "internal error", 0xE0, "", false, DRV_FULL, "-" },
        { "not found", 0xC4, "", false, DRV_UNKNOWN_RESPONSE, "-" },
    };
    // A refusal header that declares 0x0040 = 64 bytes in a five-byte reply is handled like a
    // missing header and gives DRV_NOT_SUPPORTED. An empty refusal text gives DRV_UNKNOWN.
    for (auto& c : cases) {
        std::string id = "-";
        // The span views c.headers without copying, so it stays valid only while the case does,
        // which covers this iteration.
        auto headers = std::span(reinterpret_cast<const BYTE*>(c.headers.data()), c.headers.size());
        EXPECT_EQ(SharpReadPutReply(c.code, headers, c.name_gives_id, id), c.result) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
    }
    // Replies read without headers: continue and success give DRV_OK, bad request and not found
    // give the same codes the PUT reader gives them.
    EXPECT_EQ(SharpReadSimpleReply(0x90), DRV_OK);
    EXPECT_EQ(SharpReadSimpleReply(0xA0), DRV_OK);
    EXPECT_EQ(SharpReadSimpleReply(0xC0), DRV_NOT_SUPPORTED);
    EXPECT_EQ(SharpReadSimpleReply(0xC4), DRV_UNKNOWN_RESPONSE);
}

TEST_F(SharpFiles, TheRootListsTheModelsShownFoldersWithoutAskingThePhone)
{
    struct Case {
        std::string_view model;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        { "GXT15", { "Image", "Audio", "Video" } },
        { "GXT300", { "Picture", "Photo", "Music", "Sound", "Video" } },
    };
    for (auto& c : cases) {
        app().m_capabilities = SharpCapabilitiesOf(c.model);
        // An empty script: any frame the driver sent would be recorded, so the check below proves
        // the root comes from the model's table alone.
        ScriptedSend::script({});
        FileEntry root {};
        EXPECT_EQ(OBEX_SetFolderPath(&root), DRV_OK);
        FileEntryEx folder {};
        EXPECT_EQ(OBEX_GetObexFileList(&folder), DRV_OK) << c.model;
        EXPECT_TRUE(ScriptedSend::sent().empty()) << c.model;
        EXPECT_EQ(folder.file.length, 1);
        std::vector<std::string> names;
        // Root folders carry the same name and id, level 1 and an empty full name.
        for (auto& entry : listed()) {
            names.push_back(read_unicode(entry.name));
            EXPECT_EQ(read_unicode(entry.id), names.back());
            EXPECT_EQ(entry.level, 1);
            EXPECT_EQ(entry.fullName[0], 0);
        }
        EXPECT_EQ(names, c.folders) << c.model;
    }
}

TEST_F(SharpFiles, AListingAsksByTypeAndReadsSizesTimesAndTypesWhereGiven)
{
    TIME_ZONE_INFORMATION zone {};
    zone.Bias = -480; // UTC+8
    ASSERT_TRUE(SetTimeZoneInformation(&zone));
    // The first file has an escaped ampersand and a character reference wider than a byte. The
    // second has no size, time or type. The third has an extra filename attribute and a MIME text
    // with no file type.
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
                            "<folder-listing version=\"1.0\">\n"
                            "<file name=\"Tom &amp; Jerry &#x4E2D;.jpg\" size=\"1234\" modified=\"20240105T103000Z\" type=\"image/jpeg\" regno=\"7\"/>\n"
                            "<file name=\"bare.gif\" regno=\"8\"></file>\n"
                            "<file filename=\"x\" name=\"odd.bin\" type=\"application/zip\" regno=\"9\"/>\n"
                            "</folder-listing>\n";
    struct Case {
        std::string_view model;
        std::string folder;
        std::string type;
        int hour; // of the first file's time
    };
    const Case cases[] = {
        { "GXT15", "Image", "image/*", 10 },
        // The newer handsets give their times in UTC.
        { "GXT300", "Photo", "photo/*", 18 },
    };
    for (auto& c : cases) {
        as_model(c.model);
        // The listing is split so its halves arrive as a Body reply marked continue and an
        // End-of-Body reply marked success. The driver's return to AT after them meets silence and
        // then OK.
        size_t half = xml.size() / 2;
        ScriptedSend::script({ { byte_header(0x48, xml.substr(0, half)), 0x90 }, { byte_header(0x49, xml.substr(half)), 0xA0 }, silence(), ok_at() });
        FileEntry chosen = folder_named(c.folder);
        EXPECT_EQ(OBEX_SetFolderPath(&chosen), DRV_OK);
        FileEntryEx folder { chosen, {}, 0 };
        EXPECT_EQ(OBEX_GetObexFileList(&folder), DRV_OK) << c.model;
        auto& sent = ScriptedSend::sent();
        ASSERT_GE(sent.size(), 2u);
        // The request carries the folder's NUL-terminated wildcard MIME text, sent as a final GET
        // with timeout 20; the second frame is the empty GET that fetches the rest.
        EXPECT_EQ(sent[0].bytes, byte_header(0x42, c.type + "\0"s)) << c.model;
        EXPECT_EQ(sent[0].type, FRAME_GET_FINAL);
        EXPECT_EQ(sent[0].timeout, 20);
        EXPECT_EQ(sent[1].bytes, "");
        // Listings end in AT mode.
        EXPECT_EQ(app().m_bObexLink, 0) << c.model;

        auto entries = listed();
        ASSERT_EQ(entries.size(), 3u) << c.model;
        auto& first = entries[0];
        // 17 units: 12 for "Tom & Jerry ", one for the decoded 0x4E2D and four for ".jpg", so that
        // unit's bytes sit at offsets 24 and 25.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.name)).size(), 17u);
        auto* name = reinterpret_cast<const BYTE*>(first.name);
        EXPECT_EQ(read_unicode(first.name).substr(0, 12), "Tom & Jerry ");
        EXPECT_EQ(name[24], 0x4E);
        EXPECT_EQ(name[25], 0x2D);
        EXPECT_EQ(std::memcmp(first.name, first.fullName, sizeof(first.name)), 0);
        EXPECT_EQ(read_unicode(first.id), "7");
        EXPECT_EQ(first.length, 1234);
        EXPECT_EQ(first.size, 1234);
        EXPECT_EQ(first.noTime, 0);
        EXPECT_EQ(first.modified.year, 2024);
        // 10:30Z stays hour 10 for GXT15 but becomes 18 local for GXT300, through the bias of -480
        // minutes.
        EXPECT_EQ(first.modified.hour, c.hour) << c.model;
        EXPECT_EQ(first.fileType, 2);
        // Level 2 is one below the folder's level 1.
        EXPECT_EQ(first.level, 2);
        EXPECT_EQ(first.isFolder, 0);

        auto& bare = entries[1];
        EXPECT_EQ(read_unicode(bare.name), "bare.gif");
        EXPECT_EQ(bare.length, 0);
        // With no size attribute the length is 0 but the size is -1. With no time, noTime is set
        // and the date stays zero, and with no type the file type is 12.
        EXPECT_EQ(bare.size, -1);
        EXPECT_EQ(bare.noTime, 1);
        EXPECT_EQ(bare.modified.year, 0);
        EXPECT_EQ(bare.fileType, 12);

        // The name attribute is read, not filename; application/zip has no row and becomes 12.
        EXPECT_EQ(read_unicode(entries[2].name), "odd.bin");
        EXPECT_EQ(entries[2].fileType, 12);
    }

    // A listing without data, and a folder no row names.
    as_model("GXT15");
    // End-of-Body with no data gives DRV_EMPTY and clears the list; "Pictures" is no GXT15 folder,
    // so it gives DRV_NOT_FOUND.
    ScriptedSend::script({ { byte_header(0x49, ""), 0xA0 }, silence(), ok_at() });
    FileEntryEx empty { folder_named("Audio"), {}, 0 };
    EXPECT_EQ(OBEX_GetObexFileList(&empty), DRV_EMPTY);
    EXPECT_TRUE(listed().empty());
    FileEntryEx unknown { folder_named("Pictures"), {}, 0 };
    EXPECT_EQ(OBEX_GetObexFileList(&unknown), DRV_NOT_FOUND);
}

TEST_F(SharpFiles, ADownloadAcrossSeveralRepliesArrivesWholeInASharedBuffer)
{
    as_model("GXT300");
    // Three replies carry 700, 700 and 600 bytes, and the Length header 0x000007D0 gives the full
    // 2000. Bytes i*7 wrap modulo 256, so misplaced parts would show.
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += static_cast<char>(i * 7);
    // The second part is followed by a header of its own: the body ends at its length.
    ScriptedSend::script({
        // The first reply announces the size, as the handsets do.
        { "\xC3\x00\x00\x07\xD0"s + byte_header(0x48, content.substr(0, 700)), 0x90 },
        { byte_header(0x48, content.substr(700, 700)) + byte_header(0x4C, "\x00\x04\x00\x00\x00\x07"s), 0x90 },
        { "\xC3\x00\x00\x07\xD0"s + byte_header(0x49, content.substr(1400)), 0xA0 },
    });
    FileEntryEx file {};
    write_unicode(file.file.name, "sun.jpg");
    write_unicode(file.file.id, "7");
    // fileType 2 gives the request's type image/jpeg, and the id "7" becomes Application
    // Parameters number 7.
    file.file.fileType = 2;
    // Set only so the test can see the driver clear it.
    file.file.flags[2] = 9;
    // Listed smaller than it is: the buffer made for the listed size grows for the rest.
    file.file.size = 100;
    EXPECT_EQ(OBEX_GetFilePart(&file, progress), DRV_OK);
    // One request with name, type and number, then two empty GETs for the continued replies.
    EXPECT_EQ(ScriptedSend::sent_bytes(),
        (std::vector<std::string> {
            unicode_header(0x01, "sun.jpg") + byte_header(0x42, "image/jpeg\0"s) + byte_header(0x4C, "\x00\x04\x00\x00\x00\x07"s), "", "" }));
    // Progress is cumulative bytes, reported twice: 1400, then 2000.
    EXPECT_EQ(g_progress, (std::vector<int> { 1400, 2000 }));
    EXPECT_EQ(file.file.length, 2000);
    EXPECT_EQ(file.file.flags[2], 0);
    auto data = kivo::block_of_token(file.file.data);
    // The shared block holds the content plus two trailing zero bytes, 2002 in all.
    ASSERT_EQ(data.size(), 2002u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), 2000), content);
    EXPECT_EQ(data[2000], 0);
    EXPECT_EQ(data[2001], 0);
    EXPECT_NE(file.mappingName[0], 0);
    // A successful transfer leaves the link in OBEX mode, no longer busy.
    EXPECT_EQ(app().m_bObexLink, 1);
    EXPECT_EQ(app().m_bTransfer, 0);

    // The record's buffer is the caller's to free; the next download releases a stale one first.
    ScriptedSend::script({ { byte_header(0x49, "ab"), 0xA0 } });
    EXPECT_EQ(OBEX_GetFilePart(&file, nullptr), DRV_OK);
    EXPECT_EQ(file.file.length, 2);
    EXPECT_TRUE(kivo::block_of_token(file.file.data).size() == 4u);
    // The record keeps the mapping as an integer; it is turned back into a HANDLE for FreeMemory.
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
    FreeMemory(kivo::block_of_token(file.file.data).data(), &mapping, file.mappingName);
}

TEST_F(SharpFiles, AStoppedOrFailedDownloadAbortsAndLeavesTheLinkInAtMode)
{
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        int stop_after;
        int result;
        std::vector<std::string> frames; // from the first empty GET on
        std::vector<int> timeouts;
    };
    // In the first case progress stops on its first call, and the second empty frame is the ABORT,
    // ended by the success reply. Then "\r" with timeout 1 meets silence and "AT\r" with timeout 2
    // gets OK. A lost reply times out into the same return to AT, and a refused request sends no
    // GET.
    const Case cases[] = {
        { "progress 0: ABORT and 38",
            { { byte_header(0x48, "abc"), 0x90 }, { byte_header(0x48, "def"), 0x90 }, { "", 0xA0 }, silence(), ok_at() }, 1, DRV_CANCELED,
            { "", "", "\r", "AT\r" }, { 20, 20, 1, 2 } },
        { "range lost", { { byte_header(0x48, "abc"), 0x90 }, silence(), silence(), ok_at() }, -1, DRV_TIMEOUT, { "", "\r", "AT\r" }, { 20, 1, 2 } },
        { "refused", { { "", 0xC0 }, silence(), ok_at() }, -1, DRV_NOT_SUPPORTED, { "\r", "AT\r" }, { 1, 2 } },
    };
    for (auto& c : cases) {
        as_model("GXT15");
        g_progress.clear();
        g_stop_after = c.stop_after;
        ScriptedSend::script(c.answers);
        FileEntryEx file {};
        write_unicode(file.file.name, "a.mid");
        write_unicode(file.file.id, "3");
        file.file.fileType = 10;
        EXPECT_EQ(OBEX_GetFilePart(&file, progress), c.result) << c.what;
        auto frames = ScriptedSend::sent();
        ASSERT_FALSE(frames.empty());
        // The first frame is the GET naming the file; only what follows it is compared.
        frames.erase(frames.begin());
        std::vector<std::string> bytes;
        std::vector<int> timeouts;
        for (auto& frame : frames) {
            bytes.push_back(frame.bytes);
            timeouts.push_back(frame.timeout);
        }
        EXPECT_EQ(bytes, c.frames) << c.what;
        EXPECT_EQ(timeouts, c.timeouts) << c.what;
        // On each failure no data token is handed back and the link ends in AT mode.
        EXPECT_EQ(file.file.data, 0u) << c.what;
        EXPECT_EQ(app().m_bObexLink, 0) << c.what;
    }
    // The ABORT of a stopped download: no headers, the simple answer read.
    as_model("GXT15");
    g_progress.clear();
    g_stop_after = 1;
    ScriptedSend::script({ { byte_header(0x48, "abc"), 0x90 }, { byte_header(0x48, "def"), 0x90 }, { "", 0xA0 }, silence(), ok_at() });
    FileEntryEx file {};
    write_unicode(file.file.name, "a.mid");
    write_unicode(file.file.id, "3");
    EXPECT_EQ(OBEX_GetFilePart(&file, progress), DRV_CANCELED);
    // Index 2 of the full list is the ABORT, sent with empty bytes.
    EXPECT_EQ(ScriptedSend::sent()[2].type, FRAME_ABORT);
}

TEST_F(SharpFiles, AnUploadSplitsIntoPacketsOf800BytesAndAnExactMultipleEndsWithAnEmptyEndOfBody)
{
    as_model("GXT300");
    const std::string name_header = unicode_header(0x01, "Picture/sun.jpg");
    // 63 bytes in all: the name header 35 (15 units, the zero unit and 3), type 14, Length 5 with
    // zeros here, parameters 9.
    const std::string first_headers = name_header + byte_header(0x42, "image/jpeg\0"s) + "\xC3"s + std::string(4, '\0') + byte_header(0x4C, "\x00\x04\xFF\xFF\xFF\xFF"s);
    // The first part fills its packet; 794 bytes fill each packet after it.
    const int first_part = 800 - static_cast<int>(first_headers.size()) - 6;
    // The 6 counts the packet's opcode and length plus the Body header's id and length. So the
    // first part is 800 − 63 − 6 = 731, each later part 800 − 6 = 794, and the content 731 + 2 ×
    // 794 = 2319 bytes.
    std::string content;
    for (int i = 0; i < first_part + 2 * 794; ++i)
        content += static_cast<char>('a' + i % 26);
    // The token refers to this string's bytes and is revoked at the end, while content still
    // lives.
    DWORD token = kivo::issue_block_token(content.data(), content.size());
    FileEntry chosen = folder_named("Picture");
    EXPECT_EQ(OBEX_SetFolderPath(&chosen), DRV_OK);
    FileEntryEx file {};
    write_unicode(file.file.id, "sun.jpg");
    file.file.fileType = 2;
    file.file.length = static_cast<int>(content.size());
    file.file.data = token;
    // Three continue replies, then a success whose parameters carry 0x2A, which becomes the object
    // id "42".
    ScriptedSend::script({ { "", 0x90 }, { "", 0x90 }, { "", 0x90 }, { byte_header(0x4C, "\x00\x04\x00\x00\x00\x2A"s), 0xA0 } });
    int sent = -1;
    EXPECT_EQ(OBEX_AddFilePart(&file, &sent, progress), DRV_OK);
    EXPECT_EQ(sent, static_cast<int>(content.size()));
    EXPECT_EQ(app().m_objectId, "42");
    EXPECT_EQ(g_progress, (std::vector<int> { first_part, first_part + 794, first_part + 2 * 794 }));
    EXPECT_EQ(app().m_bObexLink, 1);
    EXPECT_EQ(app().m_bTransfer, 0);

    auto& frames = ScriptedSend::sent();
    ASSERT_EQ(frames.size(), 4u);
    const int types[] = { FRAME_PUT, FRAME_PUT, FRAME_PUT, FRAME_PUT_FINAL };
    kivo::test::OpenObexServer server;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].type, types[i]) << i;
        EXPECT_EQ(frames[i].timeout, 20) << i;
        // Recorded bytes omit the 3-byte packet prefix: three packets of 800, then a final one of
        // 6 holding the empty End-of-Body.
        EXPECT_EQ(frames[i].bytes.size() + 3, i < 3 ? 800u : 6u) << i;
        // The packet is rebuilt with its opcode and length so the server can parse it as it would
        // arrive.
        auto packet = kivo::ObexPacket::frame(static_cast<uint8_t>(frames[i].type), std::span(reinterpret_cast<const uint8_t*>(frames[i].bytes.data()), frames[i].bytes.size()));
        ASSERT_TRUE(packet);
        EXPECT_TRUE(server.feed(*packet)) << i;
    }
    // The Length header carries the content size, high byte first, where first_headers had zeros.
    std::string length_header = "\xC3"s + static_cast<char>(content.size() >> 24) + static_cast<char>(content.size() >> 16) + static_cast<char>(content.size() >> 8) + static_cast<char>(content.size());
    EXPECT_EQ(frames[0].bytes.substr(0, first_headers.size()), name_header + byte_header(0x42, "image/jpeg\0"s) + length_header + byte_header(0x4C, "\x00\x04\xFF\xFF\xFF\xFF"s));
    EXPECT_EQ(frames[3].bytes, "\x49\x00\x03"s);

    // libopenobex reads the same put: one request, its headers once, the body whole.
    ASSERT_EQ(server.requests().size(), 1u);
    auto& request = server.requests()[0];
    EXPECT_EQ(request.command, OBEX_CMD_PUT);
    std::string body;
    Bytes ids;
    for (auto& header : request.headers) {
        ids.push_back(header.id);
        if (header.id == OBEX_HDR_LENGTH) {
            EXPECT_EQ(header.number, content.size());
        }
        if (header.id == OBEX_HDR_NAME) {
            EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.end()), name_header.substr(3));
        }
        if (header.id == OBEX_HDR_BODY)
            body = std::string(header.bytes.begin(), header.bytes.end());
    }
    EXPECT_EQ(body, content);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), OBEX_HDR_NAME), 1);
    kivo::revoke_block_token(token);
}

TEST_F(SharpFiles, APutWithASecondBlockKeepsEveryPacketWithin800Bytes)
{
    as_model("GXT15");
    std::string content(3000, 'v');
    // Tag 0x01, length 4, value zero; the same array is passed as both block arguments.
    const BYTE block[] = { 0x01, 0x04, 0x00, 0x00, 0x00, 0x00 };
    ScriptedSend::script({ { "", 0x90 }, { "", 0x90 }, { "", 0x90 }, { "", 0xA0 } });
    // 3000 bytes go out over four packets; the final success reply carries no headers, and the
    // call gives DRV_EMPTY.
    EXPECT_EQ(app().PutObject(u"telecom/pb/new.vcf", "text/x-vCard", reinterpret_cast<const BYTE*>(content.data()), 3000, block, block, nullptr), DRV_EMPTY);
    // Every part but the last fills its packet exactly, the block included.
    auto& frames = ScriptedSend::sent();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i < 3) {
            EXPECT_EQ(frames[i].bytes.size() + 3, 800u) << i;
        }
        // The block's 9-byte header ends every packet, the last one included.
        EXPECT_EQ(frames[i].bytes.substr(frames[i].bytes.size() - 9), byte_header(0x4C, "\x01\x04\x00\x00\x00\x00"s)) << i;
    }
    // Until the reply names the object, its id is its name.
    EXPECT_EQ(app().m_objectId, "telecom/pb/new.vcf");
}

TEST_F(SharpFiles, AStoppedOrRefusedUploadGivesItsResultAndGoesBackToAt)
{
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        int stop_after;
        int result;
        std::vector<int> types;
    };
    const std::string refusal = unicode_header(0x05, "Unsupported file type.");
    // Stopped: progress halts after the first continue, so an ABORT follows, then two AT frames.
    // Each refusal maps its handset text as in the table test, with no ABORT sent.
    const Case cases[] = {
        { "progress 0", { { "", 0x90 }, { "", 0xA0 }, silence(), ok_at() }, 1, DRV_CANCELED, { FRAME_PUT, FRAME_ABORT, FRAME_AT, FRAME_AT } },
        { "a handset text", { { refusal, 0xC3 }, silence(), ok_at() }, -1, DRV_NOT_SUPPORTED, { FRAME_PUT, FRAME_AT, FRAME_AT } },
        { "store full", { { unicode_header(0x05, "Object too large."), 0xC3 }, silence(), ok_at() }, -1, DRV_FULL, { FRAME_PUT, FRAME_AT, FRAME_AT } },
        { "name taken", { { unicode_header(0x05, "File write error (File Already exist)."), 0xC3 }, silence(), ok_at() }, -1, DRV_FILE_EXISTS,
            { FRAME_PUT, FRAME_AT, FRAME_AT } },
    };
    std::string content(1500, 'x');
    for (auto& c : cases) {
        as_model("GXT15");
        g_progress.clear();
        g_stop_after = c.stop_after;
        ScriptedSend::script(c.answers);
        FileEntryEx file {};
        write_unicode(file.file.id, "x.jpg");
        file.file.fileType = 2;
        file.file.length = 1500;
        file.file.data = kivo::issue_block_token(content.data(), content.size());
        int sent = -1;
        EXPECT_EQ(OBEX_AddFilePart(&file, &sent, progress), c.result) << c.what;
        std::vector<int> types;
        for (auto& frame : ScriptedSend::sent())
            types.push_back(frame.type);
        EXPECT_EQ(types, c.types) << c.what;
        // The older handsets take the name alone.
        EXPECT_EQ(ScriptedSend::sent()[0].bytes.substr(0, 15), unicode_header(0x01, "x.jpg")) << c.what;
        EXPECT_EQ(app().m_bObexLink, 0) << c.what;
        // Revoked on each case, so no token outlives its content string.
        kivo::revoke_block_token(file.file.data);
    }
}

TEST_F(SharpFiles, ADeleteIsABodylessPutNamingTheFileAndItsNumber)
{
    struct Case {
        std::string_view model;
        std::string folder;
        std::string frame;
    };
    const std::string type = byte_header(0x42, "audio/amr\0"s);
    // The id "258" is sent as 0x0102 under tag 0x00; fileType 8 gives audio/amr.
    const std::string number = byte_header(0x4C, "\x00\x04\x00\x00\x01\x02"s);
    const Case cases[] = {
        { "GXT15", "Audio", unicode_header(0x01, "ring.amr") + type + number },
        // With eight folders: the folder's prefix and the file's length too.
        { "GXT300", "Sound", unicode_header(0x01, "Sound/ring.amr") + type + "\xC3\x00\x00\x12\x34"s + number },
    };
    for (auto& c : cases) {
        as_model(c.model);
        FileEntry chosen = folder_named(c.folder);
        EXPECT_EQ(OBEX_SetFolderPath(&chosen), DRV_OK);
        FileEntry file {};
        write_unicode(file.name, "ring.amr");
        write_unicode(file.id, "258");
        file.fileType = 8;
        // 0x1234 goes into a Length header only for GXT300, as its expected frame shows.
        file.size = 0x1234;
        ScriptedSend::script({ { "", 0xA0 } });
        EXPECT_EQ(OBEX_DeleteFile(&file), DRV_OK) << c.model;
        ASSERT_EQ(ScriptedSend::sent().size(), 1u);
        EXPECT_EQ(ScriptedSend::sent()[0].bytes, c.frame) << c.model;
        EXPECT_EQ(ScriptedSend::sent()[0].type, FRAME_PUT_FINAL);
        // Deletes wait with timeout 24, where transfers use 20.
        EXPECT_EQ(ScriptedSend::sent()[0].timeout, 24);
        EXPECT_EQ(app().m_bObexLink, 1);
        // libopenobex reads a put without a body, its number in the Application Parameters.
        auto& bytes = ScriptedSend::sent()[0].bytes;
        auto packet = kivo::ObexPacket::frame(FRAME_PUT_FINAL, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(packet);
        kivo::test::OpenObexServer server;
        EXPECT_TRUE(server.feed(*packet));
        ASSERT_EQ(server.requests().size(), 1u);
        Bytes ids;
        for (auto& header : server.requests()[0].headers) {
            ids.push_back(header.id);
            if (header.id == OBEX_HDR_APPARAM) {
                EXPECT_EQ(header.bytes, Bytes({ 0x00, 0x04, 0x00, 0x00, 0x01, 0x02 }));
            }
        }
        // Neither Body nor End-of-Body appears, and a Length header appears only for GXT300.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), OBEX_HDR_BODY) + std::count(ids.begin(), ids.end(), OBEX_HDR_BODY_END), 0) << c.model;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), OBEX_HDR_LENGTH), c.model == "GXT300" ? 1 : 0) << c.model;
    }
    // Refused: back to AT with the reason.
    as_model("GXT15");
    FileEntry file {};
    write_unicode(file.name, "gone.amr");
    // A bad request returns the link to AT through the same silence-then-OK exchange.
    ScriptedSend::script({ { "", 0xC0 }, silence(), ok_at() });
    EXPECT_EQ(OBEX_DeleteFile(&file), DRV_NOT_SUPPORTED);
    EXPECT_EQ(app().m_bObexLink, 0);
}

TEST_F(SharpFiles, TheRemainingFileExportsAnswerAsTheManagerExpects)
{
    EXPECT_EQ(OBEX_SetMode(), DRV_OK);
    // There is no next-folder walk: the call reports it is not implemented.
    EXPECT_EQ(OBEX_GetNextFileFolder(), DRV_NOT_IMPLEMENTED);
    int count = -1;
    EXPECT_EQ(OBEX_GetOBEXFolderListCount(&count), DRV_OK);
    // Both the count and the sublist's returned count are zero here.
    EXPECT_EQ(count, 0);
    FileEntry none {};
    EXPECT_EQ(OBEX_GetOBEXSubList(&none), 0);
}
