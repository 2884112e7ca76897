/*
 * Checks that notifications and colour requests from a control go first to the control's own
 * object, reflected back by the parent's base handlers, and reach the parent's own code only when
 * that object declines. ClickList and RedStatic answer for themselves, while RecordingParent calls
 * the base handler first and records what is left to it. A dialog's own CTLCOLOR_DLG answer sets
 * its background without changing its static.
 */
#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/gdi/tests/TestColours.h"
#include "platform/gwes/TouchInput.h"

#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// A list that handles its own clicks.
class ClickList : public CListCtrl {
public:
    // Answering TRUE with result 1 marks the click handled, so the parent's base call returns TRUE
    // and nothing is recorded.
    BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lparam)->code == NM_CLICK) {
            ++clicks;
            *result = 1;
            return TRUE;
        }
        return CListCtrl::OnChildNotify(message, wparam, lparam, result);
    }
    int clicks = 0;
};

// A static that paints on its own colour.
class RedStatic : public CStatic {
public:
    // Reflected colour request: records the kind, sets red behind the text and gives its red brush
    // for the rest.
    HBRUSH CtlColor(CDC* dc, UINT kind) override
    {
        kinds.push_back(kind);
        dc->SetBkColor(red);
        return m_brush;
    }
    CBrush m_brush { red };
    std::vector<UINT> kinds;
};

// A parent that handles what its controls leave to it, as programs write it: the default first.
class RecordingParent : public CWnd {
public:
    BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) override
    {
        // The base call offers the notification to the sending control's object first; TRUE means
        // that object took it.
        if (CWnd::OnNotify(wparam, lparam, result))
            return TRUE;
        // The lists' paints ask about custom drawing too; the clicks are what is looked at.
        if (reinterpret_cast<LPNMHDR>(lparam)->code == NM_CLICK)
            notified.push_back(static_cast<int>(wparam));
        // Everything else counts as handled here.
        return TRUE;
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override
    {
        // A non-null brush means the control's own object answered, so the parent's blue is not
        // used.
        if (HBRUSH reflected = CWnd::OnCtlColor(dc, control, kind))
            return reflected;
        coloured.push_back(control->GetDlgCtrlID());
        dc->SetBkColor(blue);
        return m_brush;
    }
    CBrush m_brush { blue };
    std::vector<int> notified;
    std::vector<int> coloured;
};

using Reflection = ScreenTest;

} // namespace

TEST_F(Reflection, NotificationGoesToTheControlsObjectFirstThenToTheParent)
{
    RecordingParent parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    ClickList own;
    own.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1);
    CListCtrl plain;
    plain.Create(WS_CHILD | WS_VISIBLE, CRect(240, 0, 440, 200), &parent, 2);
    for (CListCtrl* list : { static_cast<CListCtrl*>(&own), &plain }) {
        list->InsertColumn(0, u"name", 0, 200);
        list->InsertItem(0, u"one");
    }
    auto& touch = device->component<TouchInput>();
    // x 100 falls on the own list, x 340 on the plain one.
    for (int x : { 100, 340 }) {
        touch.tap(x, 30);
        drain();
    }
    EXPECT_EQ(own.clicks, 1);
    EXPECT_EQ(parent.notified, std::vector<int> { 2 }) << "only the plain list's click reaches the parent";
    parent.DestroyWindow();
}

TEST_F(Reflection, ControlColouringItselfWinsOverItsParent)
{
    RecordingParent parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    RedStatic own;
    own.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1);
    CStatic plain;
    plain.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 60, 110, 90), &parent, 2);
    parent.UpdateWindow();
    own.UpdateWindow();
    plain.UpdateWindow();
    drain();
    EXPECT_EQ(pixels_not({ 10, 10, 110, 40 }, red), 0);
    EXPECT_EQ(pixels_not({ 10, 60, 110, 90 }, blue), 0);
    // Only the plain static, id 2, left its colour to the parent.
    EXPECT_EQ(parent.coloured, std::vector<int> { 2 });
    ASSERT_FALSE(own.kinds.empty());
    EXPECT_EQ(own.kinds.back(), CTLCOLOR_STATIC);

    // The other kinds travel the same way, as a control asking its parent would send them.
    CClientDC dc(&own);
    for (UINT message : { WM_CTLCOLORBTN, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX }) {
        auto answer = parent.SendMessage(message, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(own.m_hWnd));
        EXPECT_EQ(answer, reinterpret_cast<LRESULT>(static_cast<HBRUSH>(own.m_brush))) << message;
        // Kinds follow the messages in order from WM_CTLCOLORMSGBOX: WM_CTLCOLORBTN minus it is 3,
        // which is CTLCOLOR_BTN.
        EXPECT_EQ(own.kinds.back(), message - WM_CTLCOLORMSGBOX);
        answer = parent.SendMessage(message, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(plain.m_hWnd));
        // The plain static gets the parent's blue brush for every kind.
        EXPECT_EQ(answer, reinterpret_cast<LRESULT>(static_cast<HBRUSH>(parent.m_brush))) << message;
    }
    parent.DestroyWindow();
}

TEST_F(Reflection, DialogBackgroundComesFromItsDialogColourAnswer)
{
    constexpr UINT template_id = 140;
    device->component<DialogTemplates>().add(AfxGetResourceHandle(),
        { template_id, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 480, 272 }, u"green",
            { { 1, WC_STATIC, u"", WS_VISIBLE, { 10, 10, 110, 40 }, 0 } }, true });
    class GreenDialog : public CDialog {
    public:
        HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override
        {
            // Only the dialog's own background is answered here; the static's request goes to the
            // default.
            if (kind == CTLCOLOR_DLG)
                return m_brush;
            return CDialog::OnCtlColor(dc, control, kind);
        }
        CBrush m_brush { green };
    } dialog;
    ASSERT_TRUE(dialog.Create(template_id));
    dialog.UpdateWindow();
    drain();
    // Checked from y 50 down, clear of the static at 10 to 40.
    EXPECT_EQ(pixels_not({ 0, 50, 480, 272 }, green), 0);
    // The static keeps the application's dialog colour.
    EXPECT_EQ(pixels_not({ 10, 10, 110, 40 }, RGB(192, 192, 192)), 0);
    dialog.DestroyWindow();
}
