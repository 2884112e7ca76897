// The panel against a recording window titled "ZOL_VOXLANE": what each button sends or posts, the
// start of the phone link, the query's summary, the texts of the notifications, nested boxes, the
// program folder, and how the panel looks on the screen.

#include "companions/msgpanel/tests/VoxlaneMsgTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "phone/app/LinkProtocol.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/Window.h"
#include "platform/gwes/WindowManager.h"
#include "platform/storage/ProgramImages.h"

#include <array>
#include <map>
#include <ostream>

using namespace voxlanemsg::test;

namespace {

// The recorder's window takes the title "ZOL_VOXLANE", so the panel's FindWindow reaches it in
// place of the phone link.
constexpr const char16_t* recorder_image = u"\\NAND\\App\\Recorder.exe";
// This is the panel's own folder plus "Voxlane.exe", where StartPhoneApp looks for the phone link.
constexpr const char16_t* phone_link_image = u"\\NAND\\App\\BT\\Voxlane.exe";

// A message the recording window got: a registered name, "WM_CLOSE" or "WM_COPYDATA <code>";
// whether it was sent (else posted); for WM_COPYDATA the block's size and its texts.
struct Heard {
    // A link message's registered name, "WM_CLOSE", or "WM_COPYDATA" followed by the block's code.
    std::string what;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    bool sent = false;
    // For WM_COPYDATA, the block's size in bytes, then the record's texts separated by "|".
    std::string data;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of Heard field by field.
    bool operator==(const Heard&) const = default;
};

// Lets failure messages print each heard message readably, including whether it was sent or
// posted.
std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << heard.what << " " << heard.wparam << " " << heard.lparam << (heard.sent ? " sent" : " posted") << " [" << heard.data << "]";
}

// recorder_window is a plain window procedure with no state pointer, so its state lives in
// globals. The fixture's constructor clears all three for each test.
std::vector<Heard> g_heard;
// The recorder's answer to each queried function; 0 for the others.
std::map<WPARAM, LRESULT> g_query_answers;
std::vector<std::u16string> g_phone_link_starts;

// Reads up to the field's first terminator, so it relies on the record being zero-filled past its
// text.
template<size_t N>
std::string text_of(const WCHAR (&field)[N])
{
    return kivo::to_utf8(std::u16string(field, std::char_traits<char16_t>::length(field)));
}

LRESULT CALLBACK recorder_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (auto link = LinkMessageOf(message)) {
        // InSendMessage tells a sent message from a posted one. The test uses this to check which
        // path each button takes.
        g_heard.push_back({ kivo::to_utf8(std::u16string(LinkMessageName(*link))), wparam, lparam, InSendMessage() != FALSE, {} });
        if (*link != LinkMessage::QueryFunction)
            return 1;
        // Only QueryFunction looks up an answer. A function missing from the map answers 0, which
        // the panel shows as "Query Failed".
        auto answer = g_query_answers.find(wparam);
        return answer == g_query_answers.end() ? 0 : answer->second;
    }
    if (message == WM_CLOSE) {
        // Kept open, so that the buttons after it still find the window.
        g_heard.push_back({ "WM_CLOSE", wparam, lparam, InSendMessage() != FALSE, {} });
        // Returning 0 instead of calling DefWindowProc keeps the window, so the buttons tapped
        // after Close still find it.
        return 0;
    }
    if (message == WM_COPYDATA) {
        auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        std::string data = std::to_string(block->cbData);
        // A dial-out record is recognised by both code and size. A subscription record is
        // recognised by size alone, and either registration code matches.
        if (block->dwData == COPYDATA_DIALOUT && block->cbData == sizeof(_tagZOL_DIALOUT)) {
            data += " " + text_of(static_cast<const _tagZOL_DIALOUT*>(block->lpData)->number);
        } else if (block->cbData == sizeof(_tagZOL_MSGOUT_WND)) {
            auto* subscriber = static_cast<const _tagZOL_MSGOUT_WND*>(block->lpData);
            data += " " + text_of(subscriber->title) + "|" + text_of(subscriber->className);
        }
        // lparam is recorded as 0 because the block's address differs on every send and cannot be
        // expected.
        g_heard.push_back({ "WM_COPYDATA " + std::to_string(block->dwData), wparam, 0, InSendMessage() != FALSE, data });
        return 1;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

class PanelTest : public ::testing::Test {
public:
    // Each test gets a fresh device, so programs and windows never carry over between tests.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    PanelTest()
    {
        g_heard.clear();
        g_query_answers.clear();
        g_phone_link_starts.clear();
        register_voxlanemsg(*device);
        device->programs().add(recorder_image, [](std::u16string_view) {
            RegisterLinkMessages();
            // The recorder registers the link messages in its own program, so it decodes the same
            // numbers the panel uses.
            return kivo::test::run_window_program(u"Recorder", recorder_window, u"ZOL_VOXLANE");
        });
        // Installed after the recorder's image is added. add_phone_link installs again after
        // adding its own image.
        device->component<kivo::ProgramImages>().install();
        // Text drawing is recorded so the layout test can find each caption's drawn rectangle.
        device->component<kivo::Gdi>().draw_log().set_recording(true);
    }
    // Runs any work still pending before the device is destroyed.
    ~PanelTest() override { device->run_until_idle(); }

    void start_recorder()
    {
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(recorder_image, u"", error)) << error;
        device->run_until_idle();
    }

    // Registers a stand-in for the phone link that only notes its command line.
    void add_phone_link()
    {
        device->programs().add(phone_link_image, [](std::u16string_view command_line) {
            g_phone_link_starts.emplace_back(command_line);
            return kivo::test::run_window_program(u"PhoneLinkStandIn", DefWindowProc, u"PhoneLinkStandIn");
        });
        device->component<kivo::ProgramImages>().install();
    }

    // The summary of "Query Function", with the six answers in its order.
    static std::string summary(const char* phonebook, const char* call_log, const char* send_sms, const char* get_sms,
        const char* file, const char* gprs)
    {
        // Must match the panel's wsprintf format character for character, including its heading.
        return std::string("InMsg_QueryFuction:\nPhonebook: ") + phonebook + "\nCall Log: " + call_log + "\nSend SMS: " + send_sms
            + "\nGet SMS: " + get_sms + "\nFile: " + file + "\nGPRS: " + gprs;
    }
};

TEST_F(PanelTest, EachButtonSendsOrPostsItsRequestToThePhoneLink)
{
    // Every table button posts its message once, with lParam 0.
    auto posted = [](const char* name, WPARAM wparam) { return std::vector<Heard> { { name, wparam, 0, false, {} } }; };
    auto sent_block = [](ULONG_PTR code, std::string data) {
        return std::vector<Heard> { { "WM_COPYDATA " + std::to_string(code), 0, 0, true, std::move(data) } };
    };
    std::vector<Heard> queries;
    // The six queries are sent in the panel's order, 0, 1, 3, 2, 4, 5.
    for (WPARAM function : { 0, 1, 3, 2, 4, 5 })
        queries.push_back({ "WM_ZOLBT_INMSG_QUERYFUCTION", function, 0, true, {} });
    // Start is left out because it starts a process rather than sending to the window.
    const std::vector<std::pair<int, std::vector<Heard>>> cases = {
        { IDC_BTN_SHOW, posted("WM_ZOLBT_INMSG_SHOWHIDE_PHONELINE", 1) },
        { IDC_BTN_HIDE, posted("WM_ZOLBT_INMSG_SHOWHIDE_PHONELINE", 0) },
        { IDC_BTN_CLOSE, posted("WM_CLOSE", 0) },
        { IDC_BTN_CHANGELANG, posted("WM_ZOLBT_INMSG_CHANGELANG", 1028) },
        { IDC_BTN_SHOWDIALPAD, posted("WM_ZOLBT_INMSG_SHOWHIDE_DIALER", 1) },
        { IDC_BTN_HIDEDIALPAD, posted("WM_ZOLBT_INMSG_SHOWHIDE_DIALER", 0) },
        { IDC_BTN_SHOWSETTING, posted("WM_ZOLBT_INMSG_SHOWHIDE_SETTING", 1) },
        { IDC_BTN_HIDESETTING, posted("WM_ZOLBT_INMSG_SHOWHIDE_SETTING", 0) },
        { IDC_BTN_SHOWFLOATING, posted("WM_ZOLBT_INMSG_SHOWHIDE_FLOATINGWND", 1) },
        { IDC_BTN_HIDEFLOATING, posted("WM_ZOLBT_INMSG_SHOWHIDE_FLOATINGWND", 0) },
        { IDC_BTN_REGISTERWND, sent_block(COPYDATA_REGISTERWND, "400 VoxlaneMsgWnd|") },
        { IDC_BTN_UNREGISTERWND, sent_block(COPYDATA_UNREGISTERWND, "400 VoxlaneMsgWnd|") },
        { IDC_BTN_BTPOWERON, posted("WM_ZOLBT_INMSG_BTPOWER", 1) },
        { IDC_BTN_BTPOWEROFF, posted("WM_ZOLBT_INMSG_BTPOWER", 0) },
        { IDC_BTN_GETBTPOWER, posted("WM_ZOLBT_INMSG_GETBTPOWER", 0) },
        { IDC_BTN_GETCALLSTATUS, posted("WM_ZOLBT_INMSG_GETCALLSTATUS", 0) },
        { IDC_BTN_GETMISSCALL, posted("WM_ZOLBT_INMSG_GETMISSCALL", 0) },
        { IDC_BTN_DIALOUT, sent_block(COPYDATA_DIALOUT, "520 10086") },
        { IDC_BTN_HANGUP, posted("WM_ZOLBT_INMSG_HANGUP", 0) },
        { IDC_BTN_QUERYFUNCTION, queries },
        { IDC_BTN_GPRSCONNECT, posted("WM_ZOLBT_INMSG_GPRSCONNECTION", 1) },
        { IDC_BTN_GPRSDISCONNECT, posted("WM_ZOLBT_INMSG_GPRSCONNECTION", 0) },
    };
    answer_boxes(*device);
    start_recorder();
    start_panel(*device);
    for (auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        // Cleared before each tap, so each case compares only the messages that tap caused.
        g_heard.clear();
        tap_button(*device, id);
        EXPECT_EQ(g_heard, expected);
    }
}

TEST_F(PanelTest, StartRunsThePhoneLinkBesideThePanelHiddenAndKeepsNoHandle)
{
    auto panel = start_panel(*device);
    // The handle count before any tap, compared again after each Start.
    size_t handles = device->handles().count_of(*panel);
    // Without the phone link's image nothing starts.
    tap_button(*device, IDC_BTN_START);
    // Without the image, CreateProcess fails and no process appears.
    EXPECT_FALSE(device->find_process(phone_link_image));
    EXPECT_EQ(device->handles().count_of(*panel), handles);

    add_phone_link();
    tap_button(*device, IDC_BTN_START);
    auto phone_link = device->find_process(phone_link_image);
    ASSERT_TRUE(phone_link);
    // The phone link is started hidden, with "-h" as its whole command line.
    EXPECT_EQ(phone_link->command_line(), u"-h");
    EXPECT_EQ(g_phone_link_starts, std::vector<std::u16string> { u"-h" });
    // Both handles of the new process were closed at once.
    EXPECT_EQ(device->handles().count_of(*panel), handles);
}

TEST_F(PanelTest, QueryFunctionSummarisesTheSixAnswersInItsOrder)
{
    struct Case {
        const char* what;
        bool with_window;
        std::map<WPARAM, LRESULT> answers;
        std::string summary;
    };
    // The order matters: the first case runs before any recorder exists, so every query gets -1.
    const Case cases[] = {
        { "no phone link", false, {},
            summary("Query Failed", "Query Failed", "Query Failed", "Query Failed", "Query Failed", "Query Failed") },
        // Functions 0 phonebook, 1 call log, 3 send SMS, 2 SMS list, 4 files, 5 dial-up.
        { "answers of every kind", true, { { 0, 1 }, { 1, 2 }, { 3, 1 }, { 2, 0 }, { 4, 2 }, { 5, 7 } },
            summary("Supported", "Not Supported", "Supported", "Query Failed", "Not Supported", "Query Failed") },
        { "no phone connected", true, {},
            summary("Query Failed", "Query Failed", "Query Failed", "Query Failed", "Query Failed", "Query Failed") },
    };
    answer_boxes(*device);
    start_panel(*device);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the tap, because the recorder reads it during the panel's synchronous sends.
        g_query_answers = c.answers;
        // The recorder is started once and reused by later cases.
        if (c.with_window && !FindWindow(u"Recorder", nullptr))
            start_recorder();
        size_t before = box_texts(*device).size();
        tap_button(*device, IDC_BTN_QUERYFUNCTION);
        auto texts = box_texts(*device);
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.back(), c.summary);
    }
}

TEST_F(PanelTest, EachNotificationShowsItsTextAndAnswersOne)
{
    struct Case {
        LinkMessage message;
        WPARAM wparam;
        const char* text;
    };
    const Case cases[] = {
        { LinkMessage::BTPowerStatus, 1, "OutMsg_BTPowerStatus : Power ON" },
        { LinkMessage::BTPowerStatus, 2, "OutMsg_BTPowerStatus : Power ON" },
        { LinkMessage::BTPowerStatus, 0, "OutMsg_BTPowerStatus : Power Off" },
        { LinkMessage::CallStatus, 0, "OutMsg_DialerStatus : DS_IDLE" },
        { LinkMessage::CallStatus, 1, "OutMsg_DialerStatus : DS_STANDBY" },
        { LinkMessage::CallStatus, 2, "OutMsg_DialerStatus : DS_INCOMINGCALL" },
        { LinkMessage::CallStatus, 3, "OutMsg_DialerStatus : DS_OUTGOINGCALL" },
        { LinkMessage::CallStatus, 4, "OutMsg_DialerStatus : DS_ONGOINGCALL" },
        { LinkMessage::CallStatus, 5, "OutMsg_DialerStatus : ERROR" },
        { LinkMessage::CallStatus, 0xFFFFFFFF, "OutMsg_DialerStatus : ERROR" },
        { LinkMessage::MissCall, 1, "OutMsg_GetMissedCall: Have Missed call" },
        { LinkMessage::MissCall, 0, "OutMsg_GetMissedCall: No Missed call" },
        { LinkMessage::ErrorCode, 2002, "OutMsg_Error : error code = 2002" },
        { LinkMessage::ErrorCode, 0xFFFFFFFF, "OutMsg_Error : error code = -1" },
    };
    answer_boxes(*device);
    start_panel(*device);
    RegisterLinkMessages();
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        size_t before = box_texts(*device).size();
        // Sent rather than posted, so the handler's return value of 1 can be checked directly.
        EXPECT_EQ(SendMessage(msg_panel_window(), LinkMessageId(c.message), c.wparam, 0), 1);
        device->run_until_idle();
        auto texts = box_texts(*device);
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.back(), c.text);
    }
    // The requests are not answers: they show nothing.
    size_t before = box_texts(*device).size();
    // A request number sent to the panel is a known link message but has no handler, so no box
    // opens.
    SendMessage(msg_panel_window(), LinkMessageId(LinkMessage::GetCallStatus), 0, 0);
    device->run_until_idle();
    EXPECT_EQ(box_texts(*device).size(), before);
}

TEST_F(PanelTest, AnswersArrivingWhileABoxIsOpenOpenBoxesOverIt)
{
    start_panel(*device);
    RegisterLinkMessages();
    auto& boxes = device->component<kivo::MessageBoxes>();
    // The box's modal loop disables the panel while the box is open.
    PostMessage(msg_panel_window(), LinkMessageId(LinkMessage::CallStatus), 1, 0);
    device->run_until_idle();
    EXPECT_FALSE(IsWindowEnabled(msg_panel_window()));
    PostMessage(msg_panel_window(), LinkMessageId(LinkMessage::MissCall), 1, 0);
    device->run_until_idle();
    auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    // An answer of 0 means the box has not yet been answered.
    EXPECT_EQ(shown[0].answer, 0); // still open under the second
    EXPECT_EQ(shown[1].text, u"OutMsg_GetMissedCall: Have Missed call");

    // The newest goes first; the panel takes taps again once the last one is closed.
    ASSERT_TRUE(boxes.answer(IDOK));
    device->run_until_idle();
    shown = boxes.shown();
    EXPECT_EQ(shown[0].answer, 0);
    EXPECT_EQ(shown[1].answer, IDOK);
    // The panel stays disabled while the older box is still open.
    EXPECT_FALSE(IsWindowEnabled(msg_panel_window()));
    ASSERT_TRUE(boxes.answer(IDOK));
    device->run_until_idle();
    EXPECT_EQ(boxes.shown()[0].answer, IDOK);
    EXPECT_TRUE(IsWindowEnabled(msg_panel_window()));
}

TEST_F(PanelTest, TheProgramFolderIsReadWithinThePathOnly)
{
    struct Case {
        std::u16string path;
        size_t length;
        std::u16string folder;
    };
    // A length of 27 gives the full folder, and a bare name gives the root.
    const Case cases[] = {
        { u"\\NAND\\App\\BT\\VoxlaneMsg.exe", 27, u"\\NAND\\App\\BT\\" },
        { u"\\VoxlaneMsg.exe", 15, u"\\" },
        { u"VoxlaneMsg.exe", 14, u"\\" },
        { u"", 0, u"\\" },
        // Only the first characters count, and a terminator ends the path early.
        { u"\\NAND\\App\\BT\\VoxlaneMsg.exe", 9, u"\\NAND\\" },
        { std::u16string(u"\\NAND\0\\App\\x", 12), 12, u"\\" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.path));
        // A copy of exactly the given length, unterminated, so that a read past it is caught.
        auto buffer = std::make_unique<WCHAR[]>(c.length);
        std::copy_n(c.path.data(), c.length, buffer.get());
        EXPECT_EQ(ModuleFolderOf(buffer.get(), c.length), c.folder);
    }
}

TEST_F(PanelTest, ThePanelFitsTheScreenWithEveryCaptionWhole)
{
    start_panel(*device);
    HWND panel = msg_panel_window();
    ASSERT_NE(panel, nullptr);
    RECT place {};
    GetWindowRect(panel, &place);
    // 289 by 126 dialog units, on the screen.
    EXPECT_EQ(place.right - place.left, 433);
    EXPECT_EQ(place.bottom - place.top, 189);
    EXPECT_GE(place.left, 0);
    EXPECT_GE(place.top, 0);
    // The whole panel must lie within 480 by 272 pixels.
    EXPECT_LE(place.right, 480);
    EXPECT_LE(place.bottom, 272);
    HICON icons[2] {};
    // Both icon slots were filled by OnInitDialog's two SetIcon calls.
    device->component<kivo::WindowManager>().with_window(panel, [&](kivo::Window& window) { std::copy_n(window.icons, 2, icons); });
    EXPECT_NE(icons[0], nullptr);
    EXPECT_NE(icons[1], nullptr);

    auto& log = device->component<kivo::Gdi>().draw_log();
    const std::pair<int, const char16_t*> captions[] = { { IDC_BTN_START, u"Start" }, { IDC_BTN_SHOW, u"Show" },
        { IDC_BTN_HIDE, u"Hide" }, { IDC_BTN_CLOSE, u"Close" }, { IDC_BTN_CHANGELANG, u"Change Lang" },
        { IDC_BTN_SHOWDIALPAD, u"Show DialPad" }, { IDC_BTN_HIDEDIALPAD, u"Hide DialPad" },
        { IDC_BTN_SHOWSETTING, u"Show Setting" }, { IDC_BTN_HIDESETTING, u"Hide Setting" },
        { IDC_BTN_SHOWFLOATING, u"Show Floating " }, { IDC_BTN_HIDEFLOATING, u"Hide Floating " },
        { IDC_BTN_REGISTERWND, u"Register Wnd" }, { IDC_BTN_UNREGISTERWND, u"Unregister Wnd" },
        { IDC_BTN_BTPOWERON, u"BT Power On" }, { IDC_BTN_BTPOWEROFF, u"BT Power Off" }, { IDC_BTN_GETBTPOWER, u"GetBTPower" },
        { IDC_BTN_GETCALLSTATUS, u"Get Call Status" }, { IDC_BTN_GETMISSCALL, u"Get Miss Call" },
        { IDC_BTN_DIALOUT, u"Dial Out" }, { IDC_BTN_HANGUP, u"Hangup" }, { IDC_BTN_QUERYFUNCTION, u"Query Function" },
        { IDC_BTN_GPRSCONNECT, u"GPRS Connect" }, { IDC_BTN_GPRSDISCONNECT, u"GPRS Disconnect" } };
    for (auto& [id, caption] : captions) {
        SCOPED_TRACE(kivo::to_utf8(caption));
        HWND button = GetDlgItem(panel, id);
        ASSERT_NE(button, nullptr);
        WCHAR text[32] = {};
        GetWindowText(button, text, 32);
        EXPECT_EQ(std::u16string(text), caption);
        RECT frame {};
        GetWindowRect(button, &frame);
        // The caption must have been drawn inside its button's frame, trailing blank included, so
        // no caption is clipped by its button.
        auto drawn = log.last_text(caption);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(drawn->painted);
        EXPECT_GE(drawn->rect.left, frame.left);
        EXPECT_LE(drawn->rect.right, frame.right);
        EXPECT_GE(drawn->rect.top, frame.top);
        EXPECT_LE(drawn->rect.bottom, frame.bottom);
    }
    auto title = log.last_text(VOXLANEMSG_WINDOW_TITLE);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->painted);
    // Saves the screen for human review of how the panel looks.
    kivo::test::review_screenshot(*device, "voxlanemsg-panel");

    // An answer's box over the panel.
    RegisterLinkMessages();
    // Posted, so the box opens from the panel's message loop over the panel.
    PostMessage(panel, LinkMessageId(LinkMessage::CallStatus), 1, 0);
    device->run_until_idle();
    auto answer = log.last_text(u"OutMsg_DialerStatus : DS_STANDBY");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->painted);
    kivo::test::review_screenshot(*device, "voxlanemsg-answer");
    device->component<kivo::MessageBoxes>().answer(IDOK);
    device->run_until_idle();

    // The query's summary, every line of it.
    tap_button(*device, IDC_BTN_QUERYFUNCTION);
    // No recorder runs in this test, so every line reads "Query Failed". The first, second and
    // last lines are checked.
    for (const char16_t* line : { u"InMsg_QueryFuction:", u"Phonebook: Query Failed", u"GPRS: Query Failed" }) {
        auto drawn = log.last_text(line);
        ASSERT_TRUE(drawn) << kivo::to_utf8(line);
        EXPECT_TRUE(drawn->painted);
    }
    kivo::test::review_screenshot(*device, "voxlanemsg-query");
    device->component<kivo::MessageBoxes>().answer(IDOK);
}

TEST_F(PanelTest, TheCrossInTheTitleBandEndsThePanel)
{
    auto panel = start_panel(*device);
    RECT place {};
    GetWindowRect(msg_panel_window(), &place);
    // Beside the cross the band does nothing.
    device->component<kivo::TouchInput>().tap(place.right - 40, place.top + 10);
    device->run_until_idle();
    EXPECT_FALSE(panel->ended());
    device->component<kivo::TouchInput>().tap(place.right - 10, place.top + 10);
    device->run_until_idle();
    EXPECT_TRUE(panel->ended());
    // After the posted WM_CLOSE the panel's window is gone.
    EXPECT_EQ(msg_panel_window(), nullptr);
}

} // namespace
