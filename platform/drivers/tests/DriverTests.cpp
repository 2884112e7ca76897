/*
 * Tests the stream drivers, factory contents and system requests of a test device, each on a fresh
 * device from the fixture. SetUp installs the stream drivers, so names such as "bkl1:" resolve
 * before any test opens them. open looks a name up in the StreamDriverTable and enters the object
 * in the handle table for the calling process. call then drives a handle through DeviceIoControl
 * with a 4-byte value in and out. Each test checks the answer, the calls the driver component
 * recorded and the state it keeps afterwards.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/BatteryDriver.h"
#include "platform/drivers/BluetoothCardDriver.h"
#include "platform/drivers/DiskDriver.h"
#include "platform/drivers/FactoryContents.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/drivers/SystemRequests.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/platform.h"
#include "platform/kernel/HostFiles.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/StreamDriverTable.h"
#include "platform/kernel/SyncObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace kivo;
using namespace kivo::test;

namespace {

class DriverFixture : public ::testing::Test {
protected:
    void SetUp() override { install_stream_drivers(*m_device); }

    // Opens a driver by name as CreateFile does, for the calling process.
    HANDLE open(std::u16string_view name, DWORD& error)
    {
        // A null object means the open failed, with the reason left in error; in that case no
        // handle is made.
        auto object = m_device->component<StreamDriverTable>().open(name, error);
        return object ? m_device->handles().insert(object, Process::current()) : nullptr;
    }

    // For tests that do not look at why opening failed; the error is dropped.
    HANDLE open(std::u16string_view name)
    {
        DWORD error = 0;
        return open(name, error);
    }

    // One call with a 4-byte value in and a 4-byte answer out; the answer, or the error.
    std::pair<BOOL, DWORD> call(HANDLE driver, DWORD code, DWORD value)
    {
        // 0xDEAD comes back unchanged when a call succeeds but writes no answer, which the
        // Bluetooth card test expects.
        DWORD answer = 0xDEAD;
        DWORD returned = 0;
        BOOL ok = DeviceIoControl(driver, code, &value, sizeof value, &answer, sizeof answer, &returned, nullptr);
        // On failure the second member is the last error, so tests compare the pair against
        // (FALSE, error).
        return { ok, ok ? answer : GetLastError() };
    }

    std::unique_ptr<Device> m_device = make_test_device();
};

// Little-endian, as a driver records call's 4-byte input: 0x1234 gives {0x34, 0x12, 0, 0}.
std::vector<uint8_t> bytes_of(DWORD value)
{
    return { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
}

} // namespace

TEST_F(DriverFixture, BacklightRecordsEveryCodeAndKeepsItsState)
{
    auto& backlight = m_device->component<BacklightDriver>();
    HANDLE driver = open(u"bkl1:");
    ASSERT_NE(driver, nullptr);
    struct Case {
        DWORD code;
        DWORD value;
        BOOL ok;
    } cases[] = {
        { 0x223484, 55, TRUE },
        { 0x223488, 180, TRUE },
        { 0x22348C, 30, TRUE },
        { 0x223490, 0, TRUE },
        { 0x223494, 0, TRUE },
        { 0x223484, 101, FALSE },
        { 0x223498, 1, FALSE },
    };
    // Every case is expected in the record, the refused ones too, each with its value and its
    // input bytes.
    std::vector<DriverCall> expected;
    for (auto& c : cases) {
        EXPECT_EQ(call(driver, c.code, c.value).first, c.ok) << std::hex << c.code;
        expected.push_back({ c.code, c.value, bytes_of(c.value) });
    }
    EXPECT_EQ(backlight.calls(), expected);
    // The refused 101 leaves the earlier 55 in place, so a refused call changes no state.
    EXPECT_EQ(backlight.state(), (BacklightDriver::State { 55, 180, 30, false, false }));

    // A value shorter than four bytes is refused, and recorded as received.
    BYTE short_value = 1;
    // One byte in place of four: the call is refused but still recorded with value 0 and input
    // {1}.
    EXPECT_FALSE(DeviceIoControl(driver, 0x223494, &short_value, 1, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(backlight.calls().back(), (DriverCall { 0x223494, 0, { 1 } }));
    EXPECT_FALSE(backlight.state().backlight_off_allowed);
    EXPECT_TRUE(CloseHandle(driver));
}

TEST_F(DriverFixture, BatteryAnswersTheStateTheTestSets)
{
    auto& battery = m_device->component<BatteryDriver>();
    HANDLE driver = open(u"BAT2:");
    ASSERT_NE(driver, nullptr);
    // set_state accepts 0, 2 and 7, and the driver then answers each one.
    for (DWORD state : { 0u, 2u, 7u }) {
        ASSERT_TRUE(battery.set_state(state));
        EXPECT_EQ(call(driver, 0x223548, 0), std::make_pair(TRUE, state));
    }
    // 8 is refused and the state stays 7.
    EXPECT_FALSE(battery.set_state(8));
    EXPECT_EQ(battery.state(), 7u);
    battery.set_phone_link_answer(6);
    // The answer is the one the test set, whatever value goes in; the input is still recorded.
    EXPECT_EQ(call(driver, 0x223610, 0x1234), std::make_pair(TRUE, DWORD(6)));
    EXPECT_EQ(battery.calls().back(), (DriverCall { 0x223610, 0x1234, bytes_of(0x1234) }));

    DWORD value = 0;
    BYTE two[2];
    DWORD returned = 99;
    // A 2-byte output cannot hold the 4-byte answer: the call fails and returned is reset from 99
    // to 0.
    EXPECT_FALSE(DeviceIoControl(driver, 0x223548, &value, 4, two, sizeof two, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    CloseHandle(driver);
}

TEST_F(DriverFixture, BluetoothCardRecordsItsRecoveryCallsInOrder)
{
    HANDLE driver = open(u"BTD0:");
    ASSERT_NE(driver, nullptr);
    const char16_t card[] = u"card";
    EXPECT_TRUE(DeviceIoControl(driver, 0x01040008, const_cast<char16_t*>(card), sizeof card, nullptr, 0, nullptr, nullptr));
    EXPECT_TRUE(DeviceIoControl(driver, 0x01040004, const_cast<char16_t*>(card), sizeof card, nullptr, 0, nullptr, nullptr));
    CloseHandle(driver);
    // sizeof card is 10 bytes, four char16_t plus the terminator, and the driver records all of
    // them as input.
    std::vector<uint8_t> input(reinterpret_cast<const uint8_t*>(card), reinterpret_cast<const uint8_t*>(card) + 10);
    auto calls = m_device->component<BluetoothCardDriver>().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 0x01040008u);
    EXPECT_EQ(calls[1].code, 0x01040004u);
    EXPECT_EQ(calls[0].input, input);
    EXPECT_EQ(calls[1].input, input);
}

TEST_F(DriverFixture, OpeningAndCallsFailWhenTheTestSaysSo)
{
    auto& card = m_device->component<BluetoothCardDriver>();
    card.set_open_failure(ERROR_DEVICE_NOT_AVAILABLE);
    DWORD error = 0;
    EXPECT_EQ(open(u"BTD0:", error), nullptr);
    EXPECT_EQ(error, ERROR_DEVICE_NOT_AVAILABLE);
    // A failed open is not counted as an open.
    EXPECT_EQ(card.open_count(), 0u);
    card.set_open_failure(0);
    HANDLE driver = open(u"BTD0:", error);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(card.open_count(), 1u);

    card.set_call_failure(0x01040004, ERROR_GEN_FAILURE);
    EXPECT_EQ(call(driver, 0x01040004, 0), std::make_pair(FALSE, ERROR_GEN_FAILURE));
    // A failure set for one code leaves other codes working.
    EXPECT_EQ(call(driver, 0x01040008, 0), std::make_pair(TRUE, DWORD(0xDEAD)));
    card.set_call_failure(0x01040004, 0);
    EXPECT_EQ(call(driver, 0x01040004, 0).first, TRUE);
    // The failed call counts among the three recorded.
    EXPECT_EQ(card.calls().size(), 3u);

    // Closed handles and handles of other kinds are refused.
    CloseHandle(driver);
    EXPECT_EQ(call(driver, 0x01040004, 0), std::make_pair(FALSE, ERROR_INVALID_HANDLE));
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(call(event, 0x01040004, 0), std::make_pair(FALSE, ERROR_INVALID_HANDLE));
    CloseHandle(event);
    // Calls on the closed handle and on the event reach no driver, so the count stays 3.
    EXPECT_EQ(card.calls().size(), 3u);
}

TEST_F(DriverFixture, DiskReadsSectorsOfItsImage)
{
    auto& disk = m_device->component<DiskDriver>();
    HANDLE driver = open(u"DSK1:");
    ASSERT_NE(driver, nullptr);
    std::vector<uint8_t> sector(512);
    DSK_SECTOR_REQUEST request { 2, 1, sector.data() };
    // No image file exists yet, so the read fails with ERROR_NOT_READY; it is still recorded as a
    // read of {2, 1}.
    EXPECT_FALSE(DeviceIoControl(driver, 0x222808, nullptr, 4, &request, sizeof request, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);

    // Ten sectors and a half: each sector starts with its number; the half one ends the image.
    std::vector<uint8_t> image(10 * 512 + 256, 0xAB);
    // i runs to 10, so the half sector at offset 5120 also starts with its number.
    for (int i = 0; i < 11; ++i)
        image[size_t(i) * 512] = static_cast<uint8_t>(i);
    std::ofstream(disk.image_path(), std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    struct Case {
        DWORD first;
        DWORD count;
        DWORD error;
    } cases[] = {
        { 2, 1, ERROR_SUCCESS },
        { 8, 2, ERROR_SUCCESS },
        { 10, 1, ERROR_SUCCESS },
        { 10, 2, ERROR_SECTOR_NOT_FOUND },
        { 0xFFFFFFFF, 1, ERROR_SECTOR_NOT_FOUND },
    };
    for (auto& c : cases) {
        // Filled with 0x11, so zeros found later show the driver wrote them.
        std::vector<uint8_t> buffer(size_t(c.count) * 512, 0x11);
        DSK_SECTOR_REQUEST read { c.first, c.count, buffer.data() };
        BOOL ok = DeviceIoControl(driver, 0x222808, nullptr, 4, &read, sizeof read, nullptr, nullptr);
        EXPECT_EQ(ok ? ERROR_SUCCESS : GetLastError(), c.error) << c.first;
        if (!ok)
            continue;
        for (DWORD i = 0; i < c.count; ++i)
            EXPECT_EQ(buffer[i * 512], c.first + i);
        EXPECT_EQ(buffer[1], 0xAB);
        if (c.first == 10) {
            EXPECT_EQ(buffer[255], 0xAB);
            // Sector 10 has only 256 bytes in the image; the driver fills the rest of the buffer
            // with zeros.
            EXPECT_EQ(buffer[256], 0);
            EXPECT_EQ(buffer[511], 0);
        }
    }
    // Every request is recorded, including the failed first one and the out-of-range ones.
    std::vector<DiskDriver::SectorRead> expected { { 2, 1 } };
    for (auto& c : cases)
        expected.push_back({ c.first, c.count });
    EXPECT_EQ(disk.reads(), expected);

    DSK_SECTOR_REQUEST no_buffer { 2, 1, nullptr };
    EXPECT_FALSE(DeviceIoControl(driver, 0x222808, nullptr, 4, &no_buffer, sizeof no_buffer, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // An output size of 8 cannot hold a whole DSK_SECTOR_REQUEST, so it is refused.
    EXPECT_FALSE(DeviceIoControl(driver, 0x222808, nullptr, 4, &request, 8, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(driver);
}

TEST_F(DriverFixture, ANewDeviceCarriesItsProductIdDisplaySizeAndFlashTexts)
{
    ASSERT_TRUE(install_factory_contents(*m_device));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, 0, &key), ERROR_SUCCESS);
    WCHAR id[32] {};
    DWORD type = 0;
    DWORD size = sizeof id;
    ASSERT_EQ(RegQueryValueEx(key, u"PRODUCTID", nullptr, &type, reinterpret_cast<BYTE*>(id), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(id), FactoryContents::product_id);
    // Returns 0 when the key or the value is missing or is not a REG_DWORD, so 0 stands for
    // "absent".
    auto display_value = [](const char16_t* name) {
        HKEY display = nullptr;
        DWORD value = 0;
        DWORD value_type = 0;
        DWORD value_size = sizeof value;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ78X\\CONFIG", 0, 0, &display) == ERROR_SUCCESS) {
            if (RegQueryValueEx(display, name, nullptr, &value_type, reinterpret_cast<BYTE*>(&value), &value_size) != ERROR_SUCCESS
                || value_type != REG_DWORD)
                value = 0;
            RegCloseKey(display);
        }
        return value;
    };
    EXPECT_EQ(display_value(u"LCD_Width"), 480u);
    EXPECT_EQ(display_value(u"LCD_Height"), 272u);

    // Read back through the driver, as the programs read it.
    HANDLE driver = open(u"DSK1:");
    ASSERT_NE(driver, nullptr);
    auto sector = [&](DWORD number) {
        std::string bytes(DISK_SECTOR_SIZE, '\x55');
        DSK_SECTOR_REQUEST request { number, 1, reinterpret_cast<BYTE*>(bytes.data()) };
        EXPECT_TRUE(DeviceIoControl(driver, DiskDriver::read_sectors_code, nullptr, 4, &request, sizeof request, nullptr, nullptr));
        return bytes;
    };
    std::string boot = sector(2);
    // The boot text sits at the start of sector 2, padded with zeros to 32 bytes.
    EXPECT_EQ(boot.substr(0, 32), std::string(FactoryContents::boot_text).append(32 - std::strlen(FactoryContents::boot_text), '\0'));
    std::string header = sector(8);
    // Bytes 28 to 31 of sector 8 hold the length, little-endian; the top byte is widened to
    // uint32_t before the 24-bit shift so it never lands on the int sign bit.
    uint32_t length = uint8_t(header[28]) | uint8_t(header[29]) << 8 | uint8_t(header[30]) << 16 | uint32_t(uint8_t(header[31])) << 24;
    EXPECT_EQ(length, 1200u);
    // The 1200 bytes fit in sectors 8, 9 and 10 (1536 bytes).
    std::string system_image = header + sector(9) + sector(10);
    size_t found = system_image.find("SIGNKROM_");
    ASSERT_NE(found, std::string::npos);
    EXPECT_LT(found, length);
    // An offset below 480 in its sector means all 32 bytes from the text's start lie within that
    // sector.
    EXPECT_LT(found % DISK_SECTOR_SIZE, DISK_SECTOR_SIZE - 32) << "the whole text within its sector";
    EXPECT_EQ(system_image.substr(found, std::strlen(FactoryContents::system_text)), FactoryContents::system_text);
    CloseHandle(driver);

    // What is there is kept: a changed id, a display key without the size and a changed image
    // survive another install.
    ASSERT_EQ(RegSetValueEx(key, u"PRODUCTID", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"X1"), 6), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ78X\\CONFIG", 0, 0, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, u"LCD_Width"), ERROR_SUCCESS);
    RegCloseKey(key);
    std::ofstream(m_device->component<DiskDriver>().image_path(), std::ios::binary) << "changed";
    ASSERT_TRUE(install_factory_contents(*m_device));
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, 0, &key), ERROR_SUCCESS);
    size = sizeof id;
    ASSERT_EQ(RegQueryValueEx(key, u"PRODUCTID", nullptr, &type, reinterpret_cast<BYTE*>(id), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(id), u"X1");
    RegCloseKey(key);
    // The deleted width is not written back: install keeps the key as it stands.
    EXPECT_EQ(display_value(u"LCD_Width"), 0u);
    EXPECT_EQ(display_value(u"LCD_Height"), 272u);
    EXPECT_EQ(read_host_file(m_device->component<DiskDriver>().image_path()), "changed");
}

TEST_F(DriverFixture, ADiskImageKeepsEachTextWithinItsSector)
{
    // The system text starts 12 bytes before the end of sector 8 and is longer than 12 bytes.
    FlashLayout layout { "BOOT_12345", "SIGNKROM_TOO_LONG_FOR_ITS_SECTOR", 0xFFFFFFFF, DISK_SECTOR_SIZE - 12, 10 };
    std::string image = build_disk_image(layout);
    ASSERT_EQ(image.size(), 10u * DISK_SECTOR_SIZE);
    EXPECT_EQ(image.substr(2 * DISK_SECTOR_SIZE, 10), "BOOT_12345");
    // The length goes into header bytes 28 to 31 as given, all 0xFF.
    EXPECT_EQ(image.substr(8 * DISK_SECTOR_SIZE + 28, 4), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(image.substr(9 * DISK_SECTOR_SIZE - 12, 12), "SIGNKROM_TOO");
    // Only the 12 bytes that fit in sector 8 are written; nothing spills into sector 9.
    EXPECT_EQ(image.substr(9 * DISK_SECTOR_SIZE, DISK_SECTOR_SIZE), std::string(DISK_SECTOR_SIZE, '\0'));
    layout.sectors = 4;
    std::string short_image(4 * DISK_SECTOR_SIZE, '\0');
    short_image.replace(2 * DISK_SECTOR_SIZE, 10, "BOOT_12345");
    // With four sectors only the boot text in sector 2 falls within the image; the header and
    // system text are left out.
    EXPECT_EQ(build_disk_image(layout), short_image) << "a short image holds what falls within it";
}

TEST_F(DriverFixture, CalibrationAndSoundRefreshesAreRecorded)
{
    auto& requests = m_device->component<SystemRequests>();
    m_device->advance(250);
    EXPECT_TRUE(TouchCalibrate());
    // This refresh comes before the Volume key exists, so it is recorded with no value.
    AudioUpdateFromRegistry();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    // Each pass is 10 ms later and records the Screen value it finds.
    for (DWORD screen : { 0x10002u, 0u }) {
        m_device->advance(10);
        RegSetValueEx(key, u"Screen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&screen), sizeof screen);
        AudioUpdateFromRegistry();
    }
    RegCloseKey(key);
    // The calibration comes at the same time as the first refresh, since the clock does not move
    // between them.
    uint64_t start = requests.touch_calibrations().at(0);
    EXPECT_EQ(requests.touch_calibrations().size(), 1u);
    EXPECT_EQ(requests.sound_refreshes(), (std::vector<SystemRequests::SoundRefresh> { { start, std::nullopt }, { start + 10, 0x10002 }, { start + 20, 0 } }));
}

TEST_F(DriverFixture, RecordedCallsKeepTheNewestUpToTheTraceLimit)
{
    // With a limit of 2, five calls leave only the last two recorded (40 and 50).
    m_device->trace_limit().set(2);
    auto& backlight = m_device->component<BacklightDriver>();
    HANDLE driver = open(u"bkl1:");
    ASSERT_NE(driver, nullptr);
    for (DWORD value = 10; value <= 50; value += 10)
        call(driver, 0x223484, value);
    EXPECT_EQ(backlight.calls(), (std::vector<DriverCall> { { 0x223484, 40, bytes_of(40) }, { 0x223484, 50, bytes_of(50) } }));
    // State follows every call, including the ones dropped from the record.
    EXPECT_EQ(backlight.state().brightness_percent, 50u);
    EXPECT_TRUE(CloseHandle(driver));
}
