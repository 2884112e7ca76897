// The messages over the simulated phone: the SMS list (stored file, download, the card's room, a
// stopped download, messages arriving while it is open or downloading), the SMS view and its text
// box, and the incoming-SMS popup.

#include "phone/screens/IncomingSms.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/SmsDlg.h"
#include "phone/screens/SmsProgDlg.h"
#include "phone/screens/SmsViewDlg.h"
#include "phone/screens/tests/ScreensTest.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Colour.h"
#include "platform/storage/Volumes.h"

#include <algorithm>

using namespace dialdeck::test;

namespace {

// Builds a phone message. The braced initialiser takes the received flag first, then location,
// time, number and text. Received defaults to true, so only a sent message passes false as the
// last argument, as the view test does.
kivo::PhoneSms sms(int location, kivo::PhoneTime time, const char16_t* number, const char16_t* text, bool received = true)
{
    return { received, location, time, number, text };
}

// This is the stored SMS file on the card. stored_numbers reads it back, and the download test
// checks that the same path with ".tmp" appended no longer exists afterwards.
const std::u16string sms_file = u"\\SDMMC\\My Documents\\SMS";

} // namespace

class SmsTest : public RunningLinkTest {
public:
    // Replaces all the messages and contacts the simulated phone holds for the test's phone. Any
    // error other than None stops the test here, because every later step reads this data.
    void phone_holds(std::vector<kivo::PhoneSms> messages, std::vector<kivo::PhoneContact> contacts = {})
    {
        kivo::PhoneData data;
        data.messages = std::move(messages);
        data.contacts = std::move(contacts);
        ASSERT_EQ(phones().set_data(dana, data), kivo::PhoneError::None);
    }
    // Seven messages, newest first by their minute: 0911000007 is the newest.
    void seven_messages()
    {
        std::vector<kivo::PhoneSms> messages;
        for (int i = 1; i <= 7; ++i)
            messages.push_back(sms(i, jan8(10, i), (u"091100000" + kivo::to_utf16(std::to_string(i))).c_str(), u"Hello"));
        phone_holds(messages);
    }
    // Counts the recorded ZOL_GetSMSs calls. A test takes the count before and after an action to
    // tell whether that action downloaded.
    size_t fetches() { return record().calls_of("ZOL_GetSMSs").size(); }
    CSMSDlg* open_list(bool download)
    {
        // LoadWhenLanuch set to 1 makes opening the list download from the phone, and 0 makes it
        // show the stored file only. The wait after the tap is 4000 ms when downloading and 500 ms
        // otherwise, so the download ends before the screen is looked up.
        set_setting(u"SMS", u"LoadWhenLanuch", download ? 1 : 0);
        tap_panel(*process, u"SMS");
        device->advance(download ? 4000 : 500);
        // Returns null when no list screen is open, which the callers assert against.
        return find_screen<CSMSDlg>();
    }
    std::vector<std::u16string> stored_numbers()
    {
        // Reads the stored file directly rather than through the screen, with the current IMEI
        // taken from the app's settings, as the store-and-location test also does before it saves
        // a file. Numbers come back in file order, so front() is the file's first record.
        SetCurrentIMEI(app(*process).SettingsImei());
        SmsList messages;
        LoadSMSFile(sms_file, messages);
        std::vector<std::u16string> numbers;
        for (auto& message : messages)
            numbers.push_back(ReadRecordText(message->number));
        return numbers;
    }
    void arrives(const char16_t* number, const char16_t* text = u"Hi")
    {
        // Has the phone receive the message, then runs the device 300 ms so the popup or list can
        // react before the caller checks.
        ASSERT_EQ(phones().receive_sms(dana, number, text), kivo::PhoneError::None);
        device->advance(300);
    }
    // A message arrives and its popup is put away "later": only then does it reach the list.
    void arrives_unread(const char16_t* number)
    {
        arrives(number);
        // The popup must be in front before "exit" is tapped, since that tap is meant to put the
        // popup away and let the message reach the list.
        ASSERT_NE(front_as<CIncomingSMS>(), nullptr);
        tap_button(u"exit");
        device->advance(100);
    }
};

TEST_F(SmsTest, TheListDownloadsStoresAndPagesNewestFirst)
{
    seven_messages();
    ASSERT_NE(open_list(true), nullptr);
    // A page holds five rows, newest first. Seven messages at five a page give two pages, hence "1
    // / 2".
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"0911000007", u"0911000006", u"0911000005", u"0911000004", u"0911000003" }));
    EXPECT_EQ(last_page_text(), u"1 / 2");
    // All seven were stored by the download, and the file's first record is the newest.
    EXPECT_EQ(stored_numbers().size(), 7u);
    EXPECT_EQ(stored_numbers().front(), u"0911000007");
    shot("sms-list");
    // Page two holds the remaining two rows, 0911000002 then 0911000001, so index 1 is the oldest
    // message.
    tap_button(u"pagedn");
    EXPECT_EQ(last_page_text(), u"2 / 2");
    EXPECT_EQ(captions()[1], u"0911000001");
    // After the download and paging, no buffers are still held.
    EXPECT_EQ(record().live_buffers(), 0u);
}

TEST_F(SmsTest, AnEmptyListAndNoCard)
{
    phone_holds({});
    ASSERT_NE(open_list(false), nullptr);
    // An empty list shows "0/0" without spaces, unlike the "1 / 2" form shown for a non-empty
    // list.
    EXPECT_EQ(last_page_text(), u"0/0");
    shot("sms-list-empty");
    tap_button(u"exit");
    // Without a card the panel opens nothing.
    PostMessage(panel_window(), WM_SD_REMOVED, 0, 0);
    device->run_until_idle();
    tap_panel(*process, u"SMS");
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    EXPECT_EQ(find_screen<CSMSDlg>(), nullptr);
}

TEST_F(SmsTest, TheStoredFileIsKeptWithoutRoomAndAfterAStoppedDownload)
{
    seven_messages();
    ASSERT_NE(open_list(true), nullptr);
    tap_button(u"exit");
    // The seven stored records are the baseline that every later step must leave untouched.
    ASSERT_EQ(stored_numbers().size(), 7u);

    std::vector<kivo::PhoneSms> many;
    for (int i = 1; i <= 60; ++i)
        many.push_back(sms(i, jan8(11, i % 60), u"0922000000", u"Later"));
    phone_holds(many);
    // Shown from the file, no download.
    size_t before = fetches();
    ASSERT_NE(open_list(false), nullptr);
    // With downloading off, the fetch count stays the same and the first caption still comes from
    // the stored file.
    EXPECT_EQ(fetches(), before);
    EXPECT_EQ(captions()[0], u"0911000007");

    // One byte too few: shown, not stored.
    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Card, 0xFFFFF);
    tap_button(u"refresh");
    device->advance(4000);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    EXPECT_EQ(captions()[0], u"0922000000");
    EXPECT_EQ(stored_numbers().size(), 7u);

    // A stopped download: shown, not stored.
    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Card, 0x100000);
    tap_button(u"refresh");
    // Only 300 ms pass, so the progress dialog is still in front when it is cancelled below.
    device->advance(300);
    HWND progress = front();
    ASSERT_NE(dynamic_cast<CSMSProgDlg*>(object_of(progress)), nullptr);
    shot("sms-download");
    // Cancel is posted to the progress dialog. After 4000 ms the list is back showing the
    // downloaded number, yet the file still holds seven records.
    PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    device->advance(4000);
    ASSERT_NE(front_as<CSMSDlg>(), nullptr);
    EXPECT_EQ(captions()[0], u"0922000000");
    EXPECT_EQ(stored_numbers().size(), 7u);
}

TEST_F(SmsTest, ADownloadTheCardCannotHoldWholeIsToldAndKeepsTheStoredFile)
{
    seven_messages();
    ASSERT_NE(open_list(true), nullptr);
    tap_button(u"exit");
    ASSERT_EQ(stored_numbers().size(), 7u);

    // 480 messages make a file of over 1.06 MB: more than the card's 1 MB free, which the
    // free-space rule alone lets through.
    std::vector<kivo::PhoneSms> many;
    // 480 messages. i % 60 repeats each minute eight times.
    for (int i = 1; i <= 480; ++i)
        many.push_back(sms(i, jan8(11, i % 60), u"0922000000", u"Later"));
    phone_holds(many);
    ASSERT_NE(open_list(false), nullptr);
    // Free space is set to exactly 0x100000 after the list opens, so the free-space check passes
    // and any failure comes from the file's size.
    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Card, 0x100000);
    tap_button(u"refresh");
    // 12000 ms rather than the usual 4000 gives the larger download time to end.
    device->advance(12000);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    tap_button(u"OK");
    EXPECT_EQ(captions()[0], u"0922000000");
    EXPECT_EQ(stored_numbers().size(), 7u);
    // The temporary file beside the stored one must not be left behind after the failed write.
    EXPECT_EQ(GetFileAttributes((sms_file + u".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SmsTest, ANewMessageTopsTheListAndShowsPageOneAgain)
{
    std::vector<kivo::PhoneSms> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back(sms(i, jan8(10, i), u"0911000001", u"Hello"));
    phone_holds(five);
    CSMSDlg* list = open_list(true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(last_page_text(), u"1 / 1");
    // A sixth message makes two pages, and the list shows it at the top of page one.
    arrives_unread(u"0955000555");
    EXPECT_EQ(last_page_text(), u"1 / 2");
    ASSERT_FALSE(captions().empty());
    EXPECT_EQ(captions()[0], u"0955000555");
    tap_button(u"pagedn");
    // The list is on page two when the seventh message arrives. It goes back to page one with the
    // newest message first, and seven messages still make two pages.
    arrives_unread(u"0966000666");
    EXPECT_EQ(last_page_text(), u"1 / 2");
    ASSERT_FALSE(captions().empty());
    EXPECT_EQ(captions()[0], u"0966000666");
    // The list took them; nothing was written to the card for them.
    EXPECT_EQ(stored_numbers().size(), 5u);
}

TEST_F(SmsTest, AMessageArrivingDuringTheDownloadIsListedOnceAtTheFront)
{
    seven_messages();
    // Delays ZOL_GetSMSs by 2000 ms, so the message arriving at 500 ms lands while the download is
    // still running.
    record().delay("ZOL_GetSMSs", 2000);
    set_setting(u"SMS", u"LoadWhenLanuch", 1);
    tap_panel(*process, u"SMS");
    device->advance(500);
    arrives_unread(u"0977000777");
    device->advance(4000);
    CSMSDlg* list = find_screen<CSMSDlg>();
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> numbers;
    for (auto& message : list->Messages())
        numbers.push_back(ReadRecordText(message->number));
    // Eight in all: the seven downloaded messages plus the new one, which appears exactly once and
    // at the front.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), u"0977000777"), 1);
    EXPECT_EQ(numbers.front(), u"0977000777");
    EXPECT_EQ(numbers.size(), 8u);
}

TEST_F(SmsTest, TheViewWalksTheListAndKeepsItsMessageWhenOneArrives)
{
    // The sent message comes without a time (the phone keeps it as the SMS-SUBMIT it went as): it
    // closes the list, after the received ones.
    std::vector<kivo::PhoneSms> messages = {
        sms(1, jan8(10, 3), u"0911000001", u"Received one"),
        sms(2, jan8(10, 2), u"0922000002", u"Sent one", false),
        sms(3, jan8(10, 1), u"0933000003", u"Third"),
    };
    phone_holds(messages);
    ASSERT_NE(open_list(true), nullptr);
    // Rows are numbered from one here. Row 3 is index 2, the sent message that closes the list, so
    // the label reads "To" and only pageup is enabled.
    tap_button(u"data", 3);
    CSMSViewDlg* view = front_as<CSMSViewDlg>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Index(), 2);
    EXPECT_EQ(text_of(view->SenderLabel()), u"To");
    EXPECT_EQ(text_of(view->Sender()), u"0922000002");
    EXPECT_TRUE(enabled(u"pageup"));
    EXPECT_FALSE(enabled(u"pagedn"));
    // pageup moves to index 1, the received 0933000003, labelled "From".
    tap_button(u"pageup");
    EXPECT_EQ(text_of(view->SenderLabel()), u"From");
    EXPECT_EQ(text_of(view->Sender()), u"0933000003");
    // A new message in front of the list: the view stands on the same message, one further on.
    arrives_unread(u"0988000888");
    // The arrival at the front pushed the shown message from index 1 to 2. The view follows it and
    // still shows the same sender.
    EXPECT_EQ(view->Index(), 2);
    EXPECT_EQ(text_of(view->Sender()), u"0933000003");
    EXPECT_TRUE(enabled(u"pageup"));
    // A language change keeps both labels.
    SendMessage(view->m_hWnd, WM_PHONE_LANGCHANGED, 0, 0);
    EXPECT_EQ(text_of(view->SenderLabel()), u"From");
    EXPECT_FALSE(view->DateLabel().IsEmpty());
}

TEST_F(SmsTest, ThePanelHidesShowsAndClosesTheListWithTheViewOverIt)
{
    phone_holds({ sms(1, jan8(10, 0), u"0911000001", u"First"), sms(2, jan8(9, 0), u"0922000002", u"Second") });
    CSMSDlg* list = open_list(true);
    ASSERT_NE(list, nullptr);
    tap_button(u"data", 1);
    CSMSViewDlg* view = front_as<CSMSViewDlg>();
    ASSERT_NE(view, nullptr);
    HWND list_window = list->m_hWnd;
    HWND view_window = view->m_hWnd;
    // The list hides and shows the view open over it with itself.
    EXPECT_EQ(SendMessage(list_window, WM_PHONE_SHOWHIDE, SW_HIDE, 0), 0);
    EXPECT_FALSE(IsWindowVisible(list_window));
    EXPECT_FALSE(IsWindowVisible(view_window));
    EXPECT_EQ(SendMessage(list_window, WM_PHONE_SHOWHIDE, SW_SHOW, 0), 0);
    EXPECT_TRUE(IsWindowVisible(list_window));
    EXPECT_TRUE(IsWindowVisible(view_window));
    // The view alone hides by itself.
    EXPECT_EQ(SendMessage(view_window, WM_PHONE_SHOWHIDE, SW_HIDE, 0), 0);
    EXPECT_FALSE(IsWindowVisible(view_window));
    EXPECT_TRUE(IsWindowVisible(list_window));
    // A close request ends the view first, then the list.
    EXPECT_EQ(SendMessage(list_window, WM_PHONE_CLOSE, 0, 0), 0);
    device->run_until_idle();
    EXPECT_FALSE(IsWindow(view_window));
    EXPECT_FALSE(IsWindow(list_window));
    EXPECT_EQ(find_screen<CSMSDlg>(), nullptr);

    // The popup of an arriving message stays up whatever the panel shows or hides, and closes on
    // request.
    arrives(u"0988000888");
    auto* popup = front_as<CIncomingSMS>();
    ASSERT_NE(popup, nullptr);
    HWND popup_window = popup->m_hWnd;
    EXPECT_EQ(SendMessage(popup_window, WM_PHONE_SHOWHIDE, SW_HIDE, 0), 1);
    EXPECT_TRUE(IsWindowVisible(popup_window));
    EXPECT_EQ(SendMessage(popup_window, WM_PHONE_CLOSE, 0, 0), 0);
    device->run_until_idle();
    EXPECT_FALSE(IsWindow(popup_window));
}

TEST_F(SmsTest, TheTextBoxPagesALongMessage)
{
    std::u16string long_text;
    // Thirty lines, each ending in a newline, make 31 lines with an empty last one. The last top
    // line is therefore 31 - LinesPerPage + 1; for example, 8 lines a page give 24.
    for (int line = 1; line <= 30; ++line)
        long_text += u"Line " + kivo::to_utf16(std::to_string(line)) + u"\n";
    phone_holds({ sms(1, jan8(10, 0), u"0911000001", long_text.c_str()), sms(2, jan8(9, 0), u"0922000002", u"Short") });
    ASSERT_NE(open_list(true), nullptr);
    tap_button(u"data", 1);
    CSMSViewDlg* view = front_as<CSMSViewDlg>();
    ASSERT_NE(view, nullptr);
    CEditEx& box = view->TextBox();
    ASSERT_GT(box.LinesPerPage(), 1);
    EXPECT_EQ(box.LastTopLine(), 31 - box.LinesPerPage() + 1);
    // At the top, "last" is disabled and "next" is enabled.
    EXPECT_FALSE(enabled(u"last"));
    EXPECT_TRUE(enabled(u"next"));
    shot("sms-view-top");
    tap_button(u"next");
    // One "next" moves the first visible line down by exactly one page.
    EXPECT_EQ(box.GetFirstVisibleLine(), box.LinesPerPage());
    EXPECT_TRUE(enabled(u"last"));
    shot("sms-view-next");
    // A text that fits: both disabled.
    tap_button(u"pagedn");
    EXPECT_EQ(box.LastTopLine(), 1);
    EXPECT_FALSE(enabled(u"last"));
    EXPECT_FALSE(enabled(u"next"));
}

TEST_F(SmsTest, ThePopupNamesTheSenderTakesFurtherMessagesAndReads)
{
    // A single stored contact whose fields the popup shows as "Ann Lee". Its number matches the
    // first sender only.
    phone_holds({}, { { 1, "ME1", { { 17, u"Ann" }, { 16, u"Lee" }, { 2, u"0911000001" } } } });
    // The stored contacts name the sender.
    set_setting(u"PhoneBook", u"LoadWhenLanuch", 1);
    tap_panel(*process, u"Phonebook");
    device->advance(3000);
    tap_button(u"exit");

    arrives(u"0911000001", u"First message");
    CIncomingSMS* popup = front_as<CIncomingSMS>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text_of(popup->Sender()), u"Ann Lee");
    shot("sms-popup-name");
    arrives(u"0955000555", u"Second message");
    // The second message reuses the same popup, which now shows the bare number because no contact
    // holds it.
    EXPECT_EQ(front_as<CIncomingSMS>(), popup);
    EXPECT_EQ(text_of(popup->Sender()), u"0955000555");
    shot("sms-popup-number");
    // "read" opens the view on the popup's latest message.
    tap_button(u"read");
    CSMSViewDlg* view = front_as<CSMSViewDlg>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(text_of(view->Sender()), u"0955000555");
    // In single-message mode the page buttons end disabled.
    tap_button(u"pagedn");
    EXPECT_FALSE(enabled(u"pageup"));
    EXPECT_FALSE(enabled(u"pagedn"));
    // A message arriving while the view is open gets a popup of its own.
    arrives(u"0911000001", u"Third message");
    EXPECT_NE(front_as<CIncomingSMS>(), nullptr);
}

TEST_F(SmsTest, MessagesAreDroppedWhenTheSettingSaysSo)
{
    // With ImcomingSMS at 0, an arriving message shows no popup and nothing is stored.
    set_setting(u"SMS", u"ImcomingSMS", 0);
    arrives(u"0911000001");
    EXPECT_EQ(front_as<CIncomingSMS>(), nullptr);
    EXPECT_TRUE(stored_numbers().empty());
}

namespace {

// A page holding nothing but a text box, skinned from a section the skin lacks.
class BoxPage : public CDialog {
public:
    // Uses the IDD_SMS_VIEW template. AddPhoneScreenDialogs is called in the constructor, before
    // the dialog is created.
    BoxPage()
        : CDialog(IDD_SMS_VIEW, nullptr)
    {
        AddPhoneScreenDialogs();
    }
    CEditEx box;
    bool tapped = false;

protected:
    // Binds the box member to the template's IDC_SMS_TEXT control.
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, IDC_SMS_TEXT, box); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        box.MoveWindow(20, 20, 240, 100);
        // Skins the box from a section and file that the skin lacks, so it falls back to its own
        // colours.
        box.SetSkin(u"none", u"\\NAND\\none.ini");
        box.SetText(u"Hello");
        // The box is disabled so the test can check that a disabled box is still drawn white on
        // black.
        box.EnableWindow(FALSE);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        // Records the tap notice, then passes every message on to the dialog as usual.
        if (message == WM_EDITEX_TAPPED)
            tapped = true;
        return CDialog::WindowProc(message, wparam, lparam);
    }
};

} // namespace

TEST_F(SmsTest, WithoutSkinColoursTheBoxIsWhiteOnBlackAndATapTellsItsPage)
{
    BoxPage* page = nullptr;
    // page points at the local dialog only while DoModal runs and is reset to null after it. The
    // assertion below expects the dialog to be still open when this call returns.
    run_on_panel_thread([&] {
        BoxPage shown;
        page = &shown;
        shown.DoModal();
        page = nullptr;
    });
    ASSERT_NE(page, nullptr);
    auto& screen = device->component<kivo::FrameBuffer>();
    RECT box {};
    GetWindowRect(page->box.m_hWnd, &box);
    // Counts pixels over the box's screen rectangle that match black or white exactly in RGB565.
    // More than half must be black, and more than ten white for the letters.
    int black = 0;
    int white = 0;
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            uint16_t pixel = screen.pixel(x, y);
            black += pixel == kivo::rgb565_of_colorref(RGB(0, 0, 0));
            white += pixel == kivo::rgb565_of_colorref(RGB(255, 255, 255));
        }
    }
    // Disabled, yet never grey: black with white letters.
    EXPECT_GT(black, (box.right - box.left) * (box.bottom - box.top) / 2);
    EXPECT_GT(white, 10);
    // The measure: one line more than a page puts the last top line at 2.
    std::u16string lines;
    // Writes LinesPerPage + 1 lines, then pop_back drops the final newline so no empty line is
    // added. One line beyond a page gives a last top line of 2.
    for (int i = 0; i <= page->box.LinesPerPage(); ++i)
        lines += u"x\n";
    lines.pop_back();
    page->box.SetText(lines);
    EXPECT_EQ(page->box.LastTopLine(), 2);
    EXPECT_FALSE(page->box.CanPageUp());
    EXPECT_TRUE(page->box.CanPageDown());
    page->box.Scroll(CEditEx::PageDown);
    EXPECT_FALSE(page->box.CanPageDown());
    EXPECT_TRUE(page->box.CanPageUp());
    // A tap on the box (enabled again) is posted to its page.
    page->box.EnableWindow(TRUE);
    tap_at({ (box.left + box.right) / 2, (box.top + box.bottom) / 2 });
    EXPECT_TRUE(page->tapped);
    // IDOK ends DoModal, which destroys the local dialog and resets page.
    PostMessage(page->m_hWnd, WM_COMMAND, IDOK, 0);
    device->run_until_idle();
}

TEST_F(SmsTest, DuringACallTheListNeitherDownloadsNorRefreshes)
{
    seven_messages();
    set_setting(u"SMS", u"LoadWhenLanuch", 1);
    // The call state is set to 2 before the list is built. With it, the list fetches nothing and
    // leaves refresh disabled until WM_PHONE_CALLACTIVE arrives.
    app(*process).SetCallState(2);
    size_t before = fetches();
    run_on_panel_thread([this] {
        // The list is created directly with the panel as parent, not by tapping the panel.
        CSMSDlg list(&panel(*process));
        list.DoModal();
    });
    device->advance(2000);
    ASSERT_NE(front_as<CSMSDlg>(), nullptr);
    EXPECT_EQ(fetches(), before);
    EXPECT_FALSE(enabled(u"refresh"));
    SendMessage(front(), WM_PHONE_CALLACTIVE, 0, 0);
    EXPECT_TRUE(enabled(u"refresh"));
    tap_button(u"exit");
}

TEST_F(SmsTest, ARowOpensTheFirstMessageWithItsStoreAndLocation)
{
    // A stored file with two messages of one store and location (a phone's numbering is not
    // unique across downloads): either row opens the first.
    SetCurrentIMEI(app(*process).SettingsImei());
    // Both records share store 1 and location 4 and differ only in number.
    SmsList stored;
    for (const char16_t* number : { u"0911000001", u"0922000002" }) {
        auto message = std::make_unique<SmsRecord>();
        WriteRecordText(message->number, number);
        WriteRecordText(message->date, u"2009/01/08 10:00:00");
        message->store = 1;
        message->location = 4;
        stored.push_back(std::move(message));
    }
    std::u16string folder;
    ASSERT_TRUE(GetStorageCardFolder(&folder));
    // Saved as the card folder plus "SMS", which is the file the list shows when downloading is
    // off.
    ASSERT_TRUE(SaveSMSFile(folder + u"SMS", stored));
    ASSERT_NE(open_list(false), nullptr);
    ASSERT_EQ(captions()[1], u"0922000002");
    // Tapping the second row still opens index 0, the first record with that store and location.
    tap_button(u"data", 2);
    CSMSViewDlg* view = front_as<CSMSViewDlg>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Index(), 0);
    EXPECT_EQ(text_of(view->Sender()), u"0911000001");
}

TEST_F(SmsTest, InChinese)
{
    begin({});
    phone_holds({ sms(1, jan8(10, 1), u"0911000001", u"你好，今晚見。") }, { { 1, "ME1", { { 17, u"小明" }, { 16, u"王" }, { 2, u"0911000001" } } } });
    set_setting(u"PhoneBook", u"LoadWhenLanuch", 1);
    tap_panel(*process, u"Phonebook");
    device->advance(3000);
    tap_button(u"exit");
    arrives(u"0911000001", u"你好，今晚見。");
    ASSERT_NE(front_as<CIncomingSMS>(), nullptr);
    shot("sms-popup-name-chinese");
    arrives(u"0955000555", u"請回電");
    shot("sms-popup-number-chinese");
    tap_button(u"read");
    ASSERT_NE(front_as<CSMSViewDlg>(), nullptr);
    shot("sms-view-chinese");
    tap_button(u"exit");
    device->advance(300);
    set_setting(u"SMS", u"LoadWhenLanuch", 1);
    tap_panel(*process, u"SMS");
    // Only 30 ms pass, so the progress dialog is caught in front before the download ends.
    device->advance(30);
    ASSERT_NE(dynamic_cast<CSMSProgDlg*>(object_of(front())), nullptr);
    shot("sms-download-chinese");
    device->advance(4000);
    ASSERT_NE(front_as<CSMSDlg>(), nullptr);
    shot("sms-list-chinese");
}
