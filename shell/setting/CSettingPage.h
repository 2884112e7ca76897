#pragma once

#include "platform/include/platform.h"
#include "support/CBatteryIcon.h"
#include "support/CSettingHolder.h"

#include <memory>
#include <utility>

// How a page runs a child page (CSettingPage::RunChild).
struct ChildRun {
    // The opener's key click (ClickWithBacklight) before the child opens.
    bool click = true;
    // The opener's indicator hidden while the child runs and shown again after it.
    bool battery = true;
    // The opener ignores notify messages while the child runs: the child decides when to end.
    bool gate = false;
    // The child's end with 34 ends the opener with 34.
    bool follow_close = true;
};

// What every page of the settings program shares: its place top-most over the whole screen, the
// battery indicator in the top right corner, the home screen's notify codes (the battery codes
// move the indicator; card trouble, a USB connection and the close request end the page with 34),
// the run of a child page (click and indicator around it, and its end with 34 ending this page
// with 34, so that one broadcast ends every open page and the program), and the confirm and back
// buttons. A page derives from it, gives its holder for the key click and places its indicator.
class CSettingPage : public CDialog {
public:
    // The result of a page closed by the home screen's notify codes; its opener ends with it too.
    static constexpr int result_closed_by_system = 34;

    // The timer of each page's battery indicator on that page's window, one per page.
    enum BatteryTimer : UINT {
        battery_timer_date_time = 3,
        battery_timer_system = 4,
        battery_timer_option = 5,
        battery_timer_main = 6,
        battery_timer_screen = 7,
        battery_timer_format_question = 8,
        battery_timer_format_progress = 9,
    };

    // How a page answers WM_KIVO_NOTIFY.
    enum class NotifyRule {
        // The battery codes move its indicator; the closing codes end it with 34.
        battery_and_close,
        // Only the closing codes end it (a notice without an indicator).
        close_only,
        // It does not react (the display-mode page).
        none,
    };

    CSettingPage(UINT template_id, CWnd* parent, NotifyRule = NotifyRule::battery_and_close);

    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    // A page paints its whole area from its pictures.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;

    // Runs a child page modally and answers its result.
    INT_PTR RunChild(CDialog& child, ChildRun = {});
    // Makes a page of the given class with these arguments and this page as its parent, and runs
    // it as a child with the usual click, indicator and closing rule.
    template<typename Page, typename... Arguments>
    INT_PTR OpenPage(Arguments&&... arguments)
    {
        Page page(std::forward<Arguments>(arguments)..., this);
        return RunChild(page);
    }

protected:
    // The holder whose key click the page gives; none by default.
    virtual CSettingHolder* Holder() { return nullptr; }
    // ClickWithBacklight on the page's holder.
    void Click();

    // Whether a notify message reaches the page's rule now: not while a gated child runs.
    virtual bool AcceptsNotify() const { return !m_bChildRunning; }
    virtual void OnKivoNotify(WPARAM code, LPARAM value);

    // Top-most at (0, 0), 480 by 272.
    void PlacePage();
    // The indicator at (420, 15) over the same place of the page's background picture, its first
    // state from the battery driver; drawn by DrawBattery at each paint.
    void CreateBattery(UINT timer_id, UINT background_picture);
    void DrawBattery();

    // The confirm (145, 153) at (405, 60) and back (151, 152) at (405, 215) buttons on the
    // controls of those ids, 68 by 40 and shown.
    void SetUpConfirmButton(CBitmapButton&, UINT id);
    void SetUpBackButton(CBitmapButton&, UINT id);
    // A bitmap button on the control of that id, placed and shown.
    void SetUpButton(CBitmapButton&, UINT id, UINT up, UINT down, int x, int y, int width, int height);

    std::unique_ptr<CBatteryIcon> m_pBattery;
    BOOL m_bChildRunning = FALSE;

private:
    NotifyRule m_rule;
};
