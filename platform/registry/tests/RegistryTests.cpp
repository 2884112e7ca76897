/*
 * Tests the registry end to end through the Reg* calls. Values of every kind round-trip through
 * the file across restarts, lookups ignore letter case, deleted keys make their open handles fail,
 * and queries and enumeration report sizes and refuse short buffers. Other tests cover which kinds
 * of stop keep unflushed values, handles that are closed or belong to another process, key-name
 * limits, how a flush uses the flash's free space, and what a start recovers from a write
 * interrupted by a power cut or refused by the host.
 */
#include "platform/registry/tests/RegistryFixture.h"
#include "platform/storage/tests/PowerCuts.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Process.h"
#include "platform/storage/Volumes.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Two texts, each ending in a zero, then the closing zero: 8 characters plus the terminator give
// 18 bytes.
const std::vector<uint8_t> multi_text = text_bytes(std::u16string_view(u"one\0two\0", 8), true);

} // namespace

TEST_F(RegistryFixture, RoundTripsThroughItsFileWithARecursiveDelete)
{
    // write_value creates every missing key along this path in one call.
    const char16_t* section = u"Software\\ZOLSOFT\\Applicaton\\mobile_setting.ini\\COM";
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, section, u"DUNCOM", REG_SZ, text_bytes(u"COM7")), ERROR_SUCCESS);
    // Quotes, a backslash and non-ASCII characters must survive the escaping in the file.
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, section, u"Note", REG_SZ, text_bytes(u"a \"quoted\" C:\\path 電話")), ERROR_SUCCESS);
    // A null name addresses the unnamed value, which the expected table reads back with an empty
    // name.
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, section, nullptr, REG_SZ, text_bytes(u"default")), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", u"FlushKey", REG_DWORD, dword_bytes(0x10002)), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", u"Blob", REG_BINARY, { 0, 0xFF, 0x10 }), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", u"List", REG_MULTI_SZ, multi_text), ERROR_SUCCESS);
    // The leading backslash is accepted and does not appear in the file's section line checked
    // below.
    ASSERT_EQ(write_value(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", u"Screen", REG_DWORD, dword_bytes(0)), ERROR_SUCCESS);
    // An empty REG_NONE value must still round-trip through the file.
    ASSERT_EQ(write_value(HKEY_CLASSES_ROOT, u"Empty\\Key", nullptr, REG_NONE, {}), ERROR_SUCCESS);
    HKEY empty_key = nullptr;
    // A key with no values has only its section line in the file, and is checked again after the
    // restart.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE\\NoValues", 0, nullptr, 0, 0, nullptr, &empty_key, nullptr), ERROR_SUCCESS);
    RegCloseKey(empty_key);

    // The DirectShow key goes with its subkey; a handle still open to the subkey then fails.
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority", u"Video", REG_DWORD, dword_bytes(249)), ERROR_SUCCESS);
    HKEY priority = nullptr;
    // Opened in other letter case; this handle keeps the node alive after the delete.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software\\microsoft\\directshow\\threadpriority", 0, 0, &priority), ERROR_SUCCESS);
    // Deleting the parent takes the subkey with it and marks both deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow"), ERROR_SUCCESS);
    DWORD size = 4;
    DWORD value = 0;
    // Reading through a handle to a deleted key fails with ERROR_KEY_DELETED rather than not
    // found.
    EXPECT_EQ(RegQueryValueEx(priority, u"Video", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(priority), ERROR_SUCCESS);
    EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority", u"Video").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft", nullptr).result, ERROR_FILE_NOT_FOUND);
    // A second delete of the same key finds nothing.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow"), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // One flush call makes exactly one write of the file.
    EXPECT_EQ(registry().flush_count(), 1u);
    std::string text = file_text();
    // rfind at position 0 checks that the file starts with the header and uses CR LF line ends.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    // The key is written as "Software", the spelling it was created with, even though later calls
    // used "SOFTWARE".
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\ZOLSOFT\\Applicaton\\mobile_setting.ini\\COM]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"DUNCOM\"=\"COM7\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"FlushKey\"=dword:00010002\r\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\ControlPanel\\Volume]"), std::string::npos);
    // Nothing of the deleted subtree reaches the file.
    EXPECT_EQ(text.find("DirectShow"), std::string::npos);

    restart();
    // Several rows look names up in other letter case, which must still find the values read back
    // from the file.
    struct Expected {
        HKEY root;
        const char16_t* path;
        const char16_t* name;
        DWORD type;
        std::vector<uint8_t> data;
    } expected[] = {
        { HKEY_LOCAL_MACHINE, section, u"duncom", REG_SZ, text_bytes(u"COM7") },
        { HKEY_LOCAL_MACHINE, section, u"Note", REG_SZ, text_bytes(u"a \"quoted\" C:\\path 電話") },
        { HKEY_LOCAL_MACHINE, section, u"", REG_SZ, text_bytes(u"default") },
        { HKEY_LOCAL_MACHINE, u"SOFTWARE\\zolsoft", u"FLUSHKEY", REG_DWORD, dword_bytes(0x10002) },
        { HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", u"Blob", REG_BINARY, { 0, 0xFF, 0x10 } },
        { HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", u"List", REG_MULTI_SZ, multi_text },
        { HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Screen", REG_DWORD, dword_bytes(0) },
        { HKEY_CLASSES_ROOT, u"Empty\\Key", nullptr, REG_NONE, {} },
    };
    for (auto& e : expected) {
        auto stored = read_value(e.root, e.path, e.name);
        EXPECT_EQ(stored.result, ERROR_SUCCESS) << to_utf8(e.path);
        EXPECT_EQ(stored.type, e.type) << to_utf8(e.path);
        EXPECT_EQ(stored.data, e.data) << to_utf8(e.path);
    }
    HKEY kept = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE\\NoValues", 0, 0, &kept), ERROR_SUCCESS);
    RegCloseKey(kept);
    EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft", nullptr).result, ERROR_FILE_NOT_FOUND);
    // Every line this device wrote was understood on reading.
    EXPECT_EQ(registry().skipped_lines(), 0u);
}

TEST_F(RegistryFixture, OnlyAnOrderlyStopKeepsWhatWasNotFlushed)
{
    struct Case {
        StopReason reason;
        bool keeps_unflushed;
    } cases[] = {
        { StopReason::Reset, false },
        { StopReason::PowerOff, true },
        { StopReason::Destroyed, true },
    };
    // Each case starts from no file, flushes one value and leaves a second one unflushed.
    for (auto& c : cases) {
        std::filesystem::remove(m_root / Registry::file_name);
        restart();
        ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"flushed")), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
        ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"Later", REG_DWORD, dword_bytes(7)), ERROR_SUCCESS);
        // The Destroyed case skips stop and lets restart destroy the device.
        if (c.reason != StopReason::Destroyed)
            m_device->stop(c.reason);
        restart();
        // The flushed value survives every kind of stop; only the unflushed one depends on it.
        EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID").data, text_bytes(u"flushed"));
        EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"Later").result == ERROR_SUCCESS, c.keeps_unflushed)
            << static_cast<int>(c.reason);
    }
}

TEST_F(RegistryFixture, AResetFromAProgramLosesItsUnflushedWrite)
{
    // The program writes without flushing, then asks for a reset.
    m_device->programs().add(u"\\NAND\\App\\writer.exe", [](std::u16string_view) {
        write_value(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", u"Screen", REG_DWORD, dword_bytes(0x10002));
        SetSystemPowerState(nullptr, POWER_STATE_RESET, 0);
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(m_device->create_process(u"\\NAND\\App\\writer.exe", u"", error));
    // Runs the program until nothing is left to run, through its reset request.
    m_device->run_until_idle();
    EXPECT_EQ(m_device->stop_reason(), StopReason::Reset);
    restart();
    // The reset dropped the unflushed write, so the value is gone after the restart.
    EXPECT_EQ(read_value(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Screen").result, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFixture, QueryingAValueTellsTypeAndSizeAndRefusesASmallBuffer)
{
    // A text given without its terminating zero is kept with one.
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"\\CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"GX-7", false)), ERROR_SUCCESS);
    HKEY key = nullptr;
    // Opened under a lower-case name, and queried below as "ProductId".
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"corvane", 0, 0, &key), ERROR_SUCCESS);

    // "GX-7" was stored with a terminator added, 10 bytes: a query without a buffer reports 10,
    // room for 9 fails with ERROR_MORE_DATA and still reports 10, and room for 10 or more copies
    // it.
    struct Case {
        const char* what;
        bool with_buffer;
        DWORD room;
        LONG result;
        DWORD size_after;
        bool copied;
    } cases[] = {
        { "size only", false, 0, ERROR_SUCCESS, 10, false },
        { "one byte short", true, 9, ERROR_MORE_DATA, 10, false },
        { "exact", true, 10, ERROR_SUCCESS, 10, true },
        { "roomy", true, 64, ERROR_SUCCESS, 10, true },
    };
    for (auto& c : cases) {
        // Filling with 0xEE makes it visible whether the text was copied.
        std::vector<uint8_t> buffer(64, 0xEE);
        DWORD type = 0;
        DWORD size = c.room;
        EXPECT_EQ(RegQueryValueEx(key, u"ProductId", nullptr, &type, c.with_buffer ? buffer.data() : nullptr, &size), c.result) << c.what;
        EXPECT_EQ(type, REG_SZ) << c.what;
        EXPECT_EQ(size, c.size_after) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10) == text_bytes(u"GX-7"), c.copied) << c.what;
    }
    BYTE byte = 0;
    // A data buffer without a size pointer is refused.
    EXPECT_EQ(RegQueryValueEx(key, u"ProductId", nullptr, nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // A REG_SZ of a single byte, less than one UTF-16 character, is refused.
    EXPECT_EQ(RegSetValueEx(key, u"Odd", 0, REG_SZ, &byte, 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValue(key, u"PRODUCTID"), ERROR_SUCCESS);
    // The value is already gone, so the second delete finds nothing.
    EXPECT_EQ(RegDeleteValue(key, u"PRODUCTID"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryFixture, PlannedReadFailuresLeaveTheBufferAndRunOut)
{
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\Voxlane", u"Show", REG_SZ, text_bytes(u"0")), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\Voxlane", u"CloseWindow", REG_SZ, text_bytes(u"1")), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\Voxlane", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    auto read = [&](const char16_t* name, std::vector<uint8_t>& buffer) {
        buffer.assign(16, 0xEE);
        DWORD size = static_cast<DWORD>(buffer.size());
        return RegQueryValueEx(key, name, nullptr, nullptr, buffer.data(), &size);
    };
    std::vector<uint8_t> buffer;
    // The planned failures match the name in any letter case: "SHOW" plans them for "Show".
    registry().fail_value_reads(u"SHOW", 2, ERROR_ACCESS_DENIED);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read(u"Show", buffer), ERROR_ACCESS_DENIED);
        // A planned failure leaves the caller's buffer untouched.
        EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xEE));
        // Other values read as they are.
        EXPECT_EQ(read(u"CloseWindow", buffer), ERROR_SUCCESS);
    }
    // The two planned failures are used up, so the third read succeeds.
    EXPECT_EQ(read(u"Show", buffer), ERROR_SUCCESS);
    // "0" with its terminator is 4 bytes.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), text_bytes(u"0"));
    // A plan taken back before it ran out.
    registry().fail_value_reads(u"Show", 5, ERROR_ACCESS_DENIED);
    // A count of zero cancels the plan that is still pending.
    registry().fail_value_reads(u"Show", 0, 0);
    EXPECT_EQ(read(u"Show", buffer), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryFixture, EnumeratesKeysAndValuesInNameOrder)
{
    // Created in mixed case and out of order, to show that enumeration sorts by the folded name.
    for (auto* name : { u"beta", u"Alpha", u"gamma" })
        ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, (std::u16string(u"List\\") + name).c_str(), u"v", REG_DWORD, dword_bytes(1)), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"List", u"Zed", REG_DWORD, dword_bytes(26)), ERROR_SUCCESS);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"List", u"ant", REG_BINARY, { 1, 2 }), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"LIST", 0, 0, &key), ERROR_SUCCESS);

    std::vector<std::u16string> keys;
    WCHAR name[16];
    for (DWORD index = 0;; ++index) {
        DWORD chars = 16;
        // The count goes in as the room in characters and comes back as the name's length without
        // the terminator.
        LONG result = RegEnumKeyEx(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(chars, std::u16string_view(name).size());
        keys.emplace_back(name);
    }
    // "Alpha" sorts before "beta" because case is ignored.
    EXPECT_EQ(keys, (std::vector<std::u16string> { u"Alpha", u"beta", u"gamma" }));
    DWORD chars = 5;
    // "Alpha" needs 5 characters plus a terminator, so room for 5 is too little.
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    std::vector<std::pair<std::u16string, DWORD>> values;
    for (DWORD index = 0;; ++index) {
        DWORD name_chars = 16;
        DWORD type = 0;
        BYTE data[8];
        DWORD size = sizeof data;
        LONG result = RegEnumValue(key, index, name, &name_chars, nullptr, &type, data, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        values.emplace_back(name, type);
    }
    // "ant" comes before "Zed", again ignoring case.
    EXPECT_EQ(values, (std::vector<std::pair<std::u16string, DWORD>> { { u"ant", REG_BINARY }, { u"Zed", REG_DWORD } }));
    BYTE small[2];
    DWORD name_chars = 16;
    DWORD size = sizeof small;
    // Index 1 is the DWORD "Zed": a 2-byte buffer fails and the size reports the 4 bytes needed.
    EXPECT_EQ(RegEnumValue(key, 1, name, &name_chars, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
}

TEST_F(RegistryFixture, RefusesClosedForeignAndMalformedKeys)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\A", 0, nullptr, 0, 0, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY again = nullptr;
    // Leading and trailing backslashes and other letter case reach the same key, so it is reported
    // as opened rather than created.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\a\\", 0, nullptr, 0, 0, nullptr, &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle that is already closed is refused by every call, including a second close.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(key, u"x", 0, REG_DWORD, dword_bytes(1).data(), 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);

    HKEY opened_elsewhere = nullptr;
    // Sleep keeps the other process alive, so its handle stays open when this one tries it.
    m_device->programs().add(u"\\opener.exe", [&](std::u16string_view) {
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\A", 0, 0, &opened_elsewhere);
        Sleep(INFINITE);
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(m_device->create_process(u"\\opener.exe", u"", error));
    m_device->run_until_idle();
    ASSERT_NE(opened_elsewhere, nullptr);
    DWORD size = 0;
    // A live handle of another process is not valid in this one.
    EXPECT_EQ(RegQueryValueEx(opened_elsewhere, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);

    // One character over the 255 limit; the 255-character case below succeeds.
    std::u16string too_long(256, u'k');
    struct Case {
        std::u16string sub_key;
        LONG result;
    } cases[] = {
        { too_long, ERROR_INVALID_PARAMETER },
        { u"Software\\line\nbreak", ERROR_INVALID_PARAMETER },
        // Any control character would be a key that the registry's file cannot give back.
        { u"Software\\tab\tkey", ERROR_INVALID_PARAMETER },
        { u"Software\\bell\x07", ERROR_INVALID_PARAMETER },
        { u"Software\\del\x7F", ERROR_INVALID_PARAMETER },
        { std::u16string(255, u'k'), ERROR_SUCCESS },
    };
    for (auto& c : cases) {
        HKEY made = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.sub_key.c_str(), 0, nullptr, 0, 0, nullptr, &made, nullptr), c.result);
        if (made)
            RegCloseKey(made);
    }
    // Neither the root itself nor a missing name can be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"\\"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryFixture, TheFileTakesTheFlashsSpaceAndAFullFlashFailsTheFlushKeepingTheOldFile)
{
    auto& volumes = m_device->component<Volumes>();
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"first")), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    const std::string first = file_text();

    // No free space: the flush fails, the old file stays, and no side file is left.
    volumes.set_free_bytes(VolumeId::Nand, 0);
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"Later", REG_DWORD, dword_bytes(7)), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_GEN_FAILURE);
    EXPECT_EQ(file_text(), first);
    EXPECT_TRUE(m_device->debug_log().contains("registry: the flash has no room for registry.reg"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "registry.reg.new"));

    // Exactly the bytes it grows by are enough, and the flash is full afterwards.
    std::string second;
    {
        // What the file will hold: flush once with room to spare, then measure it.
        volumes.set_free_bytes(VolumeId::Nand, 1 << 20);
        ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
        second = file_text();
        ASSERT_GT(second.size(), first.size());
        // Replacing the file uses only the bytes by which it grew.
        EXPECT_EQ(volumes.free_bytes(VolumeId::Nand), (1u << 20) - (second.size() - first.size()));
    }
    // A smaller file is still written beside the old one before it replaces it: it needs its own
    // size free, and afterwards the old file's bytes are free again.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, 0, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, u"Later"), ERROR_SUCCESS);
    RegCloseKey(key);
    // The new file is written beside the old one, so it needs its whole size free even though it
    // is smaller.
    volumes.set_free_bytes(VolumeId::Nand, first.size() - 1);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_GEN_FAILURE) << "no room for the new file beside the old";
    EXPECT_EQ(file_text(), second);
    volumes.set_free_bytes(VolumeId::Nand, first.size());
    ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(file_text(), first);
    // Free space was first.size(); the new file takes all of it, then removing the old file frees
    // second.size().
    EXPECT_EQ(volumes.free_bytes(VolumeId::Nand), second.size()) << "the old file's bytes are free again";

    // The next boot counts the file with the flash's files.
    restart();
    auto& counted = m_device->component<Volumes>();
    uint64_t without = counted.used_bytes(VolumeId::Nand);
    // Reaching the registry component is what adds its file to the flash's count here.
    registry();
    EXPECT_EQ(counted.used_bytes(VolumeId::Nand), without + file_text().size());
}

// A file with a line the reader skips is kept aside before it is replaced. Wherever the power goes
// during that write, the next boot finds the old tree or the new one, and the skipped line stays
// in the registry file or in a copy kept aside.
TEST_F(RegistryFixture, APowerCutAtAnyStepOfAWriteKeepsATreeAndTheUnreadLine)
{
    // The last line is one the reader skips, so the next flush must keep a copy of the file aside.
    const std::string original = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\CORVANE]\r\n\"PRODUCTID\"=\"old\"\r\nnot understood\r\n";
    unsigned cuts = for_each_power_cut([&](unsigned cut) {
        m_device.reset();
        // Each cut starts with no registry files at all, including side files and kept copies.
        for (auto& entry : std::filesystem::directory_iterator(m_root))
            if (entry.path().filename().string().starts_with(Registry::file_name))
                std::filesystem::remove(entry.path());
        write_file(original);
        restart();
        EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID").data, text_bytes(u"old"));
        EXPECT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"new")), ERROR_SUCCESS);
        // The cut is planned only for file operations on the registry's place.
        plan_power_cut(*m_device, cut, { std::u16string(FileFaults::registry_place) });
        LONG flushed = RegFlushKey(HKEY_LOCAL_MACHINE);
        bool was_cut = power_was_cut(*m_device);
        cut_off(*m_device);
        restart();
        auto value = read_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID");
        EXPECT_EQ(value.result, ERROR_SUCCESS) << "cut " << cut;
        // A cut write may leave the old value or the new one, but never neither; an uncut write
        // must have succeeded.
        if (was_cut) {
            EXPECT_TRUE(value.data == text_bytes(u"old") || value.data == text_bytes(u"new")) << "cut " << cut;
        } else {
            EXPECT_EQ(flushed, ERROR_SUCCESS);
        }
        bool line_kept = false;
        // The skipped line must remain in some registry.reg* file after every cut.
        for (auto& entry : std::filesystem::directory_iterator(m_root))
            line_kept = line_kept
                || (entry.path().filename().string().starts_with(Registry::file_name)
                    && read_host_file(entry.path()).value_or("").find("not understood") != std::string::npos);
        EXPECT_TRUE(line_kept) << "cut " << cut;
        return was_cut;
    });
    // Before the new file is written, before the copy is kept aside, before the new file is put in place.
    EXPECT_EQ(cuts, 3u);
}

// What a start finds of a write that stopped between its steps: a whole new file without a registry
// file is the registry; a cut-off one is not, nor one beside the registry file.
TEST_F(RegistryFixture, AStartTakesAWholeNewFileOnlyWhenTheRegistryFileIsMissing)
{
    const std::string whole = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\CORVANE]\r\n\"PRODUCTID\"=\"new\"\r\n";
    struct Case {
        const char* name;
        std::string new_file;
        bool registry_file;
        const char16_t* expected; // null: no value
    } cases[] = {
        { "whole, alone", whole, false, u"new" },
        { "cut off, alone", whole.substr(0, whole.size() - 5), false, nullptr },
        { "whole, beside the registry file", whole, true, u"old" },
    };
    for (auto& c : cases) {
        m_device.reset();
        std::filesystem::remove(m_root / Registry::file_name);
        if (c.registry_file)
            write_file("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\CORVANE]\r\n\"PRODUCTID\"=\"old\"\r\n");
        std::ofstream(m_root / "registry.reg.new", std::ios::binary) << c.new_file;
        restart();
        auto value = read_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID");
        if (c.expected) {
            EXPECT_EQ(value.data, text_bytes(c.expected)) << c.name;
        } else {
            EXPECT_EQ(value.result, ERROR_FILE_NOT_FOUND) << c.name;
        }
        // The side file is removed in every case, whether or not it was used.
        EXPECT_FALSE(std::filesystem::exists(m_root / "registry.reg.new")) << c.name;
    }
}

// A write the host refuses keeps the old file and says why.
TEST_F(RegistryFixture, AWriteThatCannotBeMadeSaysSo)
{
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"first")), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    const std::string first = file_text();
    // Nothing can be made where the new file goes (as on a root mounted read-only).
    std::filesystem::create_directory(m_root / "registry.reg.new");
    ASSERT_EQ(write_value(HKEY_LOCAL_MACHINE, u"CORVANE", u"PRODUCTID", REG_SZ, text_bytes(u"second")), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_GEN_FAILURE);
    EXPECT_EQ(file_text(), first);
    EXPECT_TRUE(m_device->debug_log().contains("registry: registry.reg could not be written"));
}
