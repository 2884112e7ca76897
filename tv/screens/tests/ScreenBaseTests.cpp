// What every TV screen shares: the close codes, the climb, the strict hit test, the double tap and
// the texts of the language current when painting.

#include "platform/kernel/Process.h"
#include "platform/kernel/tests/TestDevice.h"
#include "shell/notify/KivoNotify.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/CTvScreen.h"

#include "platform/gdi/Gdi.h"
#include "platform/include/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr UINT screen_template = 900;
constexpr UINT open_child = WM_APP + 1;

// A screen that, once up, runs what the test gives it (posting itself messages, opening a child).
class ProbeScreen : public CTvScreen {
public:
    explicit ProbeScreen(std::function<void(ProbeScreen&)> onOpen, CWnd* parent = nullptr)
        : CTvScreen(screen_template, parent)
        , m_onOpen(std::move(onOpen))
    {
    }
    BOOL OnInitDialog() override
    {
        CTvScreen::OnInitDialog();
        PlaceFullScreen();
        m_onOpen(*this);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == open_child) {
            INT_PTR result = m_child();
            if (!EndIfClosing(result))
                furtherWork = true;
            return 0;
        }
        return CTvScreen::WindowProc(message, wParam, lParam);
    }
    using CTvScreen::DrawCentredTitle;

    std::function<INT_PTR()> m_child;
    bool furtherWork = false;

private:
    std::function<void(ProbeScreen&)> m_onOpen;
};

class ScreenConventions : public ::testing::Test {
protected:
    // Runs `body` as a program of its own on the device, with the probe screen's template.
    void run(std::function<void()> body)
    {
        device->programs().add(u"\\NAND\\App\\Probe.exe", [body](std::u16string_view) {
            device_templates().add(AfxGetResourceHandle(),
                { screen_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 320, 180 }, u"", {}, false });
            body();
            return 0;
        });
        DWORD error = 0;
        auto process = device->create_process(u"\\NAND\\App\\Probe.exe", u"", error);
        ASSERT_TRUE(process) << error;
        device->run_until([&] { return process->ended(); }, 10000);
        ASSERT_TRUE(process->ended());
    }
    static DialogTemplates& device_templates() { return Device::current().component<DialogTemplates>(); }

    std::unique_ptr<Device> device = make_test_device();
};

} // namespace

TEST_F(ScreenConventions, TheHomeScreensCloseCodesEndAScreenWithMsgExit)
{
    struct Case {
        WPARAM code;
        INT_PTR result;
    } cases[] = {
        { APP_USB_CONNECTED, MSG_EXIT },
        { APP_CLOSE, MSG_EXIT },
        // Any other code is the screen's own business: it stays until it is cancelled.
        { 6, IDCANCEL },
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.code);
        INT_PTR result = 0;
        run([&] {
            ProbeScreen screen([&](ProbeScreen& self) {
                self.PostMessage(WM_KIVO_NOTIFY, c.code, 0);
                self.PostMessage(WM_COMMAND, IDCANCEL, 0);
            });
            result = screen.DoModal();
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(ScreenConventions, AnOpenerEndsAtOnceWhenItsScreenEndedWithMsgExit)
{
    struct Case {
        WPARAM childCode;
        INT_PTR openerResult;
        bool furtherWork;
    } cases[] = {
        { APP_CLOSE, MSG_EXIT, false },
        { 6, IDCANCEL, true },
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.childCode);
        INT_PTR result = 0;
        bool furtherWork = false;
        run([&] {
            ProbeScreen opener([&](ProbeScreen& self) { self.PostMessage(open_child); });
            opener.m_child = [&] {
                ProbeScreen child(
                    [&](ProbeScreen& self) {
                        self.PostMessage(WM_KIVO_NOTIFY, c.childCode, 0);
                        self.PostMessage(WM_COMMAND, IDCANCEL, 0);
                    },
                    &opener);
                INT_PTR childResult = child.DoModal();
                // The opener goes on only when its child did not close the program.
                opener.PostMessage(WM_COMMAND, IDCANCEL, 0);
                return childResult;
            };
            result = opener.DoModal();
            furtherWork = opener.furtherWork;
        });
        EXPECT_EQ(result, c.openerResult);
        EXPECT_EQ(furtherWork, c.furtherWork);
    }
}

TEST(ScreenHitTest, OnlyPointsStrictlyInsideHit)
{
    const RECT row { 11, 81, 215, 117 };
    struct Case {
        CPoint point;
        bool hit;
    } cases[] = {
        { { 12, 82 }, true },
        { { 214, 116 }, true },
        { { 11, 90 }, false },
        { { 215, 90 }, false },
        { { 100, 81 }, false },
        { { 100, 117 }, false },
    };
    for (auto c : cases)
        EXPECT_EQ(CTvScreen::HitInside(row, c.point), c.hit) << c.point.x << "," << c.point.y;
}

TEST(ScreenDoubleTap, ASecondPressWithin401MsIsADoubleTapAndIsNotRemembered)
{
    CDoubleTap taps;
    EXPECT_FALSE(taps.Press(1000));
    EXPECT_TRUE(taps.Press(1400));
    // Measured from the remembered press, not from the double tap.
    EXPECT_FALSE(taps.Press(1401));
    EXPECT_TRUE(taps.Press(1500));
    EXPECT_FALSE(taps.Press(5000));
    // Right across the wrap of the tick count.
    CDoubleTap wrapping;
    EXPECT_FALSE(wrapping.Press(0xFFFFFF00u));
    EXPECT_TRUE(wrapping.Press(0x00000010u));
}

TEST_F(ScreenConventions, TextsFollowTheLanguageAndTitlesAreCentredOnTheirBar)
{
    static const TvText warning { u"警告", u"Warning" };
    device->component<Gdi>().draw_log().set_recording(true);
    std::vector<std::u16string> drawn;
    for (int language : { 0, 1 }) {
        run([&] {
            g_nDtvLanguage() = language;
            ProbeScreen screen([&](ProbeScreen& self) {
                self.DrawCentredTitle(warning.Get(), 132, 216, 76, 25);
                self.PostMessage(WM_COMMAND, IDCANCEL, 0);
            });
            screen.DoModal();
        });
    }
    for (auto& entry : device->component<Gdi>().draw_log().entries()) {
        if (entry.call != "DrawText" || entry.text.empty())
            continue;
        drawn.push_back(entry.text);
        // As much room on either side of the text's box within the bar.
        EXPECT_LE(std::abs((entry.rect.left - 132) - (132 + 216 - entry.rect.right)), 1) << std::string(entry.text.begin(), entry.text.end());
        EXPECT_EQ(entry.rect.top, 76);
    }
    EXPECT_EQ(drawn, (std::vector<std::u16string> { u"警告", u"Warning" }));
}
