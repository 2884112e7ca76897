/*
 * Tests two sync plug-in builds loaded on a simulated device. It checks their exports by name and
 * against the host library's dynamic symbol table. It checks that each process and each loaded
 * build keeps its own state, read back as the DevID inside an encoded device-information result.
 * It also checks which indexed item files unloading deletes, and that the store exports answer
 * from the loading process. Each test gets a fresh device, and device->advance moves its clock so
 * that processes and unload work run to completion.
 */
#include "platform/kernel/tests/TestDevice.h"
#include "syncml/tests/SyncTestFiles.h"

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace kivo::test;

// The export tables: every name the manager may look up, and no other with the plug-ins' prefixes.
const std::vector<const char*> orbsync_exports = {
    "Orbsync_Initialise",
    "Orbsync_GetMobileInfo",
    "Orbsync_InitSyncPIM",
    "Orbsync_ContinueSyncPIM",
    "Orbsync_FinishSync",
    "Orbsync_TerminateSession",
    "Orbsync_SendAddCmd",
    "Orbsync_InitSyncGetData",
    "Orbsync_InitPhonebookGet",
    "Orbsync_InitCalendarGet",
    "Orbsync_SetMemory",
    "Orbsync_AddCalendar",
    "Orbsync_AddToDo",
    "Orbsync_DeleteMemory",
    "Orbsync_DelCalendar",
    "Orbsync_DelToDo",
    "Orbsync_DeleteMemoryEx",
    "Orbsync_DelCalendarEx",
    "Orbsync_DelToDoEx",
    "Orbsync_GetMemory",
    "Orbsync_GetCalendar",
    "Orbsync_GetToDo",
    "Orbsync_GetMemoryOriIndex",
    "Orbsync_GetCalendarOriIndex",
    "Orbsync_GetToDoOriIndex",
    "Orbsync_GetUpdateMemory",
    "Orbsync_GetUpdateCalendar",
    "Orbsync_GetUpdateToDo",
    "Orbsync_AddNeworReplaceServerDataToDB",
    "Orbsync_EncodeSyncResponse",
    "Orbsync_EncodeSyncHdr",
    "Orbsync_EncodeAlert",
    "Orbsync_EncodeAlert_2",
    "Orbsync_EncodeStatus",
    "Orbsync_EncodeResultCmd",
    "Orbsync_EncodeAddCmd",
    "Orbsync_EncodeDeleteCmd",
    "OrbsyncZ_EncodeMultiSyncAlert",
    "Orbsync_GetKeyValue",
    "Orbsync_GetSpecialSection",
    "Orbsync_GetFilePart",
    "OrbsyncZ_AddFilePart",
    "OrbsyncZ_InitSyncPIM",
    "OrbsyncZ_ContinueSyncPIM",
    "OrbsyncZ_InitSyncPhoneCalendar",
    "OrbsyncZ_InitSyncSessionPhoneCalendar",
};

// Pluvo's table differs from Orbsync's: it has SMS entries and PLUVO_SetHostName but no OrbsyncZ_
// variants, so each test below must look up only names in the table of the build it loaded.
const std::vector<const char*> pluvo_exports = {
    "PLUVO_Initialise",
    "PLUVO_InitialiseEx",
    "PLUVO_SetHostName",
    "PLUVO_InitSyncPIM",
    "PLUVO_TerminateSession",
    "PLUVO_TerminateSessionS40",
    "PLUVO_InitSyncGetData",
    "PLUVO_InitPhonebookGet",
    "PLUVO_InitCalendarGet",
    "PLUVO_SetMemory",
    "PLUVO_AddCalendar",
    "PLUVO_AddToDo",
    "PLUVO_DeleteMemory",
    "PLUVO_DelCalendar",
    "PLUVO_DelToDo",
    "PLUVO_DeleteMemoryEx",
    "PLUVO_DelCalendarEx",
    "PLUVO_DelToDoEx",
    "PLUVO_InitSMSGet",
    "PLUVO_AddSMS",
    "PLUVO_DeleteSMS",
    "PLUVO_GetSMS",
    "PLUVO_GetMemory",
    "PLUVO_GetCalendar",
    "PLUVO_GetToDo",
    "PLUVO_GetMemoryOriIndex",
    "PLUVO_GetCalendarOriIndex",
    "PLUVO_GetToDoOriIndex",
    "PLUVO_GetUpdateMemory",
    "PLUVO_GetUpdateCalendar",
    "PLUVO_GetUpdateToDo",
    "PLUVO_EncodeSyncResponse",
    "PLUVO_EncodeStatus",
    "PLUVO_EncodeResultCmd",
    "PLUVO_EncodeAddCmd",
    "PLUVO_EncodeDeleteCmd",
    "PLUVO_GetKeyValue",
    "PLUVO_GetSpecialSection",
    "PLUVO_EncodeGet",
    "PLUVO_EncodeChar",
    "PLUVO_EncodeInt",
};

// The names a host library defines in its dynamic symbol table that begin with one of the prefixes
// (without regard to case).
std::set<std::string> defined_names(const std::string& library, const std::vector<std::string>& prefixes)
{
    std::set<std::string> names;
    // A missing or unreadable file yields an empty byte string, which the size check below turns
    // into an empty set.
    std::ifstream file(library, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    // The header is always read as the 64-bit layout; the section table's offset, entry size and
    // count all come from it.
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    // An entry that would run past the file comes back zeroed, and its SHT_NULL type makes the
    // loop skip it. For example, e_shoff 4096, entry size 64 and index 3 read from byte 4288.
    auto section = [&](size_t index) {
        Elf64_Shdr found {};
        size_t at = header.e_shoff + index * header.e_shentsize;
        if (at + sizeof(found) <= bytes.size())
            std::memcpy(&found, bytes.data() + at, sizeof(found));
        return found;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols = section(i);
        // Only dynamic symbol sections whose entries are exactly one Elf64_Sym (24 bytes) are
        // walked; static symbol tables are ignored.
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        // sh_link gives the index of the string section that holds this table's symbol names.
        Elf64_Shdr strings = section(symbols.sh_link);
        // The walk stops at whichever comes first, the section's end or the file's end.
        for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size && at + sizeof(Elf64_Sym) <= bytes.size();
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof(symbol));
            // Undefined symbols are imports, not definitions, so they are skipped; so are names
            // whose offset lies past the file.
            if (symbol.st_shndx == SHN_UNDEF || strings.sh_offset + symbol.st_name >= bytes.size())
                continue;
            std::string name(bytes.data() + strings.sh_offset + symbol.st_name);
            for (auto& prefix : prefixes) {
                // The prefix match ignores case, so "Orbsync" also matches "OrbsyncZ_AddFilePart"
                // and "orbsync_x". A name matching both prefixes is still stored once, because the
                // result is a set.
                if (name.size() >= prefix.size() && strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0)
                    names.insert(name);
            }
        }
    }
    return names;
}

// What neither build shows: the engine's own routines stay inside each plug-in.
const std::vector<const char*> engine_insides = { "SyncEncodeStatus", "SyncGetKeyValue", "ClearContactMap", "DeleteIndexedItemFiles" };

using SetHostNameFn = int (*)(const char*);
using EncodeResultCmdFn = void (*)(BYTE*, int*, int, int, int, const char*, const char*);

// Builds an index file: 20 filler bytes, a 4-byte count, then each number as 4 bytes in host
// order. For example, {1, 2} gives 20 + 4 + 8 = 32 bytes with count 2.
std::string index_file(std::vector<int32_t> numbers)
{
    std::string bytes(20, 'x');
    int32_t count = static_cast<int32_t>(numbers.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (int32_t n : numbers)
        bytes.append(reinterpret_cast<const char*>(&n), 4);
    return bytes;
}

// The device is made anew for each test and destroyed with the fixture, so no state carries from
// one test to the next.
class SyncPlugins : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

} // namespace

TEST_F(SyncPlugins, EachBuildLoadsByItsDeviceNameAndExportsExactlyItsTable)
{
    // References to the global tables let one loop check both builds, each against its own table
    // and the other's.
    struct Build {
        const char16_t* image;
        const std::vector<const char*>& own;
        const std::vector<const char*>& other;
    };
    for (const Build& build : { Build { u"\\NAND\\App\\BT\\Orbsync.dll", orbsync_exports, pluvo_exports },
             Build { u"\\NAND\\App\\BT\\Pluvo.dll", pluvo_exports, orbsync_exports } }) {
        SCOPED_TRACE(kivo::to_utf8(build.image));
        // The image is loaded by its full device path; a failure reports the last error code.
        HMODULE module = LoadLibrary(build.image);
        ASSERT_NE(module, nullptr) << GetLastError();
        for (const char* name : build.own)
            EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
        for (const char* name : build.other)
            EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        // Both builds must hide the engine's internal routines, not just the other plug-in's
        // names.
        for (const char* name : engine_insides)
            EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        // The library the device's image stands for on the host defines the table's names, and
        // none other with either plug-in's prefix.
        Dl_info info {};
        // dladdr on a known export's address finds the host shared object behind the device image,
        // so its file can be read directly.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(GetProcAddress(module, build.own.front())), &info), 0);
        ASSERT_NE(info.dli_fname, nullptr);
        // The comparison is exact: a missing export, an extra export, or a name with the other
        // plug-in's prefix all fail, because both prefixes are searched.
        EXPECT_EQ(defined_names(info.dli_fname, { "Orbsync", "PLUVO" }), std::set<std::string>(build.own.begin(), build.own.end()));
        EXPECT_TRUE(FreeLibrary(module));
    }
}

// Each process that loads Pluvo has a state of its own: a host name set in one process is not the
// device-information's DevID in the other.
TEST_F(SyncPlugins, TwoProcessesKeepSeparateStates)
{
    std::vector<std::string> devIds(2);
    // A failed load makes the process return 1 and leaves its slot in devIds empty, which fails
    // the final comparison.
    auto run = [&devIds](int index, const char* hostName) {
        HMODULE module = LoadLibrary(u"Pluvo.dll");
        if (!module)
            return 1;
        auto setHostName = reinterpret_cast<SetHostNameFn>(GetProcAddress(module, "PLUVO_SetHostName"));
        auto encodeResults = reinterpret_cast<EncodeResultCmdFn>(GetProcAddress(module, "PLUVO_EncodeResultCmd"));
        // Only the first process sets a host name; the second keeps whatever default its own state
        // has.
        if (hostName)
            setHostName(hostName);
        // The pause lets the other process run in device time before this one encodes, so a state
        // shared between them would show up.
        Sleep(10);
        std::vector<BYTE> buffer(1000);
        int position = 0;
        encodeResults(buffer.data(), &position, 1, 1, 1, "application/vnd.syncml-devinf+wbxml", "./devinf11");
        std::string bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(position));
        // DevID: token 0x49, OPAQUE, the length, the name.
        size_t devId = bytes.find("\x49\xC3");
        // The length byte follows the two-byte marker and is read unsigned. For example,
        // "\x49\xC3\x0A" followed by "Alpha Host" yields 10 bytes, the whole name.
        if (devId != std::string::npos)
            devIds[static_cast<size_t>(index)] = bytes.substr(devId + 3, static_cast<unsigned char>(bytes[devId + 2]));
        FreeLibrary(module);
        return 0;
    };
    // Each program registered here runs its lambda as the body of the process created from that
    // path.
    device->programs().add(u"\\NAND\\App\\BT\\First.exe", [&](std::u16string_view) { return run(0, "Alpha Host"); });
    device->programs().add(u"\\NAND\\App\\BT\\Second.exe", [&](std::u16string_view) { return run(1, nullptr); });
    PROCESS_INFORMATION first {};
    PROCESS_INFORMATION second {};
    ASSERT_TRUE(CreateProcess(u"\\NAND\\App\\BT\\First.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &first));
    ASSERT_TRUE(CreateProcess(u"\\NAND\\App\\BT\\Second.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &second));
    // Advancing 100 covers both processes' 10-unit pauses, so both slots are filled before the
    // check.
    device->advance(100);
    // "PC Suite" is what a process sees when it never set a host name.
    EXPECT_EQ(devIds, (std::vector<std::string> { "Alpha Host", "PC Suite" }));
}

// Letting the plug-in go deletes the item files its contacts index lists (Pluvo: also its SMS
// index) and the index files; calendar items stay.
TEST_F(SyncPlugins, UnloadingDeletesTheIndexedContactFilesAndLeavesCalendarItems)
{
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        // The directory may already exist from the previous pass; the result is ignored.
        CreateDirectory(u"\\Temp", nullptr);
        HMODULE module = LoadLibrary(pluvo ? u"Pluvo.dll" : u"Orbsync.dll");
        ASSERT_NE(module, nullptr);
        // The index files are written after loading, so only the unload can act on them.
        write_file(u"\\Temp\\zolsyncmlPhk.db", index_file({ 1, 2 }));
        write_file(u"\\Temp\\zolsyncmlSMS.db", index_file({ 3 }));
        // The calendar index lists item 1, yet 1.vcs and 1.vtodo must survive, because unloading
        // clears only contact items (and Pluvo's SMS items).
        write_file(u"\\Temp\\zolsyncmlcal.db", index_file({ 1 }));
        for (const char16_t* path : { u"\\Temp\\1.vcf", u"\\Temp\\2.vcf", u"\\Temp\\3.vSMS", u"\\Temp\\1.vcs", u"\\Temp\\1.vtodo" })
            write_file(path, "x");
        EXPECT_TRUE(FreeLibrary(module));
        // Unload cleanup is given device time to finish before the files are checked.
        device->advance(10);
        EXPECT_FALSE(file_exists(u"\\Temp\\1.vcf"));
        EXPECT_FALSE(file_exists(u"\\Temp\\2.vcf"));
        EXPECT_FALSE(file_exists(u"\\Temp\\zolsyncmlPhk.db"));
        // Only Pluvo deletes the SMS item and its index; under Orbsync both must remain.
        EXPECT_EQ(file_exists(u"\\Temp\\3.vSMS"), !pluvo);
        EXPECT_EQ(file_exists(u"\\Temp\\zolsyncmlSMS.db"), !pluvo);
        EXPECT_TRUE(file_exists(u"\\Temp\\1.vcs"));
        EXPECT_TRUE(file_exists(u"\\Temp\\1.vtodo"));
        EXPECT_TRUE(file_exists(u"\\Temp\\zolsyncmlcal.db"));
    }
}

// PLUVO_InitialiseEx keeps the record and answers what PLUVO_Initialise answers: here the silence
// of a phone that never takes the connect; the names are taken all the same.
TEST_F(SyncPlugins, PluvoInitialiseExPassesOnTheInitialiseResult)
{
    using InitialiseExFn = int (*)(PhoneInfoRecord*, const char*, const char*, SendFrameFn, int);
    HMODULE module = LoadLibrary(u"Pluvo.dll");
    ASSERT_NE(module, nullptr);
    auto initialiseEx = reinterpret_cast<InitialiseExFn>(GetProcAddress(module, "PLUVO_InitialiseEx"));
    auto encodeResults = reinterpret_cast<EncodeResultCmdFn>(GetProcAddress(module, "PLUVO_EncodeResultCmd"));
    ASSERT_TRUE(initialiseEx && encodeResults);
    // The lambda must convert to a plain function pointer, so it cannot capture; the counter is
    // static instead.
    static int sends = 0;
    SendFrameFn silent = [](const BYTE*, int, int, int, int, int, const ReplyTable*, ReplyHandlerFn) {
        ++sends;
        return DRV_TIMEOUT;
    };
    PhoneInfoRecord phone {};
    // The timeout from the only send must come back unchanged from PLUVO_InitialiseEx.
    EXPECT_EQ(initialiseEx(&phone, "356938012345678", "Desk", silent, 0), DRV_TIMEOUT);
    // Exactly one frame is sent; the call does not retry after the timeout.
    EXPECT_EQ(sends, 1);
    std::vector<BYTE> buffer(1000);
    int position = 0;
    encodeResults(buffer.data(), &position, 1, 1, 1, "application/vnd.syncml-devinf+wbxml", "./devinf11");
    std::string bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(position));
    // The literal is split so that the hex escape \x04 (the length of "Desk") does not swallow the
    // hex digit D.
    EXPECT_NE(bytes.find("\x49\xC3\x04"
                         "Desk"),
        std::string::npos);
    FreeLibrary(module);
}

// Both builds in one process: each keeps its own copy of the engine's state.
TEST_F(SyncPlugins, BothBuildsInOneProcessKeepTheirOwnStates)
{
    HMODULE orbsync = LoadLibrary(u"Orbsync.dll");
    HMODULE pluvo = LoadLibrary(u"Pluvo.dll");
    ASSERT_TRUE(orbsync && pluvo);
    // Only Pluvo gets a host name, so Orbsync's DevID shows whether the two builds share state.
    reinterpret_cast<SetHostNameFn>(GetProcAddress(pluvo, "PLUVO_SetHostName"))("Pluvo Host");
    auto dev_id = [](HMODULE module, const char* name) {
        std::vector<BYTE> buffer(1000);
        int position = 0;
        // The type and target strings are arbitrary here; only the DevID in the output is read.
        reinterpret_cast<EncodeResultCmdFn>(GetProcAddress(module, name))(buffer.data(), &position, 1, 1, 1, "x", "y");
        std::string bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(position));
        size_t devId = bytes.find("\x49\xC3");
        // An empty string means no DevID was found in the encoded bytes.
        return devId == std::string::npos ? std::string() : bytes.substr(devId + 3, static_cast<unsigned char>(bytes[devId + 2]));
    };
    EXPECT_EQ(dev_id(pluvo, "PLUVO_EncodeResultCmd"), "Pluvo Host");
    EXPECT_EQ(dev_id(orbsync, "Orbsync_EncodeResultCmd"), "PC Suite");
    FreeLibrary(pluvo);
    FreeLibrary(orbsync);
}

// The store's exports reach the loading process's state: an item stored through Orbsync's export
// is answered by its Get exports; the package text it came from stays as it was.
TEST_F(SyncPlugins, TheStoreExportsAnswerFromTheLoadingProcessesStore)
{
    using StoreFn = int (*)(const char*, int, const char*, BYTE, BYTE);
    using GetPathFn = int (*)(int, WCHAR*);
    using GetLuidFn = int (*)(int, char*);
    using GetUpdateFn = int (*)(int*, WCHAR*, char*, int*);
    CreateDirectory(u"\\Temp", nullptr);
    HMODULE module = LoadLibrary(u"Orbsync.dll");
    ASSERT_NE(module, nullptr);
    auto store = reinterpret_cast<StoreFn>(GetProcAddress(module, "Orbsync_AddNeworReplaceServerDataToDB"));
    auto getMemory = reinterpret_cast<GetPathFn>(GetProcAddress(module, "Orbsync_GetMemory"));
    auto getLuid = reinterpret_cast<GetLuidFn>(GetProcAddress(module, "Orbsync_GetMemoryOriIndex"));
    auto getUpdate = reinterpret_cast<GetUpdateFn>(GetProcAddress(module, "Orbsync_GetUpdateMemory"));
    ASSERT_TRUE(store && getMemory && getLuid && getUpdate);

    const std::string text = "<Item>\n<Data>\nBEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n\n</Data>\n</Item>\n";
    std::string package = text;
    // The slice starts after "<Item>\n" (7 bytes) and is 60 - 16 = 44 bytes long, covering bytes 7
    // to 50. It runs from "<Data>" through "</Data>" and leaves out that tag's newline and the
    // closing Item line.
    EXPECT_EQ(store(package.data() + 7, static_cast<int>(text.size()) - 16, "L5", 1, 0), DRV_OK);
    // The store must leave the package text it was given byte for byte unchanged.
    EXPECT_EQ(package, text);
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(getMemory(1, path), DRV_OK);
    // The stored contact becomes item 1, named after its index as a .vcf under Temp.
    EXPECT_EQ(std::u16string(path), u"Temp\\1.vcf");
    char luid[260] = {};
    EXPECT_EQ(getLuid(1, luid), DRV_OK);
    EXPECT_STREQ(luid, "L5");
    int index = 1;
    int change = 0;
    EXPECT_EQ(getUpdate(&index, path, luid, &change), DRV_OK);
    EXPECT_EQ(index, 1);
    // A second read of the update list, starting from index 0, finds no more entries.
    EXPECT_EQ(change, 3); // replaced
    index = 0;
    EXPECT_EQ(getUpdate(&index, path, luid, &change), DRV_EMPTY);
    EXPECT_TRUE(FreeLibrary(module));
}
