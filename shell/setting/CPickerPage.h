#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/ScreenPageResources.h"
#include "support/SettingRecord.h"

// A page that edits two values, each in a picker: a frame showing the value between a left and a
// right arrow. The picker with the focus has the lit frame; a tap inside a picker gives it the
// focus, and stepping a value with its arrows moves the focus to it too. The page's class says
// what a value looks like in its frame and what the arrows, OK and Cancel do.
class CPickerPage : public CSettingPage {
public:
    // The arrows' control ids, left and right, picker by picker.
    using ArrowIds = UINT[picker_count][2];

    CPickerPage(UINT template_id, UINT background_id, CWnd* parent, NotifyRule, const ArrowIds&);

    void OnLButtonDown(UINT flags, CPoint) override;

    // The picker whose tap area holds the point, its bounds excluded; -1 for none.
    static int PickerAt(CPoint);

    // Which picker has the focus, 0 or 1.
    int m_nFocus = 0;

protected:
    // The settings record the page edits.
    static SettingRecord& Record();

    // In OnInitDialog: the background and frames, the four arrows, OK with the confirm pictures
    // and Cancel with the back pictures, and the focus on picker 0.
    void SetUpPickers();
    // The background at (0, 0).
    void DrawBackground();
    // The picker's frame (lit when it has the focus) and its value over it.
    void DrawPicker(int picker);
    // Gives the picker the focus, redrawing the one that had it; false when it had it already.
    bool MoveFocus(int picker);
    // A value's label, white and centred in its picker.
    void DrawLabel(int picker, const char16_t* text);

    // What the value of the picker looks like, drawn over its frame at (left, top).
    virtual void DrawValue(int picker, int left, int top) = 0;

    CBitmap m_Background;

private:
    UINT m_background_id;
    UINT m_arrow_ids[picker_count][2];
    CBitmap m_Frames[2];
    CBitmapButton m_Arrows[picker_count][2];
    CBitmapButton m_OK;
    CBitmapButton m_Cancel;
};
