/*
 * Shared machinery for the two-picker pages. SetUpPickers builds the frames and buttons, and
 * DrawPicker draws a frame and then calls the derived class's DrawValue over it. MoveFocus and
 * OnLButtonDown keep m_nFocus and the lit frame in step.
 */
#include "shell/setting/CPickerPage.h"

#include "shell/setting/CSettingApp.h"
#include "shell/setting/ChoicePictures.h"
#include "support/CAppUtil.h"

CPickerPage::CPickerPage(UINT template_id, UINT background_id, CWnd* parent, NotifyRule rule, const ArrowIds& arrows)
    : CSettingPage(template_id, parent, rule)
    , m_background_id(background_id)
{
    // The arrow ids are copied because a braced table passed to the constructor lives only as long
    // as the call.
    for (int picker = 0; picker < picker_count; ++picker) {
        m_arrow_ids[picker][0] = arrows[picker][0];
        m_arrow_ids[picker][1] = arrows[picker][1];
    }
}

SettingRecord& CPickerPage::Record()
{
    // Valid only inside the setting program, whose application object holds the record.
    return GetSettingApp()->m_setting;
}

void CPickerPage::SetUpPickers()
{
    m_nFocus = 0;
    m_Background.LoadBitmap(m_background_id);
    m_Frames[0].LoadBitmap(IDB_PICKER_FOCUSED);
    m_Frames[1].LoadBitmap(IDB_PICKER_OTHER);
    for (int picker = 0; picker < picker_count; ++picker) {
        int y = picker_places[picker].arrow_y;
        SetUpButton(m_Arrows[picker][0], m_arrow_ids[picker][0], IDB_ARROW_LEFT_UP, IDB_ARROW_LEFT_DOWN, left_arrow_x, y,
            arrow_button_size, arrow_button_size);
        SetUpButton(m_Arrows[picker][1], m_arrow_ids[picker][1], IDB_ARROW_RIGHT_UP, IDB_ARROW_RIGHT_DOWN, right_arrow_x,
            y, arrow_button_size, arrow_button_size);
    }
    SetUpConfirmButton(m_OK, IDOK);
    SetUpBackButton(m_Cancel, IDCANCEL);
}

void CPickerPage::DrawBackground()
{
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
}

void CPickerPage::DrawPicker(int picker)
{
    const RECT& area = picker_places[picker].area;
    CAppUtil().DrawBitmap(this, area.left, area.top, 0, 0, 0, 0, &m_Frames[picker == m_nFocus ? 0 : 1]);
    DrawValue(picker, area.left, area.top);
}

bool CPickerPage::MoveFocus(int picker)
{
    if (picker == m_nFocus)
        return false;
    int had = m_nFocus;
    m_nFocus = picker;
    // Only the picker losing the focus is redrawn here; the caller draws the one gaining it.
    DrawPicker(had);
    return true;
}

void CPickerPage::DrawLabel(int picker, const char16_t* text)
{
    const RECT& area = picker_places[picker].area;
    const RECT& box = picker_label_box;
    CAppUtil().DrawText(this, area.left + box.left, area.top + box.top, box.right - box.left, box.bottom - box.top, text,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(255, 255, 255), 0, picker_label_height);
}

int CPickerPage::PickerAt(CPoint point)
{
    for (int picker = 0; picker < picker_count; ++picker) {
        const RECT& area = picker_places[picker].area;
        // The comparisons are strict, so a point exactly on an area's edge belongs to no picker.
        if (point.x > area.left && point.x < area.right && point.y > area.top && point.y < area.bottom)
            return picker;
    }
    return -1;
}

void CPickerPage::OnLButtonDown(UINT flags, CPoint point)
{
    int picker = PickerAt(point);
    if (picker >= 0) {
        // The click sounds for any tap on a picker, even one that already has the focus, and the
        // tap still reaches the base page afterwards.
        Click();
        if (MoveFocus(picker))
            DrawPicker(picker);
    }
    CSettingPage::OnLButtonDown(flags, point);
}
