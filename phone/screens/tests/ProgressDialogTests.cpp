// The progress dialog of the search, pairing and file listing: devices found as they come, the
// status line, cancel, a refused search and the card's recovery, the pairing's outcomes and its
// time limit, late callbacks, the bar, and the file listing.

#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/tests/ScreensTest.h"

using namespace dialdeck::test;

namespace {

// Shortcut to the device's recorder of phone manager calls, used to count calls and to set
// failures, delays and hangs.
kivo::ZolRecord& record(kivo::Device& device) { return device.component<kivo::ZolRecord>(); }

int bar_position(HWND progress)
{
    // PBM_GETPOS gives the bar's current position; the hung pairing test expects it to run from 0
    // to 100.
    return static_cast<int>(SendMessage(GetDlgItem(progress, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
}

// The text card in UTF-16 little-endian with its two-byte terminator, ten bytes, expected as the
// input of both card calls.
const std::vector<uint8_t> card_text = { 'c', 0, 'a', 0, 'r', 0, 'd', 0, 0, 0 };

} // namespace

class ProgressTest : public ScreensTest {
public:
    std::shared_ptr<kivo::Process> process;

    // Each test starts in English with the program shown; tests with cases start over again for
    // each case and replace process.
    void SetUp() override
    {
        start_over_in_english();
        process = start_shown();
    }

    // The device manager, under its children (it owns them).
    CPhoneManagerDlg* manager()
    {
        // Walks from the front window up the owner chain, since progress windows and questions sit
        // above the manager; the result is null when no window in the chain is a manager.
        for (HWND window = front(); window; window = GetWindow(window, GW_OWNER)) {
            if (auto* found = dynamic_cast<CPhoneManagerDlg*>(object_of(window)))
                return found;
        }
        return nullptr;
    }
    std::u16string caption(int nth) { return manager()->FindScreenButton(u"data", nth)->GetCaption(); }
    bool data_enabled(int nth) { return !manager()->FindScreenButton(u"data", nth)->m_bDisabled; }
    size_t calls_of(const char* entry) { return record(*device).calls_of(entry).size(); }
    void tap_cancel(HWND progress)
    {
        RECT rect {};
        GetWindowRect(GetDlgItem(progress, IDCANCEL), &rect);
        // Taps the middle of the Cancel button in screen coordinates, so the cancel goes through
        // touch; a button spanning 10,20 to 110,60 is tapped at 60,40.
        tap_at({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
    }
};

TEST_F(ProgressTest, FoundDevicesComeOneByOneInOrderAndTheLineKeepsTheNameOverALanguageChange)
{
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    HWND progress = progress_window();
    ASSERT_NE(progress, nullptr);
    // The phone is dropped before the radio searches; then one phone a second.
    device->advance(1000);
    EXPECT_EQ(manager()->Devices().size(), 1u);
    EXPECT_EQ(caption(1), u"Dana's Lumo");
    EXPECT_TRUE(data_enabled(1));
    EXPECT_FALSE(data_enabled(2));
    device->advance(1000);
    ASSERT_EQ(manager()->Devices().size(), 2u);
    EXPECT_EQ(caption(2), u"Office Kestrel");
    auto found = draw_log().find_shown_text(u"Found: Office Kestrel", 0);
    ASSERT_TRUE(found);
    // A language change must redraw the line with the found name still in it, so the text is
    // searched again after its first draw.
    PostMessage(progress, WM_PHONE_LANGCHANGED, 0, 0);
    device->run_until_idle();
    EXPECT_TRUE(shown(u"Found: Office Kestrel", *found + 1));
    // The finishing call ends the dialog; the list then shows its page.
    device->advance(1000);
    EXPECT_FALSE(IsWindow(progress));
    EXPECT_EQ(front_as<CPhoneManagerDlg>(), manager());
    EXPECT_TRUE(shown(u"1 / 1"));
    // A successful search makes no card calls; its one disconnect is the dropped phone.
    EXPECT_TRUE(card_calls().empty());
    EXPECT_EQ(calls_of("ZOL_DisconnectMobile"), 1u);
}

TEST_F(ProgressTest, ASearchThatFindsNothingShowsNoPageAndNoError)
{
    // With both phones out of range, the search finds nothing.
    phones().set_in_range(dana, false);
    phones().set_in_range(kestrel, false);
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    device->advance(2000);
    ASSERT_NE(front_as<CPhoneManagerDlg>(), nullptr);
    EXPECT_TRUE(manager()->Devices().empty());
    EXPECT_TRUE(shown(u"0/0"));
    for (auto name : { u"pageup", u"pagedn" })
        EXPECT_TRUE(manager()->FindScreenButton(name)->m_bDisabled);
    EXPECT_TRUE(card_calls().empty());
}

TEST_F(ProgressTest, ACancelKeepsTheDevicesFoundAndWaitsOutTheDisconnect)
{
    struct Case {
        const char* what;
        uint64_t disconnect_ms;
        uint64_t cancel_after;
        size_t found;
        bool inquired;
    };
    // disconnect_ms 0 means no delay; cancel_after is measured from the opening of the progress
    // window.
    const Case cases[] = {
        { "after the first device", 0, 1000, 1, true },
        // The worker is inside its disconnect: the cancel waits for it, and the search never starts.
        { "during the disconnect", 800, 100, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over_in_english();
        process = start_shown();
        // An 800 ms disconnect with the cancel at 100 ms keeps the progress window open until the
        // disconnect returns.
        if (c.disconnect_ms)
            record(*device).delay("ZOL_DisconnectMobile", c.disconnect_ms);
        ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
        HWND progress = progress_window();
        ASSERT_NE(progress, nullptr);
        uint64_t opened = device->clock().now_ms();
        device->advance(c.cancel_after);
        tap_cancel(progress);
        // Waits at most one second for the window to close.
        device->run_until([&] { return !IsWindow(progress); }, 1000);
        EXPECT_FALSE(IsWindow(progress));
        // At least disconnect_ms has passed since the window opened: the close waited for the
        // disconnect.
        EXPECT_GE(device->clock().now_ms() - opened, c.disconnect_ms);
        // Three more seconds would bring more devices if the search had gone on.
        device->advance(3000);
        EXPECT_EQ(manager()->Devices().size(), c.found);
        EXPECT_EQ(calls_of("ZOL_DeviceInquiry"), c.inquired ? 1u : 0u);
        EXPECT_TRUE(card_calls().empty());
        EXPECT_TRUE(shown(c.found ? u"1 / 1" : u"0/0"));
    }
}

TEST_F(ProgressTest, ARefusedSearchShowsItsErrorRecoversTheCardAndListsWhatItHas)
{
    for (bool driver_there : { true, false }) {
        SCOPED_TRACE(driver_there ? "with BTD0:" : "without BTD0:");
        start_over_in_english();
        process = start_shown();
        // Opening the card driver fails in this pass, so no card calls are expected, though the
        // error still shows.
        if (!driver_there)
            device->component<kivo::BluetoothCardDriver>().set_open_failure(ERROR_FILE_NOT_FOUND);
        // The inquiry fails with code 2003, which the test expects to be shown as Bluetooth is
        // off.
        record(*device).fail("ZOL_DeviceInquiry", 2003, 1);
        ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
        // The search closes at once with the manager's code, shown as its text.
        ASSERT_TRUE(asking(u"errmessagebox.ini"));
        EXPECT_TRUE(shown(u"Bluetooth is off"));
        tap_button(u"OK");
        ASSERT_NE(front_as<CPhoneManagerDlg>(), nullptr);
        auto calls = card_calls();
        if (driver_there) {
            // Two card calls, in this order, each given card_text.
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].code, 0x01040008u);
            EXPECT_EQ(calls[1].code, 0x01040004u);
            EXPECT_EQ(calls[0].input, card_text);
            EXPECT_EQ(calls[1].input, card_text);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // The handler goes on either way: the page and its counter are shown.
        EXPECT_TRUE(shown(u"0/0"));
    }
}

TEST_F(ProgressTest, LateInquiryCallbacksChangeNothing)
{
    // A manager that does not stop its search: its reports go on after the cancel, into the
    // pairing that follows.
    record(*device).fail("ZOL_DeviceInquiryStop", 1);
    // The pairing takes 5 s, so at 2.5 s its progress window is still open while the late reports
    // arrive.
    record(*device).delay("ZOL_DevicePair", 5000);
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    device->advance(1000);
    tap_cancel(progress_window());
    ASSERT_EQ(manager()->Devices().size(), 1u);
    // Tapping the only device asks whether to pair it.
    tap_button(u"data");
    ASSERT_TRUE(asking(u"Pair.ini"));
    tap_button(u"OK");
    HWND pairing = progress_window();
    ASSERT_NE(pairing, nullptr);
    // The second device and the finishing call arrive meanwhile.
    device->advance(2500);
    EXPECT_TRUE(IsWindow(pairing));
    // The late second device is not added, and the pairing's status line never shows it.
    EXPECT_EQ(manager()->Devices().size(), 1u);
    EXPECT_FALSE(shown(u"Found: Office Kestrel"));
}

TEST_F(ProgressTest, PairingOutcomes)
{
    struct Case {
        const char* what;
        std::function<void(kivo::ZolRecord&)> knobs;
        const char16_t* notice;
        bool stored; // the device file and "mobile" "Address"
    };
    const Case cases[] = {
        { "paired", [](kivo::ZolRecord&) {}, u"info.ini", true },
        // Paired but not made the default: the pairing's own steps are kept.
        { "activation refused", [](kivo::ZolRecord& r) { r.fail("ZOL_ActivateMobile", 2002, 1); }, u"PAIR_Failed.INI", true },
        { "pairing refused", [](kivo::ZolRecord& r) { r.fail("ZOL_DevicePair", 2006, 1); }, u"PAIR_Failed.INI", false },
        // Finished exactly as the time limit falls due: the finish is handled first.
        { "finished at the limit", [](kivo::ZolRecord& r) { r.delay("ZOL_DevicePair", 37000); }, u"info.ini", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over_in_english();
        process = start_shown();
        ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
        device->advance(3000);
        // Knobs are set after the search, so they affect only the pairing.
        c.knobs(record(*device));
        tap_button(u"data", 2);
        ASSERT_TRUE(asking(u"Pair.ini"));
        tap_button(u"OK");
        // Waits up to 60 s, past the pairing's 40 s limit, for the progress window to go.
        device->run_until([&] { return !progress_window(); }, 60000);
        EXPECT_TRUE(asking(c.notice));
        auto stored = stored_devices();
        // Office Kestrel is stored at most once, and first in the file when it is stored.
        EXPECT_EQ(std::count(stored.begin(), stored.end(), u"Office Kestrel"), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(stored.front(), u"Office Kestrel");
        }
        // The stored phone address must be this text only when the device was stored, and empty
        // otherwise.
        EXPECT_EQ(skin_setting_text(u"mobile", u"Address"), c.stored ? u"00224466880A" : u"");
    }
}

TEST_F(ProgressTest, ADeclinedQuestionPairsNothingAndARetryRecoversTheCardEachTime)
{
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    device->advance(3000);
    tap_button(u"data", 2);
    // Exit on the pairing question declines it: the manager is back in front and no pairing call
    // is made.
    tap_button(u"exit");
    EXPECT_EQ(front_as<CPhoneManagerDlg>(), manager());
    EXPECT_EQ(calls_of("ZOL_DevicePair"), 0u);

    // The next two pairings fail with 2006, so the third one succeeds.
    record(*device).fail("ZOL_DevicePair", 2006, 2);
    tap_button(u"data", 2);
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(asking(u"Pair.ini"));
        tap_button(u"OK");
        device->advance(3000);
        ASSERT_TRUE(asking(u"PAIR_Failed.INI"));
        tap_button(u"OK");
        // Each failure recovers the card with two card calls: 2 after the first failure, 4 after
        // the second.
        EXPECT_EQ(card_calls().size(), 2 * attempt);
    }
    // The same device is offered again, and now pairs.
    ASSERT_TRUE(asking(u"Pair.ini"));
    tap_button(u"OK");
    device->advance(3000);
    EXPECT_TRUE(asking(u"info.ini"));
    EXPECT_EQ(calls_of("ZOL_DevicePair"), 3u);
}

TEST_F(ProgressTest, AHungPairingIsGivenUpAfterFortySecondsWithTheBarGoingRound)
{
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    device->advance(3000);
    record(*device).hang("ZOL_DevicePair");
    tap_button(u"data", 2);
    tap_button(u"OK");
    HWND pairing = progress_window();
    ASSERT_NE(pairing, nullptr);
    EXPECT_TRUE(shown(u"Pairing..."));
    // A step every 200 ms: 0, 1, ... 100, then 0 again.
    device->advance(101 * 200);
    EXPECT_EQ(bar_position(pairing), 100);
    device->advance(200);
    EXPECT_EQ(bar_position(pairing), 0);
    // 20200 + 200 + 19599 = 39999 ms after the pairing started the window is still open; the next
    // millisecond reaches 40000 and ends it.
    device->advance(98 * 200 - 1);
    EXPECT_TRUE(IsWindow(pairing));
    device->advance(1);
    EXPECT_FALSE(IsWindow(pairing));
    EXPECT_TRUE(asking(u"PAIR_Failed.INI"));
    // The pairing answers at last: the abandoned worker stores nothing and activates nothing.
    record(*device).clear("ZOL_DevicePair");
    device->advance(5000);
    auto stored = stored_devices();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), u"Office Kestrel"), 0);
    EXPECT_EQ(skin_setting_text(u"mobile", u"Address"), u"");
    EXPECT_EQ(calls_of("ZOL_ActivateMobile"), 0u);
}

TEST_F(ProgressTest, WithoutACardATapOnADeviceOnlyShowsTheCardMessage)
{
    ASSERT_NO_FATAL_FAILURE(open_device_manager(*process));
    device->advance(3000);
    // Posted after the search has finished; the tap on row 2 then shows only the card error, and
    // no pairing call is made.
    PostMessage(panel_window(), WM_APP + 12, 0, 0);
    device->run_until_idle();
    tap_button(u"data", 2);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"No storage card"));
    EXPECT_EQ(calls_of("ZOL_DevicePair"), 0u);
}

TEST_F(ProgressTest, TheFileListingFillsTheListAndGivesTheBufferBack)
{
    FileList files;
    int result = 0;
    // The listing runs as a modal dialog on the panel thread, in FileListing mode, filling files.
    run_on_panel_thread([&] {
        CPhoneProgDlg listing(&panel(*process));
        listing.SetListMode(CPhoneProgDlg::FileListing, &files);
        listing.DoModal();
        result = listing.Result();
    });
    EXPECT_TRUE(shown(u"Reading the phone's files..."));
    // One second lets the listing finish, and Result then gives 1.
    device->advance(1000);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(files.empty());
    std::vector<std::u16string> names;
    for (auto& entry : files)
        names.push_back(entry->name);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Pictures"), names.end());
    // No buffer from the phone manager is left live, so each one handed out was given back.
    EXPECT_EQ(record(*device).live_buffers(), 0u);
}
