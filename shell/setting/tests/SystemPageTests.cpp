// The system page and its option dialog: the device's identity read from the registry, the home
// screen's version, the flash disk and the card; the GPS row; the rows' press and release; and
// what each option kind does.

#include "shell/setting/tests/SettingTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

#include "platform/audio/SoundDevice.h"
#include "platform/drivers/DiskDriver.h"
#include "platform/drivers/FactoryContents.h"
#include "platform/drivers/SystemRequests.h"
#include "platform/gwes/MessageBoxes.h"
#include "platform/include/kernel/WideText.h"
#include "platform/storage/Volumes.h"
#include "shell/setting/COptionDlg.h"
#include "shell/setting/CSysInfoDlg.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/MainPageResources.h"
#include "shell/setting/SysInfoResources.h"

#include <fstream>
#include <optional>

namespace kivo::test {
namespace {

// Each button centre is written as its top-left corner plus half its size.
constexpr POINT system_button { 333, 155 };
constexpr POINT exit_button { 405 + 34, 215 + 20 };
constexpr POINT option_yes_button { 120 + 43, 170 + 28 };
constexpr POINT option_no_button { 250 + 43, 170 + 28 };
constexpr POINT option_left_arrow { 100 + 21, 165 + 21 };
constexpr POINT option_right_arrow { 340 + 21, 165 + 21 };
// The message box text expected when the registry key is absent.
constexpr const char16_t* product_id_missing = u"Couldn't get product id entry from registry";

POINT row_centre(int row)
{
    // Rows stack system_row_step apart from system_row_top, each system_row_height tall; for
    // example, row 2's centre is system_row_top + 2 × step + height / 2.
    return { system_row_left + system_row_width / 2, system_row_top + system_row_step * row + system_row_height / 2 };
}

// A mono 8-bit sound of 50 ms: the key click.
std::string click_sound()
{
    // 400 one-byte samples at 8000 per second last 50 ms.
    constexpr uint32_t data = 400;
    std::string bytes = "RIFF";
    auto put32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk
    // with its header, 8 for the data header, then the data, giving 36 + 400.
    put32(36 + data);
    bytes += "WAVEfmt ";
    // The fmt chunk: 16 bytes long, PCM format 1, one channel, 8000 Hz, 8000 bytes per second
    // (8000 × 1 channel × 1 byte), block alignment 1, 8 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    bytes += "data";
    put32(data);
    // 0x80 is silence for unsigned 8-bit PCM.
    bytes.append(data, '\x80');
    return bytes;
}

// Every device gets prepare's contents: the first through this constructor, each later one through
// restart. start_over alone would leave them out.
class SystemPage : public SettingTest {
public:
    SystemPage() { prepare(); }

    void restart()
    {
        start_over();
        prepare();
    }
    // A device as it leaves the factory: the product id, the flash disk's texts, the home screen's
    // image and the key click's sound; message boxes are answered at once.
    void prepare()
    {
        ASSERT_TRUE(install_factory_contents(*device));
        CreateDirectory(u"\\NAND\\App", nullptr);
        put_file(u"\\NAND\\App\\hubscreen.exe", "image");
        put_file(u"\\NAND\\App\\Sound.wav", click_sound());
        // The responder makes each MessageBox return IDOK at once, while MessageBoxes still
        // records every box for boxes_shown.
        device->component<MessageBoxes>().set_responder([](const MessageBoxRecord&) { return IDOK; });
    }
    void put_file(const char16_t* path, const std::string& bytes)
    {
        HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    void put_disk_image(const std::string& bytes)
    {
        // Replaces, as a whole, the host file that the disk driver serves its sectors from.
        std::ofstream(device->component<DiskDriver>().image_path(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // Removing the whole key, not just its value, is the case the page answers with a message box.
    void remove_product_id() { RegDeleteKey(HKEY_LOCAL_MACHINE, u"CORVANE"); }

    void open_system()
    {
        // Starts the program only when it is not already running, so a test can reopen the page
        // after backing out of it.
        if (!running())
            start();
        tap(system_button.x, system_button.y);
        ASSERT_NE(page(system_page_title), nullptr);
    }
    void open_option(int row)
    {
        tap(row_centre(row).x, row_centre(row).y);
        ASSERT_NE(page(option_title), nullptr) << "row " << row;
    }
    void tap_at(POINT point)
    {
        tap(point.x, point.y);
        // The 300 ms pass lets the page act on the tap before the test looks.
        pass(300);
    }
    // The last text written with its top-left corner at the point; empty for none.
    std::u16string text_at(LONG x, LONG y) const
    {
        // Matches only the exact top-left corner, and the last match wins, since pages redraw
        // their texts.
        std::u16string text;
        for (auto& entry : drawn()) {
            if (entry.call == "DrawText" && entry.rect.left == x && entry.rect.top == y)
                text = entry.text;
        }
        return text;
    }
    bool drawn_text(std::u16string_view text) const
    {
        auto entry = device->component<Gdi>().draw_log().last_text(text);
        return entry && entry->painted;
    }
    SettingRecord program_record()
    {
        SettingRecord record {};
        // Read on the program's own thread, where GetSettingApp finds its object.
        in_program([&] { record = GetSettingApp()->m_setting; });
        return record;
    }
    // The number of sounds the device played; the only sound installed is the key click.
    size_t clicks_played() { return device->component<SoundDevice>().sounds().size(); }
    std::vector<std::u16string> boxes_shown()
    {
        std::vector<std::u16string> texts;
        for (auto& box : device->component<MessageBoxes>().shown())
            texts.push_back(box.text);
        return texts;
    }
};

TEST_F(SystemPage, ShowsTheDevicesIdentityAndItsRows)
{
    open_system();
    HWND window = page(system_page_title);
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.right, 480);
    EXPECT_TRUE(drawn_at(IDB_SYSTEM_BACKGROUND, 0, 0));
    EXPECT_EQ(text_at(280, 56), FactoryContents::product_id);
    EXPECT_EQ(text_at(310, 83), u"3.0.7") << "the home screen's 3.0.0.7: major, minor and the last number";
    EXPECT_EQ(text_at(310, 105), u"CE5.00.0318") << "after the signature's \"_\"";
    EXPECT_EQ(text_at(350, 130), u"1.0.3") << "five characters after the first \"_\"";
    EXPECT_TRUE(boxes_shown().empty());
    for (int row = 0; row < system_row_count; ++row)
        EXPECT_TRUE(drawn_at(system_row_icons[row].normal, row_centre(row).x - system_row_width / 2, system_row_top + system_row_step * row)) << row;
    EXPECT_TRUE(drawn_at(IDB_ROW_FRAME_SELECTED, system_row_left, system_row_top)) << "the first row starts selected";
    EXPECT_TRUE(drawn_at(IDB_CONFIRM_UP, 405, 60));
    EXPECT_TRUE(drawn_at(IDB_BACK_UP, 405, 215));
    // The disk was read by sectors: the boot loader's, then the system image's first two.
    EXPECT_EQ(device->component<DiskDriver>().reads(), (std::vector<DiskDriver::SectorRead> { { 2, 1 }, { 8, 1 }, { 9, 1 } }));
    review_screenshot(*device, "setting-system");

    // The main page's exit is where the system page's back button is not: back first.
    tap_at(exit_button);
    EXPECT_EQ(page(system_page_title), nullptr);
    // The program still running shows the tap reached only the system page's back button, not the
    // main page's exit.
    EXPECT_TRUE(running());
}

TEST_F(SystemPage, TheProductIdComesFromTheRegistryOrABoxSaysItIsMissing)
{
    // A key with its value shows the id. A key without PRODUCTID shows empty text and no box. A
    // missing key shows empty text and exactly one box.
    const struct {
        const char* name;
        bool key;
        bool value;
        std::u16string shown;
        std::vector<std::u16string> boxes;
    } cases[] = {
        { "key and value", true, true, FactoryContents::product_id, {} },
        { "key without the value", true, false, u"", {} },
        { "no key", false, false, u"", { product_id_missing } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (!c.key) {
            remove_product_id();
        } else if (!c.value) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, 0, &key), ERROR_SUCCESS);
            RegDeleteValue(key, u"PRODUCTID");
            RegCloseKey(key);
        }
        open_system();
        EXPECT_EQ(text_at(280, 56), c.shown);
        EXPECT_EQ(boxes_shown(), c.boxes);
        EXPECT_EQ(text_at(310, 83), u"3.0.7") << "the other texts are read all the same";
    }
}

// The flash disk's texts as the page reads them, for images of every shape.
TEST_F(SystemPage, TheFlashTextsStayEmptyForADamagedDisk)
{
    constexpr DWORD sector = DISK_SECTOR_SIZE;
    const FlashLayout factory = FactoryContents::flash_layout();
    // Copies the factory layout and applies one change, so each row differs from the factory in a
    // single way.
    auto with = [&](auto change) {
        FlashLayout layout = factory;
        change(layout);
        return std::optional<FlashLayout>(layout);
    };
    // last_read is the highest first sector among the reads. The identity test's reads of 2, 8 and
    // 9 show that 8 is the system image's first sector, so 8 alone means the page stopped after
    // that sector. A boot text "B_1.0" gives "1.0": up to five characters are taken after the "_",
    // fewer when the text ends sooner.
    const struct {
        const char* name;
        std::optional<FlashLayout> layout;
        std::u16string boot;
        std::u16string system;
        // The last sector the page may read; none beyond it.
        DWORD last_read;
    } cases[] = {
        { "as the factory leaves it", factory, u"1.0.3", u"CE5.00.0318", 9 },
        { "no disk image", std::nullopt, u"", u"", 8 },
        { "a boot text without \"_\"", with([](FlashLayout& l) { l.boot_text = "CVBOOT 1.0.3"; }), u"", u"CE5.00.0318", 9 },
        { "a boot version shorter than five", with([](FlashLayout& l) { l.boot_text = "B_1.0"; }), u"1.0", u"CE5.00.0318", 9 },
        { "the length 0xFFFFFFFF", with([](FlashLayout& l) { l.system_length = 0xFFFFFFFF; }), u"1.0.3", u"", 8 },
        { "the length 0", with([](FlashLayout& l) { l.system_length = 0; }), u"1.0.3", u"", 8 },
        { "a length short of the text's sector", with([](FlashLayout& l) { l.system_length = 512; }), u"1.0.3", u"", 8 },
        { "a huge length and no signature: 64 sectors at most",
            with([](FlashLayout& l) {
                // With 200 sectors on the disk, the reads stop at 8 + 63, which is 64 sectors from
                // the image's start, well before the disk's end.
                l.system_length = 0x7FFFFFFF;
                l.system_text = "SIGNKRON_x";
                l.sectors = 200;
            }),
            u"1.0.3", u"", 8 + 63 },
        { "a huge length on a small disk: nothing read past its end",
            with([](FlashLayout& l) {
                // With only 20 sectors, the disk's end comes before the 64-sector limit, and the
                // last sector read is 20.
                l.system_length = 0x7FFFFFFF;
                l.system_text = "";
                l.sectors = 20;
            }),
            u"1.0.3", u"", 20 },
        { "the text in the last 33 bytes of its sector", with([&](FlashLayout& l) { l.system_text_offset = 2 * sector - 33; }), u"1.0.3",
            u"CE5.00.0318", 9 },
        { "the text too near its sector's end", with([&](FlashLayout& l) { l.system_text_offset = 2 * sector - 32; }), u"1.0.3", u"", 9 },
        { "texts of 32 bytes with more after them",
            with([](FlashLayout& l) {
                // Only 32 bytes are taken. The boot text's "_" sits at byte 32, past that window,
                // so no boot version is shown. The system text keeps 23 characters after its
                // 9-character prefix, since 9 + 23 = 32.
                l.boot_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345_6789";
                l.system_text = "SIGNKROM_abcdefghijklmnopqrstuvwxyz";
            }),
            u"", u"abcdefghijklmnopqrstuvw", 9 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Without a layout the image file is removed, so the driver has nothing to read.
        if (c.layout)
            put_disk_image(build_disk_image(*c.layout));
        else
            std::filesystem::remove(device->component<DiskDriver>().image_path());
        open_system();
        EXPECT_EQ(text_at(350, 130), c.boot);
        EXPECT_EQ(text_at(310, 105), c.system);
        DWORD last = 0;
        for (auto& read : device->component<DiskDriver>().reads()) {
            // Every read covers one sector.
            EXPECT_EQ(read.sector_count, 1u);
            last = std::max(last, read.first_sector);
        }
        EXPECT_EQ(last, c.last_read);
    }
}

TEST_F(SystemPage, TheCardsSizeAndFreeSpaceAsTextsPastFourGigabytes)
{
    constexpr uint64_t gigabyte = 1ull << 30;
    // The 32 and 6 GB rows lie above 4 GB, more than a 32-bit byte count holds. 32 GB with 2.5 GB
    // used prints 29.50GB free. 6 GB with 1024 bytes used still prints 6.00GB at two decimals.
    // Below a gigabyte the unit is MB.
    const struct {
        const char* name;
        bool card;
        uint64_t capacity;
        uint64_t used;
        std::u16string size;
        std::u16string free;
    } cases[] = {
        { "no card", false, 0, 0, u"0MB", u"0MB" },
        { "a card of 32 GB", true, 32 * gigabyte, 5 * gigabyte / 2, u"32.00GB", u"29.50GB" },
        { "a card of 6 GB", true, 6 * gigabyte, 1024, u"6.00GB", u"6.00GB" },
        { "a card of 512 MB", true, 512ull << 20, 256ull << 20, u"512.00MB", u"256.00MB" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto& volumes = device->component<Volumes>();
        volumes.set_card_present(c.card);
        if (c.card) {
            volumes.set_capacity(VolumeId::Card, c.capacity);
            // add_used adds to the current amount, so the card's existing used bytes are
            // subtracted to land on exactly c.used.
            volumes.add_used(VolumeId::Card, c.used - volumes.used_bytes(VolumeId::Card));
        }
        open_system();
        EXPECT_EQ(text_at(283, 191), c.size);
        EXPECT_EQ(text_at(283, 214), c.free);
    }
}

TEST_F(SystemPage, TheGpsRowTogglesAndOnlyOkStoresIt)
{
    // The first tap shows off, so the row starts on. OK stores the toggled value: one tap gives 0,
    // two give 1. Exit stores nothing, so 1 stays whatever the count.
    const struct {
        int taps;
        POINT button;
        int stored;
    } cases[] = {
        { 1, ok_button, 0 },
        { 2, ok_button, 1 },
        { 1, exit_button, 1 },
        { 3, exit_button, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.taps) + (c.button.y == ok_button.y ? " Ok" : " exit"));
        restart();
        open_system();
        for (int tap = 0; tap < c.taps; ++tap) {
            forget_drawing();
            tap_at(row_centre(0));
            EXPECT_TRUE(drawn_at(tap % 2 == 0 ? IDB_GPS_OFF : IDB_GPS_ON, system_row_left, system_row_top));
            // The GPS row toggles in place and, unlike the other rows, opens no option dialog.
            EXPECT_EQ(page(option_title), nullptr);
        }
        tap_at(c.button);
        EXPECT_EQ(page(system_page_title), nullptr);
        EXPECT_EQ(program_record()[2], c.stored);
    }
}

TEST_F(SystemPage, APressMovedToAnotherRowOrOffTheRowsOpensNothing)
{
    open_system();
    auto& touch = device->component<TouchInput>();
    POINT power_off = row_centre(option_power_off);
    POINT calibration = row_centre(option_calibration);
    // Pressing a row swaps its icon and takes the selection frame from the first row. Releasing
    // over another row then restores the icon, keeps the selection and opens nothing.
    touch.press(power_off.x, power_off.y);
    device->run_until_idle();
    EXPECT_TRUE(drawn_at(196, system_row_left, power_off.y - system_row_height / 2)) << "the pressed icon";
    EXPECT_TRUE(drawn_at(IDB_ROW_FRAME, system_row_left, system_row_top)) << "the first row no longer selected";
    forget_drawing();
    touch.move(calibration.x, calibration.y);
    touch.release(calibration.x, calibration.y);
    pass(500);
    EXPECT_EQ(page(option_title), nullptr);
    EXPECT_TRUE(drawn_at(195, system_row_left, power_off.y - system_row_height / 2)) << "its own icon again";
    EXPECT_TRUE(drawn_at(IDB_ROW_FRAME_SELECTED, system_row_left, power_off.y - system_row_height / 2)) << "and still selected";

    // Released over the confirm button: the row keeps the stylus, and the button is not pressed.
    touch.press(power_off.x, power_off.y);
    device->run_until_idle();
    touch.move(ok_button.x, ok_button.y);
    touch.release(ok_button.x, ok_button.y);
    pass(500);
    EXPECT_EQ(page(option_title), nullptr);
    // The system page stays open, so the release over the confirm button was not taken as OK.
    EXPECT_NE(page(system_page_title), nullptr);

    // A row's bounds are not in it.
    EXPECT_EQ(CSysInfoDlg::RowAt({ system_row_left, power_off.y }), -1);
    EXPECT_EQ(CSysInfoDlg::RowAt({ system_row_left + 1, power_off.y }), option_power_off);
    EXPECT_EQ(CSysInfoDlg::RowAt({ power_off.x, system_row_top + system_row_height }), -1);
    EXPECT_EQ(CSysInfoDlg::RowAt({ power_off.x, system_row_top + system_row_step }), -1);
}

TEST_F(SystemPage, TheKeyClickOptionWritesTheProgramsRecordAndSilencesTheHolder)
{
    // The option writes the program's record held in memory, not the file, so the brightness 5 set
    // in memory shows up in the file next to click value 0.
    open_system();
    // Another page changed the record after the main page's holder had read the file.
    in_program([] { GetSettingApp()->m_setting[0] = 5; });
    open_option(option_key_click);
    EXPECT_TRUE(drawn_at(IDB_OPTION_KEY_CLICK, 0, 0));
    // ON starts chosen because the record's click value is on.
    EXPECT_TRUE(drawn_at(IDB_CLICK_ON_CHOSEN, 120, 170));
    EXPECT_TRUE(drawn_at(IDB_CLICK_OFF_NOT_CHOSEN, 250, 170));
    review_screenshot(*device, "setting-option-key-click");
    tap_at(option_no_button);
    EXPECT_TRUE(drawn_at(IDB_CLICK_OFF_CHOSEN, 250, 170));
    EXPECT_TRUE(drawn_at(IDB_CLICK_ON_NOT_CHOSEN, 120, 170));
    tap_at(ok_button);
    EXPECT_EQ(page(option_title), nullptr);

    SettingRecord expected = SettingRecord::defaults();
    expected[0] = 5;
    expected[3] = 0;
    EXPECT_EQ(settings_bytes(), settings_file_of(expected)) << "written at once, with the brightness the program holds";
    EXPECT_EQ(program_record()[3], 0);
    size_t clicks = clicks_played();
    tap_at(exit_button);
    EXPECT_EQ(clicks_played(), clicks) << "the main page's holder clicks no more";

    // And on again: the holder clicks at once.
    open_system();
    open_option(option_key_click);
    EXPECT_TRUE(drawn_at(IDB_CLICK_OFF_CHOSEN, 250, 170));
    tap_at(option_yes_button);
    tap_at(ok_button);
    clicks = clicks_played();
    tap_at(exit_button);
    // One more sound: once the holder is on again, the exit tap itself clicks.
    EXPECT_EQ(clicks_played(), clicks + 1);
    expected[3] = 1;
    EXPECT_EQ(settings_bytes(), settings_file_of(expected));
}

TEST_F(SystemPage, ThePowerOffTimeWrapsAndOkAppliesIt)
{
    // There are four indices: 0 never, 1 one minute, 2 three minutes, 3 five minutes. The arrows
    // wrap both ways: 3 with a right gives 0, 0 with a left gives 3. OK stores the index and sends
    // power_off_seconds of it as the auto-off time.
    const struct {
        int start;
        std::vector<POINT> taps;
        std::u16string label;
        int index;
    } cases[] = {
        { 3, { option_right_arrow }, u"不關閉", 0 },
        { 0, { option_left_arrow }, u"5分", 3 },
        { 0, { option_right_arrow, option_right_arrow }, u"3分", 2 },
        { 2, { option_left_arrow }, u"1分", 1 },
        // A value the file should not hold starts at "never".
        { 9, {}, u"不關閉", 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.start);
        restart();
        SettingRecord record = SettingRecord::defaults();
        record[4] = c.start;
        write_settings(record);
        open_system();
        open_option(option_power_off);
        EXPECT_TRUE(drawn_at(IDB_OPTION_POWER_OFF, 0, 0));
        for (POINT point : c.taps)
            tap_at(point);
        // The label's last drawing must be painted and lie between option_power_off_label's left
        // and right edges.
        auto label = device->component<Gdi>().draw_log().last_text(c.label);
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->painted);
        EXPECT_GE(label->rect.left, option_power_off_label.left);
        EXPECT_LE(label->rect.right, option_power_off_label.right);
        if (c.start == 3)
            review_screenshot(*device, "setting-option-power-off");
        auto before = backlight_calls(BacklightDriver::set_auto_off_time_code).size();
        tap_at(ok_button);
        EXPECT_EQ(program_record()[4], c.index);
        auto applied = backlight_calls(BacklightDriver::set_auto_off_time_code);
        ASSERT_EQ(applied.size(), before + 1);
        EXPECT_EQ(applied.back(), power_off_seconds[c.index]);
    }

    // "exit" applies nothing.
    restart();
    open_system();
    open_option(option_power_off);
    tap_at(option_left_arrow);
    auto before = backlight_calls(BacklightDriver::set_auto_off_time_code);
    tap_at(exit_button);
    EXPECT_EQ(backlight_calls(BacklightDriver::set_auto_off_time_code), before);
    // With no file written after restart, the record holds the default index 0, and exit leaves it
    // there.
    EXPECT_EQ(program_record()[4], 0);
}

TEST_F(SystemPage, CalibrationRunsOnlyOnYesAndOk)
{
    // NO starts chosen. Only YES still chosen at OK asks for one touch calibration; YES then NO,
    // or YES then exit, asks for none.
    const struct {
        std::vector<POINT> taps;
        size_t calibrations;
    } cases[] = {
        { { option_yes_button, ok_button }, 1 },
        { { ok_button }, 0 },
        { { option_yes_button, option_no_button, ok_button }, 0 },
        { { option_yes_button, exit_button }, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.taps.size());
        restart();
        open_system();
        open_option(option_calibration);
        EXPECT_TRUE(drawn_at(IDB_OPTION_CALIBRATION, 0, 0));
        EXPECT_TRUE(drawn_at(IDB_YES_NOT_CHOSEN, 120, 170)) << "NO is chosen at first";
        EXPECT_TRUE(drawn_at(IDB_NO_CHOSEN, 250, 170));
        for (POINT point : c.taps) {
            // The screenshot is taken just before the OK that should calibrate.
            if (point.x == ok_button.x && point.y == ok_button.y && c.calibrations)
                review_screenshot(*device, "setting-option-calibration");
            tap_at(point);
        }
        EXPECT_EQ(page(option_title), nullptr);
        EXPECT_EQ(device->component<SystemRequests>().touch_calibrations().size(), c.calibrations);
    }
}

TEST_F(SystemPage, TheFactoryResetDeletesTheUserDataThenWritesAndAppliesTheDefaults)
{
    // Four of the files the reset deletes; the settings file is the fifth, which the reset writes
    // again.
    const char16_t* user_files[] = { u"\\SDMMC\\bmkAud.rom", u"\\NAND\\DTV.PAR", u"\\NAND\\DVBTChannelList.lst", u"\\SDMMC\\bmkVid.rom" };
    for (const char16_t* file : user_files)
        put_file(file, "data");
    // This record has GPS off (value 2 is 0) and the key click off (value 3 is 0). So the Ok tap
    // plays no click, and after the reset the defaults bring back GPS on and the click.
    SettingRecord changed { { 5, 3, 0, 0, 2, 1, 1 } };
    write_settings(changed);
    open_system();
    EXPECT_TRUE(drawn_at(IDB_GPS_OFF, system_row_left, system_row_top));
    open_option(option_factory_settings);
    EXPECT_TRUE(drawn_at(IDB_OPTION_FACTORY_SETTINGS, 0, 0));
    tap_at(option_yes_button);
    EXPECT_TRUE(drawn_at(IDB_YES_CHOSEN, 120, 170));
    EXPECT_TRUE(drawn_at(IDB_NO_NOT_CHOSEN, 250, 170));
    review_screenshot(*device, "setting-option-factory-settings");
    forget_drawing();
    size_t clicks = clicks_played();
    tap_at(ok_button);
    EXPECT_EQ(clicks_played(), clicks) << "the Ok's click still with the key click off";

    for (const char16_t* file : user_files)
        EXPECT_EQ(GetFileAttributes(file), INVALID_FILE_ATTRIBUTES) << to_utf8(file);
    EXPECT_EQ(settings_bytes(), settings_file_of(SettingRecord::defaults())) << "the settings file exists, with the defaults";
    EXPECT_EQ(program_record()[0], 3);
    // A single call of each code overall: the defaults give 70 percent, 15 seconds and 0, each
    // applied once.
    EXPECT_EQ(backlight_calls(BacklightDriver::set_brightness_code), std::vector<DWORD> { 70 });
    EXPECT_EQ(backlight_calls(BacklightDriver::set_backlight_off_time_code), std::vector<DWORD> { 15 });
    EXPECT_EQ(backlight_calls(BacklightDriver::set_auto_off_time_code), std::vector<DWORD> { 0 });
    EXPECT_TRUE(drawn_at(IDB_GPS_ON, system_row_left, system_row_top)) << "back on the page the GPS row shows on";
    tap_at(exit_button);
    EXPECT_EQ(clicks_played(), clicks + 1) << "the main page's holder clicks again";
}

TEST_F(SystemPage, ExitLeavesEveryOptionAsItWas)
{
    // YES is chosen and then exit is tapped, both for the key click and for the factory reset.
    // Neither may change the file, the flash file or the held click value 0.
    for (int kind : { option_key_click, option_factory_settings }) {
        SCOPED_TRACE(kind);
        restart();
        put_file(u"\\NAND\\DTV.PAR", "data");
        SettingRecord changed { { 5, 3, 0, 0, 2, 1, 1 } };
        write_settings(changed);
        open_system();
        open_option(kind);
        tap_at(option_yes_button);
        tap_at(exit_button);
        EXPECT_EQ(page(option_title), nullptr);
        EXPECT_EQ(settings_bytes(), settings_file_of(changed));
        EXPECT_NE(GetFileAttributes(u"\\NAND\\DTV.PAR"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(program_record()[3], 0);
    }
}

TEST_F(SystemPage, TheCloseRequestEndsTheOptionTheSystemPageAndTheProgram)
{
    // A broadcast APP_CLOSE while the calibration option is open ends everything without
    // calibrating, and home gets exactly one close report.
    start_home();
    open_system();
    open_option(option_calibration);
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
    let_end();
    EXPECT_FALSE(running());
    EXPECT_EQ(device->component<SystemRequests>().touch_calibrations().size(), 0u);
    EXPECT_EQ(g_home.settings_at_close.size(), 1u);

    // The option dialog alone hearing it carries the system page and the main page with it.
    restart();
    start_home();
    open_system();
    open_option(option_power_off);
    // DRV_SD_RMV2 posted only to the option dialog still ends the whole program.
    notify(DRV_SD_RMV2, 0, option_title);
    let_end();
    EXPECT_FALSE(running());
}

} // namespace
} // namespace kivo::test
