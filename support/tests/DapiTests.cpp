/*
 * Tests the DAPI support functions against the simulated device's backlight, battery, board, frame
 * buffer, registry and system-request components. Each test calls DAPI functions and compares what
 * those components recorded: driver calls, register writes, pixels, stored values or debug lines.
 * Tests that need state of a program's own register a body under an image path, start it with
 * create_process and run the device until idle. Per-process effects such as register mappings and
 * debug output can then be told apart. Component records persist through a test, so counts are
 * taken before a call and differences compared.
 */
#include "support/tests/SupportTest.h"

#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/BatteryDriver.h"
#include "platform/drivers/Board.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/drivers/SystemRequests.h"
#include "platform/kernel/Process.h"
#include "support/CRegisterMap.h"
#include "support/DAPI.h"

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// The fixture's references are bound to the device's own components, the same objects the DAPI
// calls reach, so their logs show what each call did.
class DapiTest : public SupportTest {
protected:
    BacklightDriver& backlight = device->component<BacklightDriver>();
    BatteryDriver& battery = device->component<BatteryDriver>();
    Board& board = device->component<Board>();
    FrameBuffer& frame = device->component<FrameBuffer>();
};

TEST_F(DapiTest, BacklightCallsSendTheirCodeAndValue)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::pair<DWORD, DWORD>> expected;
    };
    // Brightness levels map to percents (0 to 25, 3 to 70, 5 to 100), and levels outside 0 to 5
    // send nothing. The idle case sends two calls, in the listed order.
    const Case cases[] = {
        { "auto-off time", [] { DAPI_SetAutoOffTime(180); }, { { 0x223488, 180 } } },
        { "backlight-off time", [] { DAPI_SetBacklightOffTime(15); }, { { 0x22348C, 15 } } },
        { "auto-off hold", [] { DAPI_EnableAutoOff(0); }, { { 0x223490, 0 } } },
        { "backlight-off hold", [] { DAPI_EnableBacklightOff(1); }, { { 0x223494, 1 } } },
        { "idle holds", [] { DAPI_EnableIdleOff(1); }, { { 0x223494, 1 }, { 0x223490, 1 } } },
        { "percent", [] { DAPI_SetLCDBright(55); }, { { 0x223484, 55 } } },
        { "any code", [] { DAPI_BacklightControl(0x223488, 300); }, { { 0x223488, 300 } } },
        { "level 0", [] { DAPI_SetBrightLevel(0); }, { { 0x223484, 25 } } },
        { "level 3", [] { DAPI_SetBrightLevel(3); }, { { 0x223484, 70 } } },
        { "level 5", [] { DAPI_SetBrightLevel(5); }, { { 0x223484, 100 } } },
        { "level -1", [] { DAPI_SetBrightLevel(-1); }, {} },
        { "level 6", [] { DAPI_SetBrightLevel(6); }, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call log and open count keep growing across cases, so only what each case adds is
        // compared.
        size_t before = backlight.calls().size();
        size_t opened = backlight.open_count();
        c.call();
        auto calls = backlight.calls();
        std::vector<std::pair<DWORD, DWORD>> seen;
        for (size_t i = before; i < calls.size(); ++i) {
            seen.emplace_back(calls[i].code, calls[i].value);
            // Every call carries a four-byte input.
            EXPECT_EQ(calls[i].input.size(), 4u);
        }
        EXPECT_EQ(seen, c.expected);
        // The driver is opened once per call sent, so the cases expecting nothing must not open it
        // at all.
        EXPECT_EQ(backlight.open_count() - opened, c.expected.size());
    }
    // The last call that reached the driver was level 5, giving 100 percent; the out-of-range
    // levels after it leave that value standing.
    EXPECT_EQ(backlight.state().brightness_percent, 100u);
}

TEST_F(DapiTest, DriverFailuresAreReportedWithTheirText)
{
    backlight.set_open_failure(ERROR_FILE_NOT_FOUND);
    DAPI_SetLCDBright(40);
    DAPI_SetAutoOffTime(60);
    // The open failure is cleared with zero before the call failures are set, so the second pair
    // of calls opens the driver and fails only at the call.
    backlight.set_open_failure(0);
    backlight.set_call_failure(0x223484, ERROR_GEN_FAILURE);
    backlight.set_call_failure(0x223488, ERROR_GEN_FAILURE);
    DAPI_SetLCDBright(40);
    DAPI_SetAutoOffTime(60);
    EXPECT_EQ(debug(), (std::vector<std::string> { "1 DAPI_SetLCDBright (inv h!)", "1 DAPI_SetLCDBright (inv h!)", "1 DAPI_SetLCDBright (ioctl!)", "1 DAPI_SetLCDBright (inv h!)" }));
}

TEST_F(DapiTest, BatteryStateComesFromTheDriverAndSixWithoutIt)
{
    // The driver's state is passed through unchanged, through a single call with the shown code.
    battery.set_state(2);
    EXPECT_EQ(DAPI_GetBatteryLevel(), 2);
    auto calls = battery.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 0x223548u);

    // A failed call and, after the failure is cleared with zero, a failed open each give 6 instead
    // of a driver value.
    battery.set_call_failure(0x223548, ERROR_GEN_FAILURE);
    EXPECT_EQ(DAPI_GetBatteryLevel(), 6);
    battery.set_call_failure(0x223548, 0);
    battery.set_open_failure(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DAPI_GetBatteryLevel(), 6);
}

TEST_F(DapiTest, TunerOnAndOffWriteTheRegistersInOrder)
{
    constexpr uint32_t control = 0xF005A040;
    constexpr uint32_t data = 0xF005A0E0;
    // Both registers start at zero so the traced writes begin from a known value.
    board.set_register(control, 0);
    board.set_register(data, 0);
    size_t before = board.writes().size();
    DAPI_SetTunerPower(TRUE);
    EXPECT_TRUE(board.tuner_powered());
    DAPI_SetTunerPower(FALSE);
    EXPECT_FALSE(board.tuner_powered());
    auto writes = board.writes();
    std::vector<std::pair<uint32_t, uint32_t>> trace;
    for (size_t i = before; i < writes.size(); ++i)
        trace.emplace_back(writes[i].address, writes[i].value);
    // Power on and power off each make four writes, two to the control register then two to the
    // data register.
    const std::vector<std::pair<uint32_t, uint32_t>> expected {
        { control, 0 },
        { control, 1u << 12 },
        { data, 1 },
        { data, 0x81 },
        { control, 1u << 12 },
        { control, 0 },
        { data, 0x80 },
        { data, 0 },
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(DapiTest, GeneralPurposeLinesReadAndChange)
{
    // Any nonzero antenna value, 1 or 2 alike, selects the external antenna; only 0 clears it.
    DAPI_SetAntenna(1);
    EXPECT_TRUE(board.antenna_external());
    DAPI_SetAntenna(2);
    EXPECT_TRUE(board.antenna_external());
    DAPI_SetAntenna(0);
    EXPECT_FALSE(board.antenna_external());

    board.set_card_inserted(true);
    EXPECT_EQ(DAPI_IsSdCardInserted(), 1);
    board.set_card_inserted(false);
    EXPECT_EQ(DAPI_IsSdCardInserted(), 0);

    board.set_gpio_bit(0xE4, 15, false);
    // With the fitted flag false, the answer follows bit 15 of the register at 0xE4 alone.
    board.set_tuner_fitted(false);
    mark_debug();
    EXPECT_EQ(DAPI_HasTvTuner(), 0);
    board.set_gpio_bit(0xE4, 15, true);
    EXPECT_EQ(DAPI_HasTvTuner(), 1);
    auto lines = debug();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 checks only that the line starts with the given text.
    EXPECT_EQ(lines[0].rfind("++ GPIO[0].GPFDAT=", 0), 0u);
    EXPECT_EQ(lines[1].rfind(" -- GPIO[0].GPFEN=", 0), 0u);

    // The bit is set first so the test can see power-off preparation clear it.
    board.set_gpio_bit(0x80, 31, true);
    DAPI_PreparePowerOff();
    EXPECT_FALSE(board.gpio_bit(0x80, 31));

    mark_debug();
    DAPI_ShutDown();
    EXPECT_TRUE(board.shutdown_requested());
    // Shutdown sets bit 3 at 0x44 and clears it at 0x40, and brackets its work with a pair of
    // debug lines.
    EXPECT_TRUE(board.gpio_bit(0x44, 3));
    EXPECT_FALSE(board.gpio_bit(0x40, 3));
    EXPECT_EQ(debug(), (std::vector<std::string> { "+DAPI_ShutDown", "-DAPI_ShutDown" }));
}

// Each program maps the three register windows once, however often it asks, and the mapper's
// failure texts land in the output of the program that met them.
TEST_F(DapiTest, EachProgramMapsTheWindowsOnceAndReportsMappingFailuresAsItsOwn)
{
    // The results start at -1 so a body that never ran fails the comparisons instead of passing on
    // defaults.
    struct Seen {
        size_t first_init = 0;
        size_t second_init = 0;
        int outside_board = -1;
        int opened_twice = -1;
    };
    const char16_t* images[] = { u"\\NAND\\App\\One.exe", u"\\NAND\\App\\Two.exe" };
    Seen seen[2];
    DWORD ids[2] = {};
    for (int i = 0; i < 2; ++i) {
        device->programs().add(images[i], [this, &seen, i](std::u16string_view) {
            // Mapping counts are taken inside the program, so each program's three mappings are
            // counted apart from the other's.
            size_t before = board.mapping_count();
            DAPI_Init();
            seen[i].first_init = board.mapping_count() - before;
            DAPI_Init();
            DAPI_SetAntenna(1);
            seen[i].second_init = board.mapping_count() - before;
            // Attaching at an address outside the board and opening the already-open GPIO window
            // both return 0, each leaving one failure text.
            cPhysicalAddress nowhere;
            seen[i].outside_board = nowhere.Attach(0x1000, 4);
            seen[i].opened_twice = GetRegisterMap().m_gpio.Open();
            return 0;
        });
        DWORD error = 0;
        auto process = device->create_process(images[i], u"", error);
        ASSERT_TRUE(process) << error;
        ids[i] = process->id();
        // Each program runs until idle before the next starts, so their bodies never interleave.
        device->run_until_idle();
    }
    EXPECT_TRUE(board.antenna_external());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].first_init, 3u);
        EXPECT_EQ(seen[i].second_init, 3u);
        EXPECT_EQ(seen[i].outside_board, 0);
        EXPECT_EQ(seen[i].opened_twice, 0);
        std::vector<std::string> texts;
        // Lines are filtered by process id and the prefix, so each program must show both failure
        // texts under its own id.
        for (auto& line : device->debug_log().lines()) {
            if (line.process_id == ids[i] && line.text.starts_with("[arc]"))
                texts.push_back(line.text);
        }
        EXPECT_EQ(texts, (std::vector<std::string> { "[arc][FAIL]cPhysicalAddress::Open\r\n", "[arc][FAIL]cPhysicalAddress::Already Open\r\n" }));
    }
}

TEST_F(DapiTest, FillsUseRgb565AndStayInsideTheFrameBuffer)
{
    // RGB(255, 102, 255) packs as red 255>>3 = 31 into bits 11 to 15, green 102>>2 = 25 into bits
    // 5 to 10 and blue 31 into bits 0 to 4: 0xF800 + 0x320 + 0x1F = 0xFB3F. The buffer holds 480
    // by 544 pixels, two pages of 272 rows.
    DAPI_FillScreen(RGB(255, 102, 255));
    EXPECT_EQ(frame.pixel(0, 0), 0xFB3F);
    EXPECT_EQ(frame.pixels()[480 * 544 - 1], 0xFB3F);

    // The bottom row is filled, so row 271 changes while row 272 keeps the first colour.
    RECT whole { 0, 0, 480, 271 };
    DAPI_FillRect(&whole, RGB(0, 0, 0));
    EXPECT_EQ(frame.pixel(479, 271), 0);
    EXPECT_EQ(frame.pixel(0, 272), 0xFB3F);

    // A rectangle whose left equals its right fills nothing.
    RECT empty { 10, 10, 10, 20 };
    DAPI_FillRect(&empty, RGB(255, 255, 255));
    EXPECT_EQ(frame.pixel(10, 10), 0);

    // Past the right edge: each row stops at column 479 and never wraps into the next row.
    RECT wide { 470, 5, 600, 5 };
    DAPI_FillRect(&wide, RGB(255, 255, 255));
    EXPECT_EQ(frame.pixel(479, 5), 0xFFFF);
    EXPECT_EQ(frame.pixel(0, 6), 0);
    EXPECT_EQ(frame.pixel(469, 5), 0);

    // Beyond both pages and before the start: clipped, nothing written outside the buffer.
    RECT outside { -20, -5, 3, 10000 };
    // This overload takes red, green and blue separately; pure green packs to 0x07E0. Columns 0 to
    // 2 are filled down to the buffer's last row, 543, and column 3 is left alone.
    DAPI_FillRect(&outside, 0, 255, 0);
    EXPECT_EQ(frame.pixel(0, 0), 0x07E0);
    EXPECT_EQ(frame.pixels()[480 * 543 + 2], 0x07E0);
    EXPECT_EQ(frame.pixels()[480 * 543 + 3], 0xFB3F);
}

TEST_F(DapiTest, ScreenTapSoundWritesTheValueAndRefreshes)
{
    for (auto [mute, value] : { std::pair { TRUE, DWORD(0) }, std::pair { FALSE, DWORD(0x10002) } }) {
        DAPI_SetScreenTapSound(mute);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, 0, &key), ERROR_SUCCESS);
        // The stored value starts as a marker so a query that wrote nothing cannot match.
        DWORD stored = 0xDEAD;
        DWORD type = 0;
        DWORD size = sizeof(stored);
        EXPECT_EQ(RegQueryValueEx(key, u"Screen", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(stored, value);
        auto refreshes = device->component<SystemRequests>().sound_refreshes();
        ASSERT_FALSE(refreshes.empty());
        // The sound refresh carries the same value the registry received.
        EXPECT_EQ(refreshes.back().screen, value);
    }
    EXPECT_TRUE(DAPI_TouchCalibrate());
    EXPECT_EQ(device->component<SystemRequests>().touch_calibrations().size(), 1u);
}

TEST_F(DapiTest, ResetEndsTheRun)
{
    // The flag stays false because Reset ends the run without returning to the program.
    bool returned = false;
    device->programs().add(u"\\Windows\\resetter.exe", [&](std::u16string_view) {
        DAPI_Reset();
        returned = true;
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(u"\\Windows\\resetter.exe", u"", error));
    device->advance(5000);
    EXPECT_FALSE(device->running());
    EXPECT_EQ(device->stop_reason(), StopReason::Reset);
    EXPECT_FALSE(returned);
}

} // namespace
