// The panel against the real phone link: started by "Start", subscribed by "Register Wnd", and
// every kind of request answered or carried out, with and without a phone, until "Close" ends it.

#include "companions/msgpanel/tests/VoxlaneMsgTest.h"
#include "phone/app/tests/DialdeckTest.h"

#include "platform/storage/ProgramImages.h"

#include <gmock/gmock.h>

#include <functional>

using namespace dialdeck::test;
using namespace voxlanemsg::test;

namespace {

// Fixture for the panel driving the phone link on one device; its helpers read back what the link
// did, which boxes the panel showed and whether the panel is among the link's subscribers.
class PhoneLinkTest : public DialdeckTest {
public:
    PhoneLinkTest()
    {
        // The panel is registered and the program images installed before any process starts.
        // Every box is answered with OK, so box_texts records each box without a step having to
        // dismiss it.
        register_voxlanemsg(*device);
        device->component<kivo::ProgramImages>().install();
        answer_boxes(*device);
    }

    // The texts of the boxes shown since the last call.
    std::vector<std::string> new_boxes()
    {
        auto texts = box_texts(*device);
        // The min keeps the start inside the list: with 3 boxes seen and 5 shown, the step gets
        // the last 2. If the list ever held fewer than were seen, it gets none instead of a start
        // past the end.
        std::vector<std::string> fresh(texts.begin() + static_cast<std::ptrdiff_t>(std::min(m_boxes_seen, texts.size())), texts.end());
        m_boxes_seen = texts.size();
        return fresh;
    }

    // How many manager calls of the phone link's process were made to an entry.
    size_t calls_to(kivo::Process& process, const std::string& entry)
    {
        auto calls = manager_calls(process);
        // A call counts when its text starts with the entry followed by "(", whatever arguments
        // follow; "ZOL_Dial" thus counts "ZOL_Dial(10086)" but not a call to a longer name that
        // merely begins the same way.
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](auto& call) { return call.rfind(entry + "(", 0) == 0; }));
    }

    // True when the link's subscriber list, as panel() exposes it for that process, holds an entry
    // titled with the panel's window title; "Register Wnd" must add it and "Unregister Wnd" remove
    // it.
    bool subscribed(kivo::Process& process)
    {
        for (auto& entry : panel(process).Subscribers().Entries()) {
            if (std::u16string(entry.title) == VOXLANEMSG_WINDOW_TITLE)
                return true;
        }
        return false;
    }

private:
    // How many box texts new_boxes has already handed out; it starts at 0, so the first call
    // returns every box shown since the fixture was made.
    size_t m_boxes_seen = 0;
};

// The one box text a function query gets: the heading, then a line "name: answer" for each of the
// six functions, ending with "GPRS: " and the answer and no line break after it.
std::string all_answers(const char* answer)
{
    std::string text = "InMsg_QueryFuction:";
    for (const char* function : { "Phonebook", "Call Log", "Send SMS", "Get SMS", "File", "GPRS" })
        text += std::string("\n") + function + ": " + answer;
    return text;
}

TEST_F(PhoneLinkTest, ThePanelDrivesThePhoneLinkThroughEveryKindOfRequest)
{
    start_panel(*device);
    // "Start" is tapped like a finger while the panel is alone on the screen. The link must then
    // run from its image with "-h" alone on its command line, and after settling its window exists
    // but is hidden and the phone is connected.
    tap_button(*device, IDC_BTN_START);
    auto link = device->find_process(dialdeck_image_path);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->command_line(), u"-h");
    settle();
    ASSERT_NE(FindWindow(nullptr, u"ZOL_VOXLANE"), nullptr);
    EXPECT_FALSE(IsWindowVisible(FindWindow(nullptr, u"ZOL_VOXLANE")));
    EXPECT_EQ(phones().connected_phone(), dana);

    struct Step {
        const char* what;
        int button;
        std::function<void(PhoneLinkTest&, kivo::Process&)> check;
    };
    // The order carries state from step to step. Subscribing comes first so that later answers
    // reach the panel as boxes, Bluetooth goes off before the query that must fail without a
    // phone, and "Close" is last because it ends the link's process.
    const Step steps[] = {
        { "subscribed", IDC_BTN_REGISTERWND,
            [](PhoneLinkTest& t, kivo::Process& p) {
                EXPECT_TRUE(t.subscribed(p));
                EXPECT_TRUE(t.new_boxes().empty());
            } },
        { "call status", IDC_BTN_GETCALLSTATUS,
            [](PhoneLinkTest& t, kivo::Process&) { EXPECT_EQ(t.new_boxes(), std::vector<std::string> { "OutMsg_DialerStatus : DS_STANDBY" }); } },
        { "Bluetooth's state", IDC_BTN_GETBTPOWER,
            [](PhoneLinkTest& t, kivo::Process&) { EXPECT_EQ(t.new_boxes(), std::vector<std::string> { "OutMsg_BTPowerStatus : Power ON" }); } },
        { "missed calls", IDC_BTN_GETMISSCALL,
            [](PhoneLinkTest& t, kivo::Process&) { EXPECT_EQ(t.new_boxes(), std::vector<std::string> { "OutMsg_GetMissedCall: No Missed call" }); } },
        { "shown", IDC_BTN_SHOW, [](PhoneLinkTest&, kivo::Process&) { EXPECT_TRUE(IsWindowVisible(FindWindow(nullptr, u"ZOL_VOXLANE"))); } },
        { "hidden", IDC_BTN_HIDE, [](PhoneLinkTest&, kivo::Process&) { EXPECT_FALSE(IsWindowVisible(FindWindow(nullptr, u"ZOL_VOXLANE"))); } },
        { "dial pad open", IDC_BTN_SHOWDIALPAD, [](PhoneLinkTest& t, kivo::Process& p) { EXPECT_NE(t.app(p).WindowOf(WindowRef::DialPad), nullptr); } },
        { "dial pad closed", IDC_BTN_HIDEDIALPAD, [](PhoneLinkTest& t, kivo::Process& p) { EXPECT_EQ(t.app(p).WindowOf(WindowRef::DialPad), nullptr); } },
        { "functions", IDC_BTN_QUERYFUNCTION,
            [](PhoneLinkTest& t, kivo::Process&) { EXPECT_EQ(t.new_boxes(), std::vector<std::string> { all_answers("Supported") }); } },
        { "dialled", IDC_BTN_DIALOUT,
            [](PhoneLinkTest& t, kivo::Process& p) {
                // The dial request must already be among the manager calls before any time passes;
                // the call state is read only after settling.
                auto calls = t.manager_calls(p);
                EXPECT_NE(std::find(calls.begin(), calls.end(), "ZOL_Dial(10086)"), calls.end());
                t.settle();
                EXPECT_EQ(t.app(p).GetCallState(), 3);
            } },
        // From here on the phone link also tells its subscribers of each change of the call.
        { "hung up", IDC_BTN_HANGUP,
            [](PhoneLinkTest& t, kivo::Process& p) {
                EXPECT_EQ(t.calls_to(p, "ZOL_HangupCall"), 1u);
                t.settle();
                auto boxes = t.new_boxes();
                // The hang-up must report standby to subscribers, and no box of this step may be
                // an error report.
                EXPECT_THAT(boxes, testing::Contains("OutMsg_DialerStatus : DS_STANDBY"));
                EXPECT_THAT(boxes, testing::Not(testing::Contains(testing::StartsWith("OutMsg_Error"))));
            } },
        { "dial-up up", IDC_BTN_GPRSCONNECT,
            [](PhoneLinkTest& t, kivo::Process& p) {
                t.settle();
                EXPECT_EQ(t.calls_to(p, "ZOL_GPRSConnection"), 1u);
                EXPECT_TRUE(t.phones().dial_up_open());
            } },
        { "dial-up down", IDC_BTN_GPRSDISCONNECT,
            [](PhoneLinkTest& t, kivo::Process& p) {
                t.settle();
                EXPECT_EQ(t.calls_to(p, "ZOL_GPRSDisconnection"), 1u);
                EXPECT_FALSE(t.phones().dial_up_open());
            } },
        { "Bluetooth off", IDC_BTN_BTPOWEROFF,
            [](PhoneLinkTest& t, kivo::Process&) {
                t.settle();
                EXPECT_FALSE(t.phones().radio_power());
                EXPECT_THAT(t.new_boxes(), testing::Contains("OutMsg_BTPowerStatus : Power Off"));
            } },
        { "functions without a phone", IDC_BTN_QUERYFUNCTION,
            [](PhoneLinkTest& t, kivo::Process&) { EXPECT_EQ(t.new_boxes(), std::vector<std::string> { all_answers("Query Failed") }); } },
        { "Bluetooth on", IDC_BTN_BTPOWERON,
            [](PhoneLinkTest& t, kivo::Process&) {
                t.settle();
                EXPECT_TRUE(t.phones().radio_power());
                // Power back on must reconnect the same phone that was connected at the start, and
                // the panel hears "Power ON" again.
                EXPECT_EQ(t.phones().connected_phone(), dana);
                EXPECT_THAT(t.new_boxes(), testing::Contains("OutMsg_BTPowerStatus : Power ON"));
            } },
        { "unsubscribed", IDC_BTN_UNREGISTERWND, [](PhoneLinkTest& t, kivo::Process& p) { EXPECT_FALSE(t.subscribed(p)); } },
        { "no more answers", IDC_BTN_GETCALLSTATUS, [](PhoneLinkTest& t, kivo::Process&) { EXPECT_TRUE(t.new_boxes().empty()); } },
        { "closed", IDC_BTN_CLOSE,
            [](PhoneLinkTest& t, kivo::Process& p) {
                t.settle();
                EXPECT_TRUE(p.ended());
                EXPECT_EQ(FindWindow(nullptr, u"ZOL_VOXLANE"), nullptr);
            } },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The phone link's screens cover the whole screen when they show, its dial pad as a
        // topmost window, so the buttons are clicked as the keyboard would, not tapped.
        SendMessage(GetDlgItem(msg_panel_window(), step.button), BM_CLICK, 0, 0);
        // Each check sees the device once every thread waits; checks that need time to pass call
        // settle themselves.
        device->run_until_idle();
        step.check(*this, *link);
    }
}

} // namespace
