// The device manager and the pair list: pages of devices with their counters, the selection,
// deleting and connecting, the call and the lost link, the device file after a visit, and the road
// through the main panel, from the pair list to a new phone connected and to the program's end.

#include "phone/screens/tests/ScreensTest.h"

#include <optional>
#include <regex>

using namespace dialdeck::test;

namespace {

// A paired device as the tests write it into the device file: the name shown in the list and its
// address, which keep_device_file splits into two 32-bit halves.
struct Paired {
    const char16_t* name;
    kivo::PhoneAddress address;
};

// Dana's phone and the office phone, then five that are not about: "Paired 3" to "Paired 7", whose
// addresses have both halves non-zero.
const std::vector<Paired> seven_paired = {
    { u"Dana's Lumo", dana },
    { u"Office Kestrel", kestrel },
    { u"Paired 3", 0x0033000000A3ull },
    { u"Paired 4", 0x0033000000A4ull },
    { u"Paired 5", 0x0033000000A5ull },
    { u"Paired 6", 0x0033000000A6ull },
    { u"Paired 7", 0x0033000000A7ull },
};
// The five names of page 1 when all of seven_paired is read in file order; with five rows to a
// page, Paired 6 and Paired 7 go to page 2.
const std::vector<std::string> first_page = { "Dana's Lumo", "Office Kestrel", "Paired 3", "Paired 4", "Paired 5" };

// The device file, written before the install so that it is kept.
void keep_device_file(const std::vector<Paired>& paired)
{
    // The folder may already exist; the result is ignored, since only the save below is asserted.
    CreateDirectory(u"\\NAND\\My Documents", nullptr);
    DeviceList devices;
    for (const auto& device : paired) {
        // Each device gets its own record, which the list then takes over by move.
        auto record = std::make_unique<DeviceRecord>();
        // The address is split into halves: 0x0033000000A3 gives addressLow 0x000000A3 and
        // addressHigh 0x00000033.
        record->addressLow = static_cast<uint32_t>(device.address & 0xFFFFFFFF);
        record->addressHigh = static_cast<uint32_t>(device.address >> 32);
        // At most size-1 characters are copied and copy writes no terminator, so the last slot
        // keeps what the new record started with; longer names are cut.
        std::u16string_view(device.name).copy(record->name, std::size(record->name) - 1);
        devices.push_back(std::move(record));
    }
    // A failed save ends this helper at once with a fatal failure, so nothing after it in the
    // helper runs.
    ASSERT_TRUE(SaveDeviceFile(DEVICE_FILE_PATH, devices));
}

// Reads the whole file into memory; a file that cannot be opened gives an empty vector instead of
// a failure.
std::vector<uint8_t> file_bytes(const char16_t* path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t piece[4096];
    DWORD read = 0;
    // ReadFile returns TRUE with read == 0 at end of file, so the second condition ends the loop
    // there; a read error ends it through the first.
    while (ReadFile(file, piece, sizeof(piece), &read, nullptr) && read)
        bytes.insert(bytes.end(), piece, piece + read);
    CloseHandle(file);
    return bytes;
}

// Replaces the file's content: CREATE_ALWAYS truncates an existing file or makes a new one.
void put_file_bytes(const char16_t* path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open leaves the helper with a fatal failure before WriteFile could be given the
    // invalid handle.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// Reads an integer skin setting; -1 is both the fallback passed in and the starting value, so a
// missing key gives -1 whether or not the call writes the fallback.
int skin_setting_int(const char16_t* section, const char16_t* key)
{
    int value = -1;
    al_GetRegSettingInt(section, key, -1, &value);
    return value;
}

} // namespace

// Fixture for the device manager and pair list tests, with helpers that read back what the screens
// show and what the phone manager was called with.
class ListTest : public ScreensTest {
public:
    // The device buttons of a screen in order: the name shown, "(pressed)" for toggle value 1,
    // "-" for an empty disabled button.
    static std::vector<std::string> rows(CPhoneScreen& screen)
    {
        std::vector<std::string> shown;
        // Buttons named data are looked up by index from 1 upward until the lookup returns null,
        // so there is one entry per row the screen has, filled or empty.
        for (int nth = 1; CLayoutBtn* row = screen.FindScreenButton(u"data", nth); ++nth) {
            std::string text = kivo::to_utf8(row->GetCaption());
            if (row->m_nValue == 1)
                text += " (pressed)";
            if (row->m_bDisabled)
                text += text.empty() ? "-" : " (disabled)";
            shown.push_back(text);
        }
        return shown;
    }
    static bool usable(CPhoneScreen& screen, const char16_t* name)
    {
        CLayoutBtn* found = screen.FindScreenButton(name);
        // A missing button is a non-fatal failure that names it, and then counts as not usable.
        EXPECT_NE(found, nullptr) << kivo::to_utf8(name);
        return found && !found->m_bDisabled;
    }
    // The page counter drawn last ("1 / 2", "1/2", "0/0").
    std::string counter()
    {
        // Both spacings are accepted because the manager draws "1 / 2" and the pair list "1/2";
        // the regex is built once for all calls.
        static const std::regex page_counter("[0-9]+ ?/ ?[0-9]+");
        auto entries = draw_log().entries();
        // Walks from the newest draw backward, so a counter redrawn after paging wins over older
        // ones; with none drawn the result is "none".
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            std::string text = kivo::to_utf8(entry->text);
            if (std::regex_match(text, page_counter))
                return text;
        }
        return "none";
    }
    // A button's click as the layouts report it, for a screen under another window.
    void click(CPhoneScreen& screen, const char16_t* name, int nth = 1)
    {
        CLayoutBtn* found = screen.FindScreenButton(name, nth);
        ASSERT_NE(found, nullptr) << kivo::to_utf8(name);
        // The click goes straight to the screen's window as a message carrying the button pointer,
        // so which window is on top does not matter; SendMessage returns after the handler has
        // run.
        SendMessage(screen.GetSafeHwnd(), WM_LAYOUTBTN_CLICK, 0, reinterpret_cast<LPARAM>(found));
        // Work the handler posted is run before returning, so the test sees its effect.
        device->run_until_idle();
    }
    CPairListDlg* open_pair_list(kivo::Process& process)
    {
        // Opened from the panel's Pairlist button; when the front window is something else, the
        // result is null with a failure recorded.
        tap_panel(process, u"Pairlist");
        auto* list = front_as<CPairListDlg>();
        EXPECT_NE(list, nullptr);
        return list;
    }
    std::vector<std::string> arguments_of(const char* entry)
    {
        std::vector<std::string> arguments;
        // One string per recorded call to the entry, in call order, such as the address passed to
        // each deletion.
        for (auto& call : device->component<kivo::ZolRecord>().calls_of(entry))
            arguments.push_back(call.arguments);
        return arguments;
    }
    size_t calls_of(const char* entry) { return device->component<kivo::ZolRecord>().calls_of(entry).size(); }
    static void set_stored_address(kivo::PhoneAddress address)
    {
        std::u16string text = kivo::to_utf16(kivo::address_text(address));
        // Stored as REG_SZ text with its terminator counted: a 12-character address takes (12 + 1)
        // * 2 = 26 bytes.
        set_value(u"Software\\ZOLSOFT\\Skinkit\\mobile", u"Address", REG_SZ, text.c_str(),
            static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }
};

TEST_F(ListTest, TheDeviceManagerFillsItsFirstPageAsDevicesComeThenPagesAndSearchesAgain)
{
    auto process = start_shown();
    add_phones(5);
    std::optional<INT_PTR> ended;
    CPhoneManagerDlg* manager = nullptr;
    // DoModal blocks the panel thread, so the screen's address is kept in manager for the test to
    // read while it runs; ended stays empty until the modal loop returns.
    run_on_panel_thread([&] {
        CPhoneManagerDlg screen;
        manager = &screen;
        ended = screen.DoModal();
    });
    // The search starts with the screen, shown by its progress window.
    ASSERT_NE(progress_window(), nullptr);
    // One device a second, in the order found; devices beyond the first page wait for the end.
    std::vector<std::string> expected(5, "-");
    const std::vector<std::string> found = { "Phone 1", "Phone 2", "Phone 3", "Phone 4", "Phone 5" };
    // Seven one-second ticks: the first five fill rows 1 to 5; ticks 6 and 7 find devices for page
    // 2 while the rows and the progress window stay as they are.
    for (size_t count = 1; count <= 7; ++count) {
        SCOPED_TRACE(count);
        device->advance(1000);
        if (count <= 5)
            expected[count - 1] = found[count - 1];
        EXPECT_EQ(rows(*manager), expected);
        EXPECT_NE(progress_window(), nullptr);
    }
    // The eighth second ends the search and its progress window; 7 devices over 5 rows make two
    // pages.
    device->advance(1000);
    ASSERT_EQ(progress_window(), nullptr);
    EXPECT_EQ(manager->Devices().size(), 7u);
    EXPECT_EQ(counter(), "1 / 2");
    EXPECT_FALSE(usable(*manager, u"pageup"));
    EXPECT_TRUE(usable(*manager, u"pagedn"));

    tap_button(u"pagedn");
    // Page 2 holds devices 6 and 7, the two already-paired phones found last, then three empty
    // rows.
    EXPECT_EQ(rows(*manager), (std::vector<std::string> { "Dana's Lumo", "Office Kestrel", "-", "-", "-" }));
    EXPECT_EQ(counter(), "2 / 2");
    EXPECT_TRUE(usable(*manager, u"pageup"));
    EXPECT_FALSE(usable(*manager, u"pagedn"));
    tap_button(u"pageup");
    EXPECT_EQ(rows(*manager), found);
    EXPECT_EQ(counter(), "1 / 2");

    // A new search, once asked: the list is emptied before it starts.
    tap_button(u"search");
    ASSERT_TRUE(asking(u"Search.ini"));
    // OK on the question starts the second search.
    tap_button(u"OK");
    ASSERT_NE(progress_window(), nullptr);
    EXPECT_TRUE(manager->Devices().empty());
    EXPECT_EQ(rows(*manager), std::vector<std::string>(5, "-"));
    // Eight seconds again find the same seven devices, through a second inquiry.
    device->advance(8000);
    EXPECT_EQ(manager->Devices().size(), 7u);
    EXPECT_EQ(calls_of("ZOL_DeviceInquiry"), 2u);
    EXPECT_EQ(counter(), "1 / 2");

    EXPECT_FALSE(ended);
    // Exit ends the modal loop with IDCANCEL, which fills ended.
    tap_button(u"exit");
    EXPECT_EQ(ended, IDCANCEL);
}

TEST_F(ListTest, ThePairListPagesSelectsAndDeletes)
{
    // The device file is written before the program starts, so the pair list reads all seven.
    start_over([] { keep_device_file(seven_paired); });
    auto process = start_shown();
    CPairListDlg* list = open_pair_list(*process);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(*list), first_page);
    EXPECT_EQ(counter(), "1/2");
    // With nothing selected, delete and connect are off, and there is no page before the first.
    for (auto name : { u"delete", u"connect", u"pageup" })
        EXPECT_FALSE(usable(*list, name)) << kivo::to_utf8(name);
    EXPECT_TRUE(usable(*list, u"pagedn"));

    // Row 2 selects Office Kestrel; any selection turns on delete and connect.
    tap_button(u"data", 2);
    EXPECT_EQ(rows(*list)[1], "Office Kestrel (pressed)");
    EXPECT_TRUE(usable(*list, u"delete"));
    EXPECT_TRUE(usable(*list, u"connect"));
    // The selection shows only on its own page.
    tap_button(u"pagedn");
    EXPECT_EQ(rows(*list), (std::vector<std::string> { "Paired 6", "Paired 7", "-", "-", "-" }));
    EXPECT_EQ(counter(), "2/2");
    tap_button(u"pageup");
    EXPECT_EQ(rows(*list)[1], "Office Kestrel (pressed)");

    // Deleting on page 2 until it is gone: the list falls back to page 1 with nothing selected.
    tap_button(u"pagedn");
    // Row 2 of page 2 is Paired 7.
    tap_button(u"data", 2);
    EXPECT_EQ(rows(*list), (std::vector<std::string> { "Paired 6", "Paired 7 (pressed)", "-", "-", "-" }));
    // Deleting it leaves Paired 6 alone on page 2, which still exists.
    tap_button(u"delete");
    EXPECT_EQ(rows(*list), (std::vector<std::string> { "Paired 6", "-", "-", "-", "-" }));
    EXPECT_EQ(counter(), "2/2");
    tap_button(u"data", 1);
    // Deleting Paired 6 empties page 2; the five devices left fit page 1, so the counter is 1/1
    // with no selection and no paging.
    tap_button(u"delete");
    EXPECT_EQ(rows(*list), first_page);
    EXPECT_EQ(counter(), "1/1");
    for (auto name : { u"delete", u"connect", u"pageup", u"pagedn" })
        EXPECT_FALSE(usable(*list, name)) << kivo::to_utf8(name);
    // Each deletion reaches the phone manager with the device's address as 12 hex digits, in the
    // order deleted.
    EXPECT_EQ(arguments_of("ZOL_DeleteDefaultPhone"), (std::vector<std::string> { "0033000000A7", "0033000000A6" }));

    // The file is written as the screen closes.
    EXPECT_EQ(stored_devices().size(), 7u);
    tap_button(u"exit");
    EXPECT_EQ(find_screen<CPairListDlg>(), nullptr);
    // After exit the file holds the five left, in their former order.
    EXPECT_EQ(stored_devices(), (std::vector<std::u16string> { u"Dana's Lumo", u"Office Kestrel", u"Paired 3", u"Paired 4", u"Paired 5" }));
}

TEST_F(ListTest, DeletingTheLastDeviceLeavesNoPage)
{
    // A file with Paired 3 alone, which fills one page.
    start_over([] { keep_device_file({ seven_paired[2] }); });
    auto process = start_shown();
    CPairListDlg* list = open_pair_list(*process);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(counter(), "1/1");
    // Row 1, the only device, is selected.
    tap_button(u"data");
    tap_button(u"delete");
    // No devices means no page at all: 0/0 instead of 1/1, and five empty rows.
    EXPECT_EQ(counter(), "0/0");
    EXPECT_EQ(rows(*list), std::vector<std::string>(5, "-"));
    for (auto name : { u"delete", u"connect", u"pageup", u"pagedn" })
        EXPECT_FALSE(usable(*list, name)) << kivo::to_utf8(name);
    tap_button(u"exit");
    EXPECT_TRUE(stored_devices().empty());
    EXPECT_EQ(file_bytes(DEVICE_FILE_PATH).size(), 28u); // the header alone
}

TEST_F(ListTest, TheDeviceFileIsWrittenOnlyAfterADeletionFromAFileThatWasRead)
{
    struct Case {
        const char* what;
        std::function<void()> before_install;
        bool card;
        std::vector<std::string> shown;
        std::vector<std::u16string> stored; // after a deletion of the second device, when shown
    };
    // Saves Dana's and the office phone, then overwrites byte 20 of the file with 2, which the
    // case calls a file of version 2.
    auto version_two = [] {
        keep_device_file({ seven_paired[0], seven_paired[1] });
        auto bytes = file_bytes(DEVICE_FILE_PATH);
        bytes[20] = 2;
        put_file_bytes(DEVICE_FILE_PATH, bytes);
    };
    const Case cases[] = {
        // A file of another version is never replaced by the empty list it gave.
        { "a file of version 2", version_two, true, { "-", "-", "-", "-", "-" }, {} },
        // The file lies on the flash disk: the card does not matter.
        { "a deletion without a card", [] { keep_device_file({ seven_paired[0], seven_paired[1] }); }, false,
            { "Dana's Lumo", "Office Kestrel", "-", "-", "-" }, { u"Dana's Lumo" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over(c.before_install);
        // The bytes as installed, so the first case can check that the file is left untouched.
        auto before = file_bytes(DEVICE_FILE_PATH);
        auto process = start_shown();
        if (!c.card) {
            // Posted for the case whose card is false, before the list opens, as the no-card tests
            // in this document do; run_until_idle handles it first.
            PostMessage(panel_window(), WM_APP + 12, 0, 0);
            device->run_until_idle();
        }
        CPairListDlg* list = open_pair_list(*process);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(rows(*list), c.shown);
        // An empty stored list also means no deletion: the version 2 case shows nothing to delete.
        if (!c.stored.empty()) {
            tap_button(u"data", 2);
            tap_button(u"delete");
        }
        tap_button(u"exit");
        ASSERT_EQ(find_screen<CPairListDlg>(), nullptr);
        // Without a deletion the file must match byte for byte; with one, it must hold the names
        // left.
        if (c.stored.empty())
            EXPECT_EQ(file_bytes(DEVICE_FILE_PATH), before);
        else
            EXPECT_EQ(stored_devices(), c.stored);
    }
}

TEST_F(ListTest, ThePhoneWhoseLinkWasLostCannotBeConnectedAgainHereUntilTheManagerLinksIt)
{
    struct Case {
        const char* what;
        bool lost;
    };
    for (auto c : { Case { "linked", false }, Case { "lost out of range", true } }) {
        SCOPED_TRACE(c.what);
        start_over([] { keep_device_file({ seven_paired[0], seven_paired[1] }); });
        // Dana's phone becomes the panel's stored phone, so row 1 is the phone whose link can be
        // lost.
        set_stored_address(dana);
        auto process = start_shown();
        if (c.lost) {
            // Out of range, the link to Dana's phone drops, and settle lets the app mark it lost.
            phones().set_in_range(dana, false);
            settle();
        }
        ASSERT_EQ(app(*process).m_linkLost, c.lost);
        CPairListDlg* list = open_pair_list(*process);
        ASSERT_NE(list, nullptr);
        tap_button(u"data", 1);
        EXPECT_TRUE(usable(*list, u"delete"));
        // Connect on the panel's own phone is off only while its link is lost; delete stays on.
        EXPECT_EQ(usable(*list, u"connect"), !c.lost);
        tap_button(u"data", 2);
        // The other device can still be connected in both cases.
        EXPECT_TRUE(usable(*list, u"connect"));
        tap_button(u"exit");
        settle();
        if (c.lost) {
            // Back in range, the manager links it again by itself and the panel hears it.
            phones().set_in_range(dana, true);
            settle();
            EXPECT_EQ(phones().connected_phone(), dana);
            EXPECT_FALSE(app(*process).m_linkLost);
            EXPECT_TRUE(panel(*process).IsConnected());
            EXPECT_FALSE(panel(*process).FindButton(u"Phonebook")->m_bDisabled);
        }
    }
}

TEST_F(ListTest, OnlyForgettingThePanelsOwnPhoneSilencesNoPhoneChosen)
{
    struct Case {
        const char* what;
        int deleted_row; // 1 the panel's own phone, 2 another device
        bool silenced;
    };
    for (auto c : { Case { "the panel's phone", 1, true }, Case { "another device", 2, false } }) {
        SCOPED_TRACE(c.what);
        start_over([] { keep_device_file({ seven_paired[0], seven_paired[1] }); });
        set_stored_address(dana);
        auto process = start_shown();
        open_pair_list(*process);
        // Row 1 is Dana's phone, the panel's own; row 2 is Office Kestrel.
        tap_button(u"data", c.deleted_row);
        tap_button(u"delete");
        // The manager is left without a phone to connect (for another device: forgotten elsewhere).
        HKEY key = nullptr;
        // Removing DefaultPhone in both cases leaves the manager with no phone to connect, so the
        // cases differ only in which device the list deleted.
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\ZolManager", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegDeleteValue(key, u"DefaultPhone");
        RegCloseKey(key);
        tap_button(u"exit");
        settle();
        // The text is searched from the first draw; it must be missing only when the deleted
        // device was the panel's own phone.
        EXPECT_EQ(draw_log().find_shown_text(u"尚未選擇手機", 0).has_value(), !c.silenced);
    }
}

TEST_F(ListTest, ACallKeepsConnectDisabledUntilItEnds)
{
    start_over([] { keep_device_file({ seven_paired[0], seven_paired[1] }); });
    auto process = start_shown();
    CPairListDlg* list = open_pair_list(*process);
    ASSERT_NE(list, nullptr);
    // Ring, then answer, half a second each; an ASSERT here leaves only the lambda, so each use is
    // wrapped in ASSERT_NO_FATAL_FAILURE to stop the test.
    auto call = [&] {
        ASSERT_EQ(phones().ring(dana, u"0955123456"), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_EQ(phones().answer(dana), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_TRUE(app(*process).IsCallBusy());
    };
    auto hang_up = [&] {
        ASSERT_EQ(phones().hang_up(dana), kivo::PhoneError::None);
        device->advance(500);
        ASSERT_FALSE(app(*process).IsCallBusy());
    };
    // A call that ends with nothing selected leaves nothing to connect.
    ASSERT_NO_FATAL_FAILURE(call());
    ASSERT_NO_FATAL_FAILURE(hang_up());
    // Nothing was selected, so the end of the call leaves nothing for connect to be turned on for.
    EXPECT_FALSE(usable(*list, u"connect"));

    // click sends the button message directly instead of tapping whatever window is in front.
    click(*list, u"data", 2);
    EXPECT_TRUE(usable(*list, u"connect"));
    ASSERT_NO_FATAL_FAILURE(call());
    // Starting a call turns connect off for the selection already made.
    EXPECT_FALSE(usable(*list, u"connect"));
    // Another selection during the call does not offer it either.
    click(*list, u"data", 1);
    EXPECT_TRUE(usable(*list, u"delete"));
    EXPECT_FALSE(usable(*list, u"connect"));
    ASSERT_NO_FATAL_FAILURE(hang_up());
    // At the end of the call, connect comes back for row 1, the selection made during it.
    EXPECT_TRUE(usable(*list, u"connect"));
}

TEST_F(ListTest, AnAcknowledgedConnectionEndsTheListAndThePanelConnectsTheNewPhone)
{
    start_over([] { keep_device_file({ seven_paired[0], seven_paired[1] }); });
    auto process = start_shown();
    ASSERT_TRUE(panel(*process).IsConnected());
    // bConnect is set to 0 first, so the 1 read at the end can only come from this connection.
    set_setting(u"Phone", u"bConnect", 0);
    // The count before the list opens, so only the connect made after the list ends is counted.
    size_t connects = calls_of("ZOL_ConnectMobile");
    ASSERT_NE(open_pair_list(*process), nullptr);
    tap_button(u"data", 2);
    tap_button(u"connect");
    // The phone is dropped and the panel told before the question.
    ASSERT_TRUE(asking(u"Pair.ini"));
    // Exactly one disconnect, and the app no longer wants a connection, all before OK is tapped.
    EXPECT_EQ(calls_of("ZOL_DisconnectMobile"), 1u);
    EXPECT_FALSE(phones().connected_phone());
    EXPECT_FALSE(panel(*process).IsConnected());
    EXPECT_FALSE(app(*process).m_connectWanted);
    tap_button(u"OK");
    ASSERT_NE(progress_window(), nullptr);
    // Three seconds let the pairing finish and bring up the notice.
    device->advance(3000);
    ASSERT_TRUE(asking(u"info.ini"));
    // The setting is still 0 while the notice is open.
    EXPECT_EQ(skin_setting_int(u"Phone", u"bConnect"), 0);
    tap_button(u"OK");
    // IDCANCEL: the panel asks for no search, and connects as "bConnect" now says.
    EXPECT_EQ(find_screen<CPairListDlg>(), nullptr);
    EXPECT_EQ(front(), panel_window());
    EXPECT_EQ(skin_setting_int(u"Phone", u"bConnect"), 1);
    settle();
    EXPECT_EQ(calls_of("ZOL_ConnectMobile"), connects + 1);
    EXPECT_EQ(phones().connected_phone(), kestrel);
    EXPECT_TRUE(panel(*process).IsConnected());
}

TEST_F(ListTest, SearchEndsTheListForTheOpenersSearchOnlyWithACard)
{
    for (bool card : { true, false }) {
        SCOPED_TRACE(card ? "card" : "no card");
        start_over_in_english();
        auto process = start_shown();
        if (!card) {
            // Posted only in the no-card pass, as in the device file test above.
            PostMessage(panel_window(), WM_APP + 12, 0, 0);
            device->run_until_idle();
        }
        ASSERT_NE(open_pair_list(*process), nullptr);
        tap_button(u"Search");
        // With a card the search is left to the screen that opened the list, so the list is
        // already closed when the search question shows; without a card the list stays after the
        // error.
        if (card) {
            EXPECT_TRUE(asking(u"Search.ini"));
            EXPECT_EQ(find_screen<CPairListDlg>(), nullptr);
        } else {
            EXPECT_TRUE(asking(u"errmessagebox.ini"));
            EXPECT_TRUE(shown(u"No storage card"));
            tap_button(u"OK");
            EXPECT_NE(front_as<CPairListDlg>(), nullptr);
        }
    }
}

TEST_F(ListTest, TheDeviceManagersEndDecidesThePanelsConnection)
{
    struct Case {
        const char* what;
        bool pair;
        int connect_setting;
        kivo::PhoneAddress connected; // 0: none
    };
    const Case cases[] = {
        { "paired and acknowledged", true, 1, kestrel },
        // The screen ends with IDCANCEL and the setting keeps the panel from connecting.
        { "left with exit", false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        auto process = start_shown();
        // Cleared before the manager opens, so the value at the end shows which path set it.
        set_setting(u"Phone", u"bConnect", 0);
        size_t connects = calls_of("ZOL_ConnectMobile");
        ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
        // Three seconds let the search find Dana's and the office phone and finish.
        device->advance(3000);
        ASSERT_NE(front_as<CPhoneManagerDlg>(), nullptr);
        if (c.pair) {
            // Row 2 is the office phone, Kestrel, which the paired case expects to become the
            // connected phone.
            tap_button(u"data", 2);
            tap_button(u"OK");
            device->advance(3000);
            ASSERT_TRUE(asking(u"info.ini"));
            tap_button(u"OK");
        } else {
            tap_button(u"exit");
        }
        EXPECT_EQ(front(), panel_window());
        EXPECT_EQ(skin_setting_int(u"Phone", u"bConnect"), c.connect_setting);
        settle();
        EXPECT_EQ(calls_of("ZOL_ConnectMobile"), connects + (c.connected ? 1 : 0));
        // value_or(0) turns no connection into 0, the case's value for none.
        EXPECT_EQ(phones().connected_phone().value_or(0), c.connected);
        EXPECT_EQ(panel(*process).IsConnected(), c.connected != 0);
    }
}

TEST_F(ListTest, ClosingThePanelDuringASearchOrAPairingEndsTheProgram)
{
    struct Case {
        const char* what;
        bool pairing;
        bool hung;
        uint64_t min_ms, max_ms; // from the close to the program's end
    };
    const Case cases[] = {
        { "during a search", false, false, 0, 100 },
        // The pairing is waited for: it answers 3 s after it began, 1 s before the close.
        { "during a pairing", true, false, 1900, 2100 },
        // Waited for the rest of its 40 s, then given up.
        { "during a hung pairing", true, true, 38900, 39100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        auto process = start_shown();
        ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
        if (c.pairing) {
            device->advance(3000);
            if (c.hung)
                device->component<kivo::ZolRecord>().hang("ZOL_DevicePair");
            tap_button(u"data", 2);
            tap_button(u"OK");
            ASSERT_NE(progress_window(), nullptr);
        }
        // One more second: the search is still running, or the pairing is 1 s old when the window
        // is closed.
        device->advance(1000);
        ASSERT_NE(progress_window(), nullptr);
        // Times are taken on the device clock, from WM_CLOSE to the end of the process.
        uint64_t closed = device->clock().now_ms();
        PostMessage(panel_window(), WM_CLOSE, 0, 0);
        // The wait is capped at 60 s, above the longest case's 39 s.
        device->run_until([&] { return process->ended(); }, 60000);
        ASSERT_TRUE(process->ended());
        uint64_t took = device->clock().now_ms() - closed;
        EXPECT_GE(took, c.min_ms);
        EXPECT_LE(took, c.max_ms);
        // The panel window is gone once the process has ended.
        EXPECT_EQ(panel_window(), nullptr);
    }
}
