// The phonebook and the call log over the simulated phone: the downloads under their progress
// dialog (order, cancel, failures, the bar, a close during a download), the stored contacts file
// and the card's free space, the pages and the sort switch, the number chooser, the call detail
// and calling back from it.

#include "phone/app/tests/LinkClient.h"
#include "phone/core/Contacts.h"
#include "phone/screens/CallLogDlg.h"
#include "phone/screens/PBKProgDlg.h"
#include "phone/screens/PhoneBookDlg.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/tests/ScreensTest.h"
#include "platform/gwes/MessageBoxes.h"
#include "platform/storage/Volumes.h"

#include <algorithm>

using namespace dialdeck::test;

namespace {

// Builds a contact held in the given memory type (1 unless stated) with the fixed "ME1" text. An
// empty first or last name adds no field, so contact(u"", u"") has no name at all. The numbers
// follow the name fields in the caller's order. The first-number and "later mobile stays" checks
// rely on that order.
kivo::PhoneContact contact(const char16_t* first, const char16_t* last, std::vector<kivo::ContactField> numbers = {},
    int memoryType = 1)
{
    // Aggregate order is the memory type, the "ME1" text, then an empty field list filled below.
    kivo::PhoneContact made { memoryType, "ME1", {} };
    // Tests on the first code unit, so an empty literal leaves the name field out rather than
    // storing an empty one.
    if (*first)
        made.fields.push_back({ PHONEBOOK_FIELD_FIRST_NAME, first });
    if (*last)
        made.fields.push_back({ PHONEBOOK_FIELD_LAST_NAME, last });
    // Appending keeps each number's position, so contact(u"", u"", { {17, u""}, {3, ...} }) stores
    // the empty type-17 field ahead of the type-3 number.
    made.fields.insert(made.fields.end(), numbers.begin(), numbers.end());
    return made;
}

// A call-log entry for one list at one time. The fourth text is left empty, so only the number can
// be shown.
kivo::CallLogEntry call(kivo::CallList list, kivo::PhoneTime time, const char16_t* number)
{
    return { list, time, number, u"" };
}

// Unpacks a record as loaded from the contacts file and formats it first name first. It gives the
// same "Old Friend" form the screen shows, so the stored file can be compared with the captions.
std::u16string name_of(const BYTE* packed)
{
    std::u16string name;
    FormatNameFirstLast(UnpackedContact(packed).get(), &name);
    return name;
}

// The memory type of a packed call record. In the merged call log this reads 4 for dialled, 5 for
// received and 6 for missed calls.
int type_of(const BYTE* packed)
{
    return UnpackedContact(packed)->memoryType;
}

// The record's first number as GetFirstNumber picks it, used to tell which call came first after a
// cancel.
std::u16string number_of(const BYTE* packed)
{
    std::u16string number;
    GetFirstNumber(UnpackedContact(packed).get(), &number);
    return number;
}

// Where the phonebook keeps its download on the storage card. A failed save must leave neither a
// changed file nor this path plus ".tmp".
const std::u16string contacts_file = u"\\SDMMC\\My Documents\\Contacts";

} // namespace

// Drives the phonebook screens over a running link to the simulated phone "dana". Helpers seed the
// phone, open screens through the panel, and read back what the manager was asked and what the
// card holds.
class ContactsTest : public RunningLinkTest {
public:
    // Replaces everything the simulated phone holds. Being an ASSERT in a helper, a failure ends
    // only this function, not the calling test.
    void phone_holds(std::vector<kivo::PhoneContact> contacts, std::vector<kivo::CallLogEntry> calls = {})
    {
        kivo::PhoneData data;
        data.contacts = std::move(contacts);
        data.calls = std::move(calls);
        ASSERT_EQ(phones().set_data(dana, data), kivo::PhoneError::None);
    }
    // "MT", "RC" … in the order the manager was asked.
    std::vector<std::string> fetched()
    {
        // Each ZOL_GetContactsEx call's first two argument characters name the list asked for,
        // kept in call order.
        std::vector<std::string> lists;
        // The record spans the whole run, so callers compare sizes before and after rather than
        // the full list.
        for (auto& c : record().calls_of("ZOL_GetContactsEx"))
            lists.push_back(c.arguments.substr(0, 2));
        return lists;
    }
    std::vector<std::string> calls_since(size_t from)
    {
        // Manager calls made after index `from`, taken from the process's own call list.
        auto calls = manager_calls(*process);
        // Clamping `from` to the size makes a too-large index give an empty result instead of an
        // iterator past the end.
        return { calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end() };
    }

    // The phonebook from the panel; with `download` the download at opening runs to its end.
    CPhoneBookDlg* open_phonebook(bool download)
    {
        // "LoadWhenLanuch" (as spelled in the settings) decides whether opening downloads. With a
        // download, 4000 ms lets it finish; without one, 100 ms only lets the screen open.
        set_setting(u"PhoneBook", u"LoadWhenLanuch", download ? 1 : 0);
        tap_panel(*process, u"Phonebook");
        device->advance(download ? 4000 : 100);
        return find_screen<CPhoneBookDlg>();
    }
    CCallLogDlg* open_call_log()
    {
        // Non-fatal here, so a missing phonebook still lets the caller's own null check report the
        // failure.
        EXPECT_NE(open_phonebook(false), nullptr);
        // The call log is reached only through the phonebook's "calllog" button. The 4000 ms
        // covers its three list fetches.
        tap_button(u"calllog");
        device->advance(4000);
        return find_screen<CCallLogDlg>();
    }
    std::vector<std::u16string> stored_contacts()
    {
        // Makes the load read the file for the phone the application's settings name, as the
        // screen would. A different IMEI's file is not shown (see the check after write_settings
        // below).
        SetCurrentIMEI(app(*process).SettingsImei());
        ContactList contacts;
        SharedBuffer buffer;
        // The load's result is not checked here. The nameless-contact test asserts it where the
        // file must exist.
        LoadContactsFile(contacts_file, contacts, buffer);
        std::vector<std::u16string> names;
        for (BYTE* packed : contacts)
            names.push_back(name_of(packed));
        return names;
    }
    // Taps "exit" on whatever screen is in front, which closes a phonebook, chooser or detail
    // alike.
    void close_front() { tap_button(u"exit"); }
};

// The download's order is by code unit: 'B' (0x42) and 'C' (0x43) sort before 'a' (0x61), so
// "alice" lands last though it is first alphabetically.
TEST_F(ContactsTest, TheDownloadSortsByDisplayNameByCodeUnitAndStoresTheContacts)
{
    phone_holds({ contact(u"alice", u""), contact(u"Bob", u""), contact(u"Carl", u"") });
    // Counting first confines the search below to the calls this opening made.
    size_t before = manager_calls(*process).size();
    CPhoneBookDlg* phoneBook = open_phonebook(true);
    ASSERT_NE(phoneBook, nullptr);
    // The stored file keeps the download's order: display names by code unit, upper case first.
    EXPECT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Bob", u"Carl", u"alice" }));
    // The reconnection follows the download.
    auto calls = calls_since(before);
    // Finds the fetch of the "MT" list, then requires a ZOL_ConnectMobile at or after it.
    auto fetch = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("ZOL_GetContactsEx(MT"); });
    ASSERT_NE(fetch, calls.end());
    EXPECT_TRUE(std::any_of(fetch, calls.end(), [](auto& c) { return c.starts_with("ZOL_ConnectMobile"); }));
    // A page holds five data buttons. The three contacts fill the first three and the other two
    // captions are blank.
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Bob", u"Carl", u"alice", u"", u"" }));
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    close_front();
    EXPECT_EQ(find_screen<CPhoneBookDlg>(), nullptr);
    // The manager's buffer went back when the screen closed.
    EXPECT_EQ(record().live_buffers(), 0u);
}

// Pages hold five contacts, and the counter reads page/pages. 0 gives "0/0", 5 gives "1/1", and 6
// gives "1/2" because the sixth contact needs a second page.
TEST_F(ContactsTest, PagesForNoneExactlyFiveAndSixContacts)
{
    struct Case {
        int contacts;
        const char16_t* counter;
        bool pagedn;
    };
    const Case cases[] = { { 0, u"0/0", false }, { 5, u"1/1", false }, { 6, u"1/2", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contacts);
        begin(english);
        std::vector<kivo::PhoneContact> contacts;
        for (int i = 1; i <= c.contacts; ++i)
            contacts.push_back(contact((u"Name" + kivo::to_utf16(std::to_string(i))).c_str(), u""));
        phone_holds(contacts);
        ASSERT_NE(open_phonebook(true), nullptr);
        EXPECT_EQ(last_page_text(), c.counter);
        EXPECT_EQ(enabled(u"pagedn"), c.pagedn);
        EXPECT_FALSE(enabled(u"pageup"));
        // Only as many data buttons are enabled as there are contacts, capped at five: none for 0,
        // all five for 5 or 6.
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(enabled(u"data", n), n <= c.contacts) << n;
        if (c.contacts == 0) {
            shot("phonebook-empty");
            // "pagedn" does nothing without pages.
            tap_button(u"pagedn");
            EXPECT_EQ(captions(), std::vector<std::u16string>(5, u""));
        }
        // The second page of six holds only Name6, so data 2 onward is disabled and "pageup"
        // becomes usable.
        if (c.contacts == 6) {
            tap_button(u"pagedn");
            EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Name6", u"", u"", u"", u"" }));
            EXPECT_EQ(last_page_text(), u"2/2");
            EXPECT_TRUE(enabled(u"pageup"));
            EXPECT_FALSE(enabled(u"data", 2));
            shot("phonebook-page-2");
        }
    }
}

// The list is sorted by the shown name. First name first gives "Amy Young" before "Zed Adams".
// Last name first gives "Adams,Zed" (comma, no space) before "Young,Amy", so the two swap.
TEST_F(ContactsTest, TheSortSwitchShowsTheOrderATapTurnsTo)
{
    phone_holds({ contact(u"Zed", u"Adams"), contact(u"Amy", u"Young") });
    ASSERT_NE(open_phonebook(true), nullptr);
    EXPECT_EQ(captions()[0], u"Amy Young");
    // m_nValue 0 stands for first-name order and 1 for last-name order, as the taps below show.
    EXPECT_EQ(button(u"sortType")->m_nValue, 0);
    shot("phonebook-first-name-first");
    tap_button(u"sortType");
    auto shownNow = captions();
    EXPECT_EQ((std::vector<std::u16string>(shownNow.begin(), shownNow.begin() + 2)),
        (std::vector<std::u16string> { u"Adams,Zed", u"Young,Amy" }));
    EXPECT_EQ(button(u"sortType")->m_nValue, 1);
    shot("phonebook-last-name-first");
    tap_button(u"sortType");
    EXPECT_EQ(captions()[0], u"Amy Young");
    EXPECT_EQ(button(u"sortType")->m_nValue, 0);

    // A tap naming the order shown changes nothing.
    button(u"sortType")->m_nValue = 1;
    tap_button(u"sortType");
    EXPECT_EQ(captions()[0], u"Amy Young");
}

// The stored file is shown at opening only for the IMEI it was saved for, and a save needs room on
// the card. The list on screen is updated even when the save is refused.
TEST_F(ContactsTest, TheStoredFileIsShownOnlyForItsPhoneAndSavedOnlyWithRoomOnTheCard)
{
    phone_holds({ contact(u"Old", u"Friend") });
    ASSERT_NE(open_phonebook(true), nullptr);
    close_front();
    // The download at opening has written the card file for this phone.
    ASSERT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));

    // Loaded from the card at opening, no download.
    phone_holds({ contact(u"New", u"Friend") });
    // With downloading off, the unchanged fetch count below shows that "Old Friend" came from the
    // card, not from the phone that now holds "New Friend".
    size_t fetches = fetched().size();
    ASSERT_NE(open_phonebook(false), nullptr);
    EXPECT_EQ(fetched().size(), fetches);
    EXPECT_EQ(captions()[0], u"Old Friend");

    // A refresh with one byte too few on the card shows the new list and keeps the old file.
    auto& volumes = device->component<kivo::Volumes>();
    // 0xFFFFF is 1,048,575 bytes, one short of the 0x100000 (1,048,576) that lets the save through
    // below.
    volumes.set_free_bytes(kivo::VolumeId::Card, 0xFFFFF);
    tap_button(u"refresh");
    device->advance(4000);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"Storage card full"));
    tap_button(u"OK");
    EXPECT_EQ(captions()[0], u"New Friend");
    EXPECT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));
    // One byte more and it is stored.
    volumes.set_free_bytes(kivo::VolumeId::Card, 0x100000);
    tap_button(u"refresh");
    device->advance(4000);
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(stored_contacts(), (std::vector<std::u16string> { u"New Friend" }));

    // Without a card a refresh only says so and keeps the list.
    app(*process).m_cardState = 0;
    // After the card is marked absent, the unchanged count below shows that "refresh" fetched
    // nothing.
    fetches = fetched().size();
    tap_button(u"refresh");
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    EXPECT_EQ(fetched().size(), fetches);
    EXPECT_EQ(captions()[0], u"New Friend");
    // The card is marked present again so the close and the later reopening run with a card.
    app(*process).m_cardState = 1;
    close_front();

    // Another phone's file is not shown.
    write_settings("[mobile]\r\nIMEI=999999999999999\r\n");
    // The card file was saved under the earlier IMEI, so under the new one the screen starts empty
    // with "0/0".
    ASSERT_NE(open_phonebook(false), nullptr);
    EXPECT_EQ(captions()[0], u"");
    EXPECT_EQ(last_page_text(), u"0/0");
    close_front();
    // Every buffer taken from the manager during this test is back once the screen is closed.
    EXPECT_EQ(record().live_buffers(), 0u);
}

// Free space of exactly 1 MB passes the free-space rule, but the file needs more. The save must
// fail whole, leaving the old file and no temporary file.
TEST_F(ContactsTest, ADownloadTheCardCannotHoldWholeIsToldAndKeepsTheStoredFile)
{
    phone_holds({ contact(u"Old", u"Friend") });
    ASSERT_NE(open_phonebook(true), nullptr);
    ASSERT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));

    // 80 contacts of 26 fields make a file of over 1.09 MB: more than the card's 1 MB free, which
    // the free-space rule alone lets through.
    std::vector<kivo::PhoneContact> contacts;
    // i runs from 10 to 89, giving 80 contacts. Two-digit names make code-unit order match numeric
    // order, so Name10 is first.
    for (int i = 10; i < 90; ++i) {
        std::vector<kivo::ContactField> numbers;
        for (int n = 0; n < 25; ++n)
            numbers.push_back({ 2, kivo::to_utf16(std::to_string(911000000 + i * 100 + n)) });
        contacts.push_back(contact((u"Name" + kivo::to_utf16(std::to_string(i))).c_str(), u"", numbers));
    }
    phone_holds(contacts);
    auto& volumes = device->component<kivo::Volumes>();
    // 0x100000 is the amount that let the small one-contact file through earlier.
    volumes.set_free_bytes(kivo::VolumeId::Card, 0x100000);
    tap_button(u"refresh");
    // The larger download is given 6000 ms instead of 4000.
    device->advance(6000);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"Storage card full"));
    tap_button(u"OK");
    EXPECT_EQ(captions()[0], u"Name10");
    EXPECT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));
    // No ".tmp" file is left beside the contacts file after the failed save.
    EXPECT_EQ(GetFileAttributes((contacts_file + u".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // With room for the whole file the same download is stored, and nothing is said.
    volumes.set_free_bytes(kivo::VolumeId::Card, 0x200000);
    tap_button(u"refresh");
    device->advance(6000);
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(stored_contacts().size(), 80u);
}

// A contact with no name shows its first number in either order, but its stored record keeps an
// empty display name.
TEST_F(ContactsTest, AContactWithoutANameShowsAndSortsByItsFirstNumberInBothOrders)
{
    // The second contact's empty type-17 field comes first, yet its caption is 0222000009 rather
    // than the empty value or the later 0911000001. The last contact has neither names nor
    // numbers.
    phone_holds({ contact(u"Bea", u"Moss", { { 2, u"0911000003" } }), contact(u"", u"", { { 17, u"" }, { 3, u"0222000009" }, { 2, u"0911000001" } }),
        contact(u"", u"", { { 2, u"0911000002" } }), contact(u"Amy", u"Young", { { 2, u"0911000004" } }), contact(u"", u"") });
    ASSERT_NE(open_phonebook(true), nullptr);
    // Numbers sort before letters by code unit; a contact with neither name nor number stays blank.
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"", u"0222000009", u"0911000002", u"Amy Young", u"Bea Moss" }));
    tap_button(u"sortType");
    // Nameless contacts keep their number captions and their places in the last-name order too.
    // Only the named ones change form.
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"", u"0222000009", u"0911000002", u"Moss,Bea", u"Young,Amy" }));
    // The chooser of a nameless contact is titled with the same number.
    tap_button(u"data", 2);
    auto* chooser = front_as<CPhoneNumberDlg>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(chooser->Title())), u"0222000009");
    tap_button(u"exit");
    // The stored records and the name the call screens use are unchanged: no name.
    SetCurrentIMEI(app(*process).SettingsImei());
    ContactList stored;
    SharedBuffer buffer;
    ASSERT_TRUE(LoadContactsFile(contacts_file, stored, buffer));
    // Only the two nameless contacts with numbers are checked. Their display name stays empty even
    // though the screen shows a number.
    for (BYTE* packed : stored) {
        std::u16string number;
        GetFirstNumber(UnpackedContact(packed).get(), &number);
        std::u16string display;
        GetContactDisplayName(UnpackedContact(packed).get(), &display);
        if (number == u"0222000009" || number == u"0911000002") {
            EXPECT_EQ(display, u"");
        }
    }
}

TEST_F(ContactsTest, AStoppedDownloadShowsWhatCameAndKeepsTheStoredFile)
{
    std::vector<kivo::PhoneContact> contacts;
    // 50 contacts named Name10 to Name59 make ten pages of five.
    for (int i = 10; i < 60; ++i)
        contacts.push_back(contact((u"Name" + kivo::to_utf16(std::to_string(i))).c_str(), u""));
    phone_holds({ contact(u"Old", u"Friend") });
    ASSERT_NE(open_phonebook(true), nullptr);
    ASSERT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));

    phone_holds(contacts);
    tap_button(u"refresh");
    // 300 ms brings up the progress dialog with the download still running, so the cancel lands
    // mid-download.
    device->advance(300);
    HWND progress = front();
    ASSERT_NE(dynamic_cast<CPBKProgDlg*>(object_of(progress)), nullptr);
    // Posted like the dialog's own cancel button, so it is handled by the dialog's message loop.
    PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    device->advance(4000);
    ASSERT_NE(front_as<CPhoneBookDlg>(), nullptr);
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(captions()[0], u"Name10");
    // The list that did come is shown but falls short of all ten pages.
    EXPECT_NE(last_page_text(), u"10/10");
    // A stopped download leaves the card file as it was.
    EXPECT_EQ(stored_contacts(), (std::vector<std::u16string> { u"Old Friend" }));
}

TEST_F(ContactsTest, NoDownloadAtOpeningDuringACall)
{
    set_setting(u"PhoneBook", u"LoadWhenLanuch", 1);
    size_t fetches = fetched().size();
    // A call state of 2 is what an answered call gives (see the call test below).
    app(*process).SetCallState(2);
    // Opened directly rather than through the panel button. DoModal blocks until the screen
    // closes, so it runs on the panel thread while the test advances the clock.
    run_on_panel_thread([this] {
        CPhoneBookDlg phoneBook(&panel(*process));
        phoneBook.DoModal();
    });
    device->advance(2000);
    ASSERT_NE(front_as<CPhoneBookDlg>(), nullptr);
    // With a call up, opening downloads nothing even with the setting on, and both refresh and
    // call log are disabled.
    EXPECT_EQ(fetched().size(), fetches);
    EXPECT_FALSE(enabled(u"refresh"));
    EXPECT_FALSE(enabled(u"calllog"));
    close_front();
}

TEST_F(ContactsTest, APhoneWithoutAPhonebookDownloadsNothing)
{
    // The simulated phone reports no phonebook function, which disables "refresh" only; the call
    // log stays available.
    ASSERT_EQ(phones().set_lacks(dana, kivo::PhoneFunction::Phonebook), kivo::PhoneError::None);
    size_t fetches = fetched().size();
    set_setting(u"PhoneBook", u"LoadWhenLanuch", 1);
    // Opened as the panel opens it (the panel's own button waits for a phonebook).
    run_on_panel_thread([this] {
        CPhoneBookDlg phoneBook(&panel(*process));
        phoneBook.DoModal();
    });
    device->advance(2000);
    ASSERT_NE(front_as<CPhoneBookDlg>(), nullptr);
    EXPECT_FALSE(enabled(u"refresh"));
    EXPECT_TRUE(enabled(u"calllog"));
    EXPECT_EQ(fetched().size(), fetches);
    close_front();
}

TEST_F(ContactsTest, ACallDisablesRefreshAndTheCallLogUntilItEnds)
{
    CPhoneBookDlg* phoneBook = open_phonebook(false);
    ASSERT_NE(phoneBook, nullptr);
    EXPECT_TRUE(enabled(u"refresh"));
    EXPECT_TRUE(enabled(u"calllog"));
    // The call is brought up from the phone's side: ring, then answer, each given 500 ms to reach
    // the application.
    ASSERT_EQ(phones().ring(dana, u"0911222333"), kivo::PhoneError::None);
    device->advance(500);
    ASSERT_EQ(phones().answer(dana), kivo::PhoneError::None);
    device->advance(500);
    ASSERT_EQ(app(*process).GetCallState(), 2);
    // Read through the phonebook pointer because the screen is checked while the call is up,
    // whatever window is in front.
    EXPECT_TRUE(phoneBook->FindScreenButton(u"refresh")->m_bDisabled);
    EXPECT_TRUE(phoneBook->FindScreenButton(u"calllog")->m_bDisabled);
    ASSERT_EQ(phones().hang_up(dana), kivo::PhoneError::None);
    device->advance(500);
    EXPECT_FALSE(phoneBook->FindScreenButton(u"refresh")->m_bDisabled);
    EXPECT_FALSE(phoneBook->FindScreenButton(u"calllog")->m_bDisabled);
}

TEST_F(ContactsTest, TheChooserPutsNumbersByTypeAndDialsOrOnlyBeepsDuringACall)
{
    // By the chooser's table, types 2 and 44 both go to "mobile", 65 to office, 55 to fax, 5 to
    // home and 64 to normal. The second mobile, 0911000002, takes the button.
    std::vector<kivo::ContactField> numbers = {
        { 2, u"0911000001" },
        { 44, u"0911000002" },
        { 65, u"0222000003" },
        { 55, u"0222000004" },
        { 5, u"0233000005" },
        { 64, u"0244000006" },
    };
    phone_holds({ contact(u"Ann", u"Lee", numbers), contact(u"No", u"Number") });
    ASSERT_NE(open_phonebook(true), nullptr);
    // A contact without numbers opens nothing.
    tap_button(u"data", 2);
    EXPECT_NE(front_as<CPhoneBookDlg>(), nullptr);
    tap_button(u"data", 1);
    CPhoneNumberDlg* chooser = front_as<CPhoneNumberDlg>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(chooser->Title())), u"Ann Lee");
    // Of two mobiles the later stays.
    EXPECT_EQ(std::u16string(button(u"mobile")->GetCaption()), u"0911000002");
    EXPECT_EQ(std::u16string(button(u"office")->GetCaption()), u"0222000003");
    EXPECT_EQ(std::u16string(button(u"fax")->GetCaption()), u"0222000004");
    EXPECT_EQ(std::u16string(button(u"home")->GetCaption()), u"0233000005");
    EXPECT_EQ(std::u16string(button(u"normal")->GetCaption()), u"0244000006");
    shot("phonebook-number-chooser");

    tap_button(u"office");
    EXPECT_TRUE(debug_has("zol: ZOL_Dial(0222000003)"));
    EXPECT_EQ(app(*process).GetLastDialled(), u"0222000003");
    device->advance(500);
    // The call has started, yet the chooser window is still alive for the second tap.
    ASSERT_NE(app(*process).GetCallState(), 0);
    ASSERT_TRUE(IsWindow(chooser->m_hWnd));

    // With the call up (the panel passes it on through the phonebook) a tap only beeps.
    auto& boxes = device->component<kivo::MessageBoxes>();
    size_t beeps = boxes.beeps().size();
    size_t dials = record().calls_of("ZOL_Dial").size();
    // Sent straight to the chooser with the button pointer as LPARAM, so the click reaches it
    // whichever window is now in front.
    SendMessage(chooser->m_hWnd, WM_LAYOUTBTN_CLICK, 0, reinterpret_cast<LPARAM>(chooser->FindScreenButton(u"home")));
    device->run_until_idle();
    EXPECT_EQ(record().calls_of("ZOL_Dial").size(), dials);
    ASSERT_EQ(boxes.beeps().size(), beeps + 1);
    // Besides no new ZOL_Dial, the tap gives exactly one beep of the exclamation kind.
    EXPECT_EQ(boxes.beeps().back(), static_cast<UINT>(MB_ICONEXCLAMATION));
}

// Every number type the chooser knows and the button its number goes on. Types 1, 7, 38, 39, 56,
// 64 and 72 all fall to "normal".
TEST_F(ContactsTest, TheChoosersButtonTable)
{
    const std::pair<std::vector<int>, const char16_t*> table[] = {
        { { 2, 44, 45 }, u"mobile" },
        { { 3, 65 }, u"office" },
        { { 4, 6, 46, 47, 54, 55 }, u"fax" },
        { { 5 }, u"home" },
        { { 1, 7, 38, 39, 56, 64, 72 }, u"normal" },
    };
    for (auto& [types, name] : table) {
        for (int type : types)
            EXPECT_EQ(std::u16string(CPhoneNumberDlg::ButtonForType(type)), name) << type;
    }
}

TEST_F(ContactsTest, TheDialPadRunsOverThePhonebookAsTheApplicationsPad)
{
    ASSERT_NE(open_phonebook(false), nullptr);
    tap_button(u"dial");
    // The pad opened from the phonebook is registered as the application's DialPad window. "exit"
    // clears that entry and returns to the phonebook.
    HWND pad = app(*process).WindowOf(WindowRef::DialPad);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(front(), pad);
    tap_button(u"exit");
    EXPECT_EQ(app(*process).WindowOf(WindowRef::DialPad), nullptr);
    EXPECT_NE(front_as<CPhoneBookDlg>(), nullptr);
}

// Adds a fixed set of calls of every kind to the contact fixture.
class CallLogTest : public ContactsTest {
public:
    void calls_of_all_kinds()
    {
        // Newest first gives 13:05 dialled, 11:30 missed, then the two 9:00 calls, which the
        // existing comment orders.
        phone_holds({ contact(u"Ann", u"Lee", { { 2, u"0911000001" } }) },
            {
                call(kivo::CallList::Received, jan8(9, 0), u"0911000001"),
                call(kivo::CallList::Dialled, jan8(13, 5), u"0922000002"),
                call(kivo::CallList::Missed, jan8(11, 30), u"0933000003"),
                // The same time as the received call: the dialled one, merged later, comes first.
                call(kivo::CallList::Dialled, jan8(9, 0), u"0944000004"),
            });
    }
};

TEST_F(CallLogTest, TheListsMergeNewestFirstWithTheirIconsAndTheBuffersGoBack)
{
    calls_of_all_kinds();
    CCallLogDlg* callLog = open_call_log();
    ASSERT_NE(callLog, nullptr);
    // The lists are fetched received, dialled, missed, one fetch each.
    EXPECT_EQ(fetched(), (std::vector<std::string> { "RC", "DC", "MC" }));
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"0922000002", u"0933000003", u"0944000004", u"0911000001", u"" }));
    std::vector<int> types;
    for (BYTE* packed : callLog->Calls())
        types.push_back(type_of(packed));
    // Reading the merged records gives 4, 6, 4, 5: dialled, missed, dialled, received, matching
    // the captions above.
    EXPECT_EQ(types, (std::vector<int> { 4, 6, 4, 5 }));
    // Each kind has its own icon.
    HBITMAP dialled = button(u"data", 1)->GetIcon();
    EXPECT_NE(dialled, nullptr);
    // Rows of one kind share an icon and each other kind differs. The empty fifth row has none.
    EXPECT_EQ(button(u"data", 3)->GetIcon(), dialled);
    EXPECT_NE(button(u"data", 2)->GetIcon(), dialled);
    EXPECT_NE(button(u"data", 4)->GetIcon(), dialled);
    EXPECT_NE(button(u"data", 4)->GetIcon(), button(u"data", 2)->GetIcon());
    EXPECT_EQ(button(u"data", 5)->GetIcon(), nullptr);
    EXPECT_EQ(last_page_text(), u"1/1");
    shot("calllog-list");

    // One manager buffer per list stays alive while the screen shows them. A refresh's three new
    // fetches (six in all) replace them rather than adding, and closing returns all three.
    EXPECT_EQ(record().live_buffers(), 3u);
    tap_button(u"refresh");
    device->advance(4000);
    EXPECT_EQ(fetched().size(), 6u);
    EXPECT_EQ(record().live_buffers(), 3u);
    EXPECT_EQ(captions()[0], u"0922000002");
    close_front();
    EXPECT_EQ(find_screen<CCallLogDlg>(), nullptr);
    EXPECT_EQ(record().live_buffers(), 0u);
}

TEST_F(CallLogTest, IconsByMemoryType)
{
    // Memory type 7 shares the missed-call icon.
    const std::pair<int, const char16_t*> table[] = { { 4, u"DCimage" }, { 5, u"RCimage" }, { 6, u"MCimage" }, { 7, u"MCimage" } };
    for (auto& [type, key] : table)
        EXPECT_EQ(std::u16string(CCallLogDlg::IconFor(type)), key) << type;
}

TEST_F(CallLogTest, OpeningClearsTheMissedCallsOnceAndTellsTheSubscribers)
{
    // A link client named "Watcher" registers with the panel through WM_COPYDATA so that it
    // receives the notes counted below.
    start_link_client(*device, u"Watcher");
    COPYDATASTRUCT block { COPYDATA_REGISTERWND, sizeof(_tagZOL_MSGOUT_WND), nullptr };
    auto record = subscriber(u"Watcher");
    block.lpData = &record;
    // SendMessage returns only after the panel has handled the block, so the local record it
    // points to stays valid throughout.
    SendMessage(panel_window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    // Cleared so the count starts from this opening only.
    g_notes.clear();
    // With 3 missed calls pending, opening the log sends one MISSCALL note with value 0 and sets
    // the count to 0.
    app(*process).m_missedCalls = 3;
    ASSERT_NE(open_call_log(), nullptr);
    auto misscalls = [] {
        return std::count_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.name == "WM_ZOLBT_OUTMSG_MISSCALL"; });
    };
    EXPECT_EQ(misscalls(), 1);
    EXPECT_EQ(g_notes.back(), (Note { "Watcher", "WM_ZOLBT_OUTMSG_MISSCALL", 0 }));
    EXPECT_EQ(app(*process).m_missedCalls, 0);
    close_front();
    // Reopening with nothing missed sends no second note.
    tap_button(u"calllog");
    device->advance(4000);
    EXPECT_EQ(misscalls(), 1);
}

TEST_F(CallLogTest, ACancelDuringTheReceivedCallsKeepsThemAndFetchesNoOtherList)
{
    std::vector<kivo::CallLogEntry> calls;
    for (int i = 0; i < 50; ++i)
        calls.push_back(call(kivo::CallList::Received, jan8(10, 59 - i), (u"09110000" + kivo::to_utf16(std::to_string(10 + i))).c_str()));
    calls.push_back(call(kivo::CallList::Missed, jan8(12, 0), u"0933000003"));
    phone_holds({}, calls);
    ASSERT_NE(open_phonebook(false), nullptr);
    tap_button(u"calllog");
    device->advance(300);
    HWND progress = front();
    ASSERT_NE(dynamic_cast<CPBKProgDlg*>(object_of(progress)), nullptr);
    // The bar follows the reports.
    int position = static_cast<int>(SendMessage(GetDlgItem(progress, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
    EXPECT_GT(position, 0);
    EXPECT_LT(position, 100);
    shot("calllog-download");
    PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    device->advance(4000);
    CCallLogDlg* callLog = find_screen<CCallLogDlg>();
    ASSERT_NE(callLog, nullptr);
    EXPECT_EQ(fetched(), (std::vector<std::string> { "RC" }));
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    size_t kept = callLog->Calls().size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 50u);
    // Newest first.
    EXPECT_EQ(number_of(callLog->Calls().front()), u"0911000010");
}

TEST_F(CallLogTest, TheFirstFailureIsReportedAndTheOtherListsStillCome)
{
    calls_of_all_kinds();
    // The captions below lack the received call 0911000001, so the failure hit the RC fetch, the
    // first one.
    record().fail("ZOL_GetContactsEx", 2017, 1);
    ASSERT_NE(open_phonebook(false), nullptr);
    tap_button(u"calllog");
    device->advance(4000);
    EXPECT_EQ(fetched(), (std::vector<std::string> { "RC", "DC", "MC" }));
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    // What came is shown: the dialled and the missed calls.
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"0922000002", u"0933000003", u"0944000004", u"", u"" }));
}

TEST_F(CallLogTest, ACallListJobWithoutAListEndsWith2999AndAsksTheManagerNothing)
{
    size_t before = record().calls().size();
    int result = 0;
    run_on_panel_thread([&] {
        CPBKProgDlg download(&panel(*process));
        // The job gets no list argument and three empty buffer slots. It must end with 2999 and
        // add nothing to the manager's record.
        BYTE* buffers[3] = {};
        download.SetJob(CPBKProgDlg::CallLists, nullptr, &buffers[0], &buffers[1], &buffers[2]);
        download.DoModal();
        result = download.Result();
    });
    device->advance(100);
    EXPECT_EQ(result, 2999);
    EXPECT_EQ(record().calls().size(), before);
}

TEST_F(CallLogTest, ProgressReportsMoveTheBarOnlyWithATotalAndBeforeTheEnd)
{
    calls_of_all_kinds();
    // Delaying the manager's fetch by 5000 ms keeps the progress dialog up while reports are sent
    // by hand.
    record().delay("ZOL_GetContactsEx", 5000);
    ASSERT_NE(open_phonebook(false), nullptr);
    tap_button(u"calllog");
    device->advance(100);
    HWND progress = front();
    ASSERT_NE(dynamic_cast<CPBKProgDlg*>(object_of(progress)), nullptr);
    HWND bar = GetDlgItem(progress, IDC_PROGRESS_BAR);
    struct Case {
        int kind, done, total, final;
        int answer;
        int position; // after the report
    };
    // The bar shows done*100/total, for example 3*100/4 = 75. A report without a total, a final
    // report, or kind 4 leaves the bar as it was, and kind 4 is answered 0.
    const Case cases[] = {
        { 0, 3, 4, 0, 1, 75 },
        { 5, 1, 0, 0, 1, 75 }, // no total
        { 5, 1, 4, 1, 1, 75 }, // the final report
        { 1, 1, 2, 0, 1, 50 },
        { 4, 1, 4, 0, 0, 50 }, // not a contacts or call-list report
    };
    for (const auto& c : cases) {
        int answer = -1;
        // Each report comes from a separate thread in the process. run_until_idle lets the dialog
        // handle it before the position is read.
        device->create_thread(*process, [&] {
            answer = CPBKProgDlg::PBKLoadProgress(c.kind, c.done, c.total, 0, c.final);
            return DWORD { 0 };
        });
        device->run_until_idle();
        EXPECT_EQ(answer, c.answer) << c.kind;
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.position) << c.kind;
    }
    // Once cancelled a report answers 0 and leaves the bar.
    PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    device->run_until_idle();
    int answer = -1;
    device->create_thread(*process, [&] {
        // After the cancel, the same kind of report that moved the bar before is answered 0, and
        // the bar stays at 50.
        answer = CPBKProgDlg::PBKLoadProgress(0, 1, 4, 0, 0);
        return DWORD { 0 };
    });
    device->run_until_idle();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 50);
}

TEST_F(CallLogTest, ClosingTheProgramDuringADownloadEndsItWithoutAHang)
{
    std::vector<kivo::CallLogEntry> calls;
    // i % 60 puts all 100 calls within 10:00 to 10:59, so many share a time.
    for (int i = 0; i < 100; ++i)
        calls.push_back(call(kivo::CallList::Received, jan8(10, i % 60), u"0911000001"));
    phone_holds({}, calls);
    ASSERT_NE(open_phonebook(false), nullptr);
    tap_button(u"calllog");
    device->advance(300);
    ASSERT_NE(dynamic_cast<CPBKProgDlg*>(object_of(front())), nullptr);
    // The close reaches the panel while the progress dialog is modal. The run waits up to 30000 ms
    // for the process to end.
    PostMessage(panel_window(), WM_CLOSE, 0, 0);
    device->run_until([&] { return process->ended(); }, 30000);
    EXPECT_TRUE(process->ended());
}

TEST_F(CallLogTest, TheDetailShowsTheCallAndDialsBack)
{
    calls_of_all_kinds();
    CCallLogDlg* callLog = open_call_log();
    ASSERT_NE(callLog, nullptr);
    tap_button(u"data", 1);
    CCallLogInfoDlg* detail = front_as<CCallLogInfoDlg>();
    ASSERT_NE(detail, nullptr);
    auto text = [](const CString& shown) { return std::u16string(static_cast<LPCWSTR>(shown)); };
    EXPECT_EQ(text(detail->Title()), u"Dialled call");
    EXPECT_EQ(text(detail->DateShown()), u"2009-1-8");
    // jan8(13, 5) is shown in the English form as 01:05 PM, with the date as year-month-day
    // without padding.
    EXPECT_EQ(text(detail->TimeShown()), u"01:05 PM");
    EXPECT_TRUE(enabled(u"Dial"));
    shot("calllog-detail");

    size_t before = manager_calls(*process).size();
    // The volume set here must reach the device as ZOL_SetDeviceVol(1, 7) when calling back.
    set_setting(u"Volume", u"CurrentVolume", 7);
    tap_button(u"Dial");
    // The call-out screen dials; the ended detail no longer stands behind it.
    HWND callOut = app(*process).WindowOf(WindowRef::CallScreen);
    ASSERT_NE(callOut, nullptr);
    EXPECT_EQ(front(), callOut);
    // The detail screen is hidden once the call-out screen takes over.
    EXPECT_FALSE(IsWindowVisible(detail->m_hWnd));
    EXPECT_TRUE(debug_has("zol: ZOL_Dial(0922000002)"));
    shot("calllog-dial-call-out");
    // The far side answers; the user leaves the call-out screen, the call goes on.
    ASSERT_EQ(phones().answer(dana), kivo::PhoneError::None);
    device->advance(1000);
    tap_button(u"exit");
    device->advance(100);
    // The call strip is found by its window title and must be the window the application
    // registered as MiniCallWindow.
    HWND strip = FindWindow(nullptr, u"QIM_MINCALLWND");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(app(*process).WindowOf(WindowRef::MiniCallWindow), strip);
    auto calls = calls_since(before);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "ZOL_SetDeviceVol(1, 7)") != calls.end());
    EXPECT_TRUE(app(*process).IsCallBusy());
    EXPECT_TRUE(IsWindowVisible(callLog->m_hWnd));

    // During the call "Dial" is disabled; the call's end enables it again.
    SetForegroundWindow(callLog->m_hWnd);
    // Data 2 is the missed call 0933000003.
    tap_button(u"data", 2);
    ASSERT_NE(front_as<CCallLogInfoDlg>(), nullptr);
    EXPECT_FALSE(enabled(u"Dial"));
    EXPECT_EQ(text(front_as<CCallLogInfoDlg>()->Title()), u"Missed call");
    SendMessage(front(), WM_PHONE_CALLACTIVE, 0, 0);
    EXPECT_TRUE(enabled(u"Dial"));
    // Calling back while the strip is up makes no second one.
    size_t again = manager_calls(*process).size();
    tap_button(u"Dial");
    HWND screen = app(*process).WindowOf(WindowRef::CallScreen);
    ASSERT_NE(screen, nullptr);
    // Confirms the second call-out screen. The strip registered before must stay the same window,
    // and the volume is not set again.
    SendMessage(screen, WM_COMMAND, IDOK, 0);
    device->advance(100);
    EXPECT_EQ(app(*process).WindowOf(WindowRef::MiniCallWindow), strip);
    calls = calls_since(again);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZOL_SetDeviceVol(1, 7)"), 0);

    // The call's end takes the strip away.
    ASSERT_EQ(phones().hang_up(dana), kivo::PhoneError::None);
    // Hanging up from the phone's side removes the strip within 1000 ms.
    device->advance(1000);
    EXPECT_EQ(FindWindow(nullptr, u"QIM_MINCALLWND"), nullptr);
}

TEST_F(CallLogTest, ACallThatDoesNotStartMakesNoStrip)
{
    calls_of_all_kinds();
    ASSERT_NE(open_call_log(), nullptr);
    // ZOL_Dial fails with 2002, so the call never starts. The call-out screen still opens, but
    // leaving it shows no strip.
    record().fail("ZOL_Dial", 2002);
    tap_button(u"data", 1);
    tap_button(u"Dial");
    HWND callOut = app(*process).WindowOf(WindowRef::CallScreen);
    ASSERT_NE(callOut, nullptr);
    tap_button(u"exit");
    device->advance(100);
    EXPECT_EQ(app(*process).GetCallState(), 0);
    EXPECT_EQ(FindWindow(nullptr, u"QIM_MINCALLWND"), nullptr);
}

TEST_F(CallLogTest, InChinese)
{
    begin({});
    calls_of_all_kinds();
    set_setting(u"PhoneBook", u"LoadWhenLanuch", 1);
    tap_panel(*process, u"Phonebook");
    // 10 ms catches the progress dialog early in the download, for the screenshot.
    device->advance(10);
    ASSERT_NE(dynamic_cast<CPBKProgDlg*>(object_of(front())), nullptr);
    shot("phonebook-download-chinese");
    device->advance(4000);
    ASSERT_NE(front_as<CPhoneBookDlg>(), nullptr);
    shot("phonebook-chinese");
    tap_button(u"calllog");
    device->advance(4000);
    tap_button(u"data", 1);
    CCallLogInfoDlg* detail = front_as<CCallLogInfoDlg>();
    ASSERT_NE(detail, nullptr);
    // The Chinese run shows the same date in year, month and day form.
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(detail->DateShown())), u"2009年1月8日");
    shot("calllog-detail-chinese");
}
