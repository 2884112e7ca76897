#include "shell/hubscreen/tests/HubscreenTest.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Process.h"
#include "platform/storage/ProgramImages.h"
#include "programs/nav/NavigationStandIn.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Fake {
    const char16_t* image;
    const char16_t* title;
};
// Kept as its own constant, so the loop in TapsOutsideTheIconsAndTheDeadTelevisionIcon can pick
// out this entry by comparing pointers.
constexpr const char16_t* phone_link_fake = u"\\NAND\\App\\BT\\Voxlane.exe";
// Each image path is where the page is expected to start a program, and each title is the window
// the tests look for.
constexpr Fake fakes[] = {
    { u"\\NAND\\App\\Telvix.exe", u"Telvix" },
    { phone_link_fake, u"ZOL_VOXLANE" },
    { u"\\NAND\\App\\Melodo.exe", u"audio" },
    { u"\\NAND\\App\\Flickro.exe", u"video" },
    { u"\\NAND\\App\\Glimmo.exe", u"photo" },
    { u"\\NAND\\App\\setting.exe", u"setting" },
};

// The page with fake programs in the program table, the navigation's stand-in on the card, and
// the start-up card check done.
class LaunchTest : public HubscreenTest {
protected:
    LaunchTest()
    {
        // Runs after the base constructor has already set up the device. The images are installed
        // only after every fake is in the program table.
        register_navigation(*device);
        for (auto& fake : fakes)
            add_fake(fake.image, fake.title);
        device->component<ProgramImages>().install();
    }

    // By then the page has also started the phone link's fake hidden and subscribed to it; the
    // subscription's copy is forgotten.
    HWND start_page()
    {
        HWND page = start();
        device->advance(2000); // the card check, and the first activation's tap interval
        g_copies.clear();
        return page;
    }
    // Taps once the last tap's interval has passed.
    void tap_later(int x, int y)
    {
        // 10,100 ms passes the 10 s hold that follows a successful start, as
        // DebounceAfterSuccessfulAndFailedStarts shows.
        device->advance(10100);
        tap(x, y);
    }
    bool started(const char16_t* image)
    {
        for (auto& line : debug_lines(*device)) {
            if (line.find(to_utf8(image)) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(LaunchTest, EachIconStartsItsProgram)
{
    struct Case {
        POINT point;
        const char16_t* title;
    };
    // Taps on the rectangles' far corners: the bounds are inclusive.
    const Case cases[] = {
        { { 180, 147 }, NAVI_WINDOW_TITLE },
        { { 200, 45 }, u"Telvix" },
        { { 380, 147 }, u"ZOL_VOXLANE" },
        { { 50, 157 }, u"audio" },
        { { 230, 259 }, u"video" },
        { { 250, 200 }, u"photo" },
        { { 430, 259 }, u"setting" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.title));
        // start_over repeats only the base set-up, so the navigation, fakes and images are added
        // again here.
        start_over();
        register_navigation(*device);
        for (auto& fake : fakes)
            add_fake(fake.image, fake.title);
        device->component<ProgramImages>().install();
        ASSERT_NE(start_page(), nullptr);
        // Only the phone link's case closes the hidden copy. For every other case the title
        // comparison fails.
        if (HWND hidden = FindWindow(nullptr, PHONELINK_WINDOW_TITLE); hidden && std::u16string_view(c.title) == PHONELINK_WINDOW_TITLE) {
            // The copy the page started hidden goes, so that the tap has to start one.
            SendMessage(hidden, WM_CLOSE, 0, 0);
            device->run_until_idle();
            ASSERT_FALSE(window(c.title));
        }
        tap(c.point.x, c.point.y);
        EXPECT_TRUE(window(c.title));
    }
}

TEST_F(LaunchTest, TapsOutsideTheIconsAndTheDeadTelevisionIcon)
{
    device->component<Board>().set_tuner_fitted(false);
    ASSERT_NE(start_page(), nullptr);
    // (190, 100) lies between icons, (181, 147) is one pixel right of the navigation icon's
    // inclusive far corner (180, 147), and (240, 100) is on the television icon, which is dead
    // without a tuner.
    for (POINT point : { POINT { 190, 100 }, POINT { 181, 147 }, POINT { 240, 100 } }) {
        tap_later(point.x, point.y);
        for (auto& fake : fakes) {
            if (fake.image != phone_link_fake) { // started hidden by the page itself
                EXPECT_FALSE(window(fake.title)) << point.x;
            }
        }
        EXPECT_FALSE(window(NAVI_WINDOW_TITLE));
    }
}

TEST_F(LaunchTest, DebounceAfterSuccessfulAndFailedStarts)
{
    ASSERT_NE(start_page(), nullptr);
    // Starts the phone link, whose successful start begins the 10 s hold checked next.
    tap(300, 100); // the phone link: never blocked by another program
    ASSERT_TRUE(window(u"ZOL_VOXLANE"));
    // 9,800 ms after the phone link's start is within the 10 s hold, so the setting tap is
    // dropped. 300 ms later, at 10,100 ms, a tap a little away starts the program.
    device->advance(9800);
    tap(400, 200);
    EXPECT_FALSE(window(u"setting")) << "within 10 s of a successful start";
    device->advance(300);
    tap(410, 210); // apart from the last tap, which a quick second one would make a double click
    EXPECT_TRUE(window(u"setting"));

    PostMessage(FindWindow(nullptr, u"setting"), WM_CLOSE, 0, 0);
    // The forced failure makes the audio tap start nothing. A failed start holds taps for 500 ms,
    // so a tap at 400 ms is dropped and one at 600 ms starts the program.
    device->programs().set_start_failure(u"\\NAND\\App\\Melodo.exe", ERROR_FILE_NOT_FOUND);
    tap_later(100, 200);
    EXPECT_FALSE(window(u"audio"));
    device->programs().set_start_failure(u"\\NAND\\App\\Melodo.exe", 0);
    device->advance(400);
    tap(100, 200);
    EXPECT_FALSE(window(u"audio")) << "within 500 ms of a failed start";
    device->advance(200);
    tap(110, 210);
    EXPECT_TRUE(window(u"audio"));
}

TEST_F(LaunchTest, TapsIgnoredWhileOtherProgramsRun)
{
    ASSERT_NE(start_page(), nullptr);
    tap(140, 100); // the navigation
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    // The user goes back to the home page; the map stays behind it.
    SetWindowPos(FindWindow(nullptr, NAVI_WINDOW_TITLE), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    device->run_until_idle();
    // The television and the audio player may start beside the navigation; video may not.
    tap_later(190 + 50, 100);
    EXPECT_TRUE(window(u"Telvix"));
    tap_later(180, 200);
    EXPECT_FALSE(window(u"video"));
    // Ignored: the next tap counts after 1000 ms (the television still blocks video then).
    PostMessage(FindWindow(nullptr, u"Telvix"), WM_CLOSE, 0, 0);
    PostMessage(FindWindow(nullptr, NAVI_WINDOW_TITLE), WM_CLOSE, 0, 0);
    device->run_until_idle();
    // Closing the programs does not end the 1000 ms hold begun by the refused video tap. A tap at
    // 900 ms is dropped, and one at 1,100 ms starts video.
    device->advance(900);
    tap(180, 200);
    EXPECT_FALSE(window(u"video"));
    device->advance(200);
    tap(190, 210);
    EXPECT_TRUE(window(u"video"));
}

TEST_F(LaunchTest, NavigationWhileTheTelevisionRunsPausesIt)
{
    ASSERT_NE(start_page(), nullptr);
    tap(240, 100);
    ASSERT_TRUE(window(u"Telvix"));
    // Uses tap_later because the television's successful start holds taps for 10 s.
    tap_later(140, 100);
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    using Code = std::pair<WPARAM, LPARAM>;
    // The running television is paused once, and both backlight holds are taken while the
    // navigation runs.
    EXPECT_EQ(g_received[u"Telvix"], (std::vector<Code> { { APP_MEDIA_PAUSE, 0 } }));
    EXPECT_FALSE(backlight().state().backlight_off_allowed);
    EXPECT_FALSE(backlight().state().auto_off_allowed);

    // The navigation reports its close: the television comes back to the front.
    g_received.clear();
    PostMessage(FindWindow(nullptr, NAVI_WINDOW_TITLE), WM_CLOSE, 0, 0);
    device->run_until_idle();
    // On the navigation's close the television gets APP_SWITCH_TV with 1, and the holds stay.
    EXPECT_EQ(g_received[u"Telvix"], (std::vector<Code> { { APP_SWITCH_TV, 1 } }));
    EXPECT_FALSE(backlight().state().backlight_off_allowed) << "the television keeps the holds";
}

TEST_F(LaunchTest, ClosedNavigationReleasesTheHolds)
{
    ASSERT_NE(start_page(), nullptr);
    tap(140, 100);
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    EXPECT_FALSE(backlight().state().auto_off_allowed);
    PostMessage(FindWindow(nullptr, NAVI_WINDOW_TITLE), WM_CLOSE, 0, 0);
    device->run_until_idle();
    // A close reported by the navigation itself releases both holds at once, with no poll needed.
    EXPECT_TRUE(backlight().state().backlight_off_allowed);
    EXPECT_TRUE(backlight().state().auto_off_allowed);
}

TEST_F(LaunchTest, CrashedNavigationIsClosedAtThePoll)
{
    ASSERT_NE(start_page(), nullptr);
    tap(140, 100);
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    // Ends before the first poll, without reporting its close.
    auto navigation = device->find_process(navigation_image_path);
    ASSERT_TRUE(navigation);
    // Ends with exit code 9. The window goes at once, but the holds stay until the page's poll,
    // which has run by 3,100 ms.
    navigation->terminate(9);
    device->run_until_idle();
    EXPECT_FALSE(window(NAVI_WINDOW_TITLE));
    EXPECT_FALSE(backlight().state().auto_off_allowed);
    device->advance(3100);
    EXPECT_TRUE(wrote_debug("hbq: navigation ended without closing"));
    EXPECT_TRUE(backlight().state().auto_off_allowed);
    EXPECT_TRUE(backlight().state().backlight_off_allowed);
}

TEST_F(LaunchTest, MissingNavigationImageStartsNothing)
{
    // With the image deleted, the navigation tap shows the "no gps warning" window with bitmap 230
    // instead.
    ASSERT_TRUE(DeleteFile(std::u16string(navigation_image_path).c_str()));
    ASSERT_NE(start_page(), nullptr);
    tap(140, 100);
    EXPECT_FALSE(window(NAVI_WINDOW_TITLE));
    HWND warning = FindWindow(nullptr, u"no gps warning");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(IsWindowVisible(warning));
    EXPECT_TRUE(device->component<Gdi>().draw_log().last_bitmap(230));
}

TEST_F(LaunchTest, TheNavigationsDialBlockReachesThePhoneLinkAsASentCopy)
{
    HWND page = start_page();
    ASSERT_NE(page, nullptr);
    tap(300, 100); // the phone link
    tap_later(140, 100);
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    ASSERT_TRUE(device->component<NavigationStandIn>().post_to_home(APP_NAVI_DIAL));
    device->run_until_idle();
    std::u16string_view number = NavigationStandIn::dial_number;
    std::string bytes(reinterpret_cast<const char*>(number.data()), (number.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(g_copies[u"ZOL_VOXLANE"], (std::vector<CopyReceived> { { 0, NavigationStandIn::dial_data_kind, bytes } }));
    EXPECT_TRUE(g_copies[HOME_WINDOW_TITLE].empty());

    // Blocks that cannot be read safely go nowhere.
    g_copies.clear();
    // A null block, one of 521 bytes and one with no data pointer are all refused. 520 bytes is
    // the largest block that is forwarded, shown by the next block arriving whole.
    std::string big(521, 'x');
    COPYDATASTRUCT too_big { 7, 521, big.data() };
    COPYDATASTRUCT no_data { 7, 8, nullptr };
    for (LPARAM block : { LPARAM(0), reinterpret_cast<LPARAM>(&too_big), reinterpret_cast<LPARAM>(&no_data) }) {
        PostMessage(page, WM_KIVO_NOTIFY, APP_NAVI_DIAL, block);
        device->run_until_idle();
    }
    EXPECT_TRUE(g_copies.empty());
    EXPECT_TRUE(wrote_debug("hbq: navigation dial block refused"));
    COPYDATASTRUCT largest { 7, 520, big.data() };
    PostMessage(page, WM_KIVO_NOTIFY, APP_NAVI_DIAL, reinterpret_cast<LPARAM>(&largest));
    device->run_until_idle();
    ASSERT_EQ(g_copies[u"ZOL_VOXLANE"].size(), 1u);
    EXPECT_EQ(g_copies[u"ZOL_VOXLANE"][0].bytes, big.substr(0, 520));
}

// Code 17 may come with any value from any program: what cannot be read is refused with its
// debug line, and the home screen (the device's shell) lives on and still forwards live blocks.
TEST_F(LaunchTest, ADialCodeWithAnUnreadableBlockIsRefusedAndTheHomeScreenLivesOn)
{
    HWND page = start_page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(window(u"ZOL_VOXLANE")); // the phone link, started hidden by the page
    // mmap followed by munmap leaves an address that was mapped a moment ago and now is not, so
    // reading through it faults.
    const long page_size = sysconf(_SC_PAGESIZE);
    // A block its sender has given back: the header lies on a page no longer mapped.
    auto* given_back = mmap(nullptr, page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(given_back, MAP_FAILED);
    ASSERT_EQ(munmap(given_back, page_size), 0);
    COPYDATASTRUCT garbage_data { 7, 16, reinterpret_cast<void*>(0xDEADBEEF) };
    COPYDATASTRUCT data_given_back { 7, 16, given_back };
    struct Case {
        const char* what;
        LPARAM block;
    };
    const Case cases[] = {
        { "one", 1 },
        { "0xDEADBEEF", static_cast<LPARAM>(0xDEADBEEF) },
        { "a block given back", reinterpret_cast<LPARAM>(given_back) },
        { "a header whose data is garbage", reinterpret_cast<LPARAM>(&garbage_data) },
        { "a header whose data was given back", reinterpret_cast<LPARAM>(&data_given_back) },
    };
    auto refusals = [&] {
        auto lines = debug_lines(*device);
        return std::count(lines.begin(), lines.end(), "hbq: navigation dial block refused");
    };
    // Each bad block must add exactly one refusal line and leave the page window alive.
    for (auto& c : cases) {
        auto before = refusals();
        PostMessage(page, WM_KIVO_NOTIFY, APP_NAVI_DIAL, c.block);
        device->run_until_idle();
        EXPECT_EQ(refusals(), before + 1) << c.what;
        EXPECT_TRUE(IsWindow(page)) << c.what;
    }
    EXPECT_TRUE(g_copies.empty());

    // A live block after the refusals shows that forwarding still works: the fake gets wParam 0,
    // the sender's kind 7 and the ten bytes.
    std::string number = "0123456789";
    COPYDATASTRUCT live { 7, static_cast<DWORD>(number.size()), number.data() };
    PostMessage(page, WM_KIVO_NOTIFY, APP_NAVI_DIAL, reinterpret_cast<LPARAM>(&live));
    device->run_until_idle();
    EXPECT_EQ(g_copies[u"ZOL_VOXLANE"], (std::vector<CopyReceived> { { 0, 7, number } }));
}

TEST_F(LaunchTest, OneKeySwitchesAskBeforeReplacingAProgram)
{
    struct Case {
        const char* what;
        WPARAM code;
        const char16_t* running; // the program already there, or none
        int answer;              // 0: no question expected
        UINT picture;
        const char16_t* started;
        const char16_t* closed; // the program told to close, or none
    };
    // When a program already runs, the page asks through the "One Key Selection" window, which
    // shows the case's picture. Yes closes the running program with CLOSE_BY_SYSTEM and starts the
    // new one, while no starts the navigation instead.
    const Case cases[] = {
        { "television, nothing runs", APP_SWITCH_TV, nullptr, 0, 0, u"Telvix", nullptr },
        { "television over music, yes", APP_SWITCH_TV, u"audio", IDOK, 216, u"Telvix", u"audio" },
        { "television over music, no", APP_SWITCH_TV, u"audio", IDCANCEL, 216, NAVI_WINDOW_TITLE, nullptr },
        { "music, nothing runs", APP_SWITCH_AUDIO, nullptr, 0, 0, u"audio", nullptr },
        { "music over television, yes", APP_SWITCH_AUDIO, u"Telvix", IDOK, 111, u"audio", u"Telvix" },
        { "music over television, no", APP_SWITCH_AUDIO, u"Telvix", IDCANCEL, 111, NAVI_WINDOW_TITLE, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        register_navigation(*device);
        for (auto& fake : fakes)
            add_fake(fake.image, fake.title);
        device->component<ProgramImages>().install();
        device->component<Gdi>().draw_log().set_recording(true);
        g_received.clear();
        HWND page = start_page();
        ASSERT_NE(page, nullptr);
        // The running program is a second fake started directly, titled as the program the switch
        // would replace.
        if (c.running) {
            ASSERT_NE(start(fake_image, c.running), nullptr);
        }
        PostMessage(page, WM_KIVO_NOTIFY, c.code, 0);
        device->run_until_idle();
        HWND question = FindWindow(nullptr, u"One Key Selection");
        if (c.answer) {
            ASSERT_NE(question, nullptr);
            EXPECT_TRUE(device->component<Gdi>().draw_log().last_bitmap(c.picture));
            // Taps at (400, 225) answer yes and taps at (57, 225) answer no, and either answer
            // removes the question window.
            if (c.answer == IDOK)
                tap(370 + 30, 205 + 20);
            else
                tap(27 + 30, 205 + 20);
            EXPECT_EQ(FindWindow(nullptr, u"One Key Selection"), nullptr);
        } else {
            EXPECT_EQ(question, nullptr);
        }
        EXPECT_TRUE(window(c.started));
        if (c.closed) {
            EXPECT_EQ(g_received[c.closed], (std::vector<std::pair<WPARAM, LPARAM>> { { APP_CLOSE, CLOSE_BY_SYSTEM } }));
        }
    }
}

TEST_F(LaunchTest, ShowNavigationRaisesItOrStartsIt)
{
    HWND page = start_page();
    ASSERT_NE(page, nullptr);
    PostMessage(page, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
    device->run_until_idle();
    ASSERT_TRUE(window(NAVI_WINDOW_TITLE));
    auto& navigation = device->component<NavigationStandIn>();
    EXPECT_TRUE(navigation.received().empty());
    PostMessage(page, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
    device->run_until_idle();
    using Code = std::pair<WPARAM, LPARAM>;
    EXPECT_EQ(navigation.received(), (std::vector<Code> { { APP_SHOW_NAVI, 0 } }));
}

TEST_F(LaunchTest, ClosedProgramsBringTheNavigationBack)
{
    struct Case {
        const char* what;
        LPARAM closed;
        bool television_there;
        bool navigation_shown; // the navigation is asked to come to the front
        bool television_shown;
    };
    // The television's close and a lone music close raise the navigation. With the television
    // there, the music's close shows the television instead, and an unknown id changes nothing.
    const Case cases[] = {
        { "television closed", APPID_TV, false, true, false },
        { "music closed, the television there", APPID_AUDIO, true, false, true },
        { "music closed alone", APPID_AUDIO, false, true, false },
        { "an unknown id", 20, false, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        register_navigation(*device);
        device->component<ProgramImages>().install();
        HWND page = start_page();
        ASSERT_NE(page, nullptr);
        tap(140, 100);
        HWND map = FindWindow(nullptr, NAVI_WINDOW_TITLE);
        ASSERT_NE(map, nullptr);
        // Pushing the map to the bottom keeps it running behind the page, so the close report
        // alone decides whether it is raised.
        SetWindowPos(map, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        tap_later(300, 100); // the phone link's tap finds the navigation's window
        if (c.television_there) {
            ASSERT_NE(start(fake_image, u"Telvix"), nullptr);
        }
        PostMessage(page, WM_KIVO_NOTIFY, APP_CLOSED, c.closed);
        device->run_until_idle();
        auto received = device->component<NavigationStandIn>().received();
        bool asked = std::find(received.begin(), received.end(), std::pair<WPARAM, LPARAM>(APP_SHOW_NAVI, 0)) != received.end();
        EXPECT_EQ(asked, c.navigation_shown);
        if (c.television_there) {
            EXPECT_EQ(IsWindowVisible(FindWindow(nullptr, u"Telvix")) != FALSE, c.television_shown);
        }
    }
}

} // namespace
