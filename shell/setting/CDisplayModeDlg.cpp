/*
 * Shows two options, each 0 or 1, taken from fields 5 and 6 of the settings record: OnInitDialog
 * reads them, the four arrow buttons reach Step through OnCommand, DrawValue shows the chosen
 * label, and OnOK writes both back before ending. Cancel ends without touching the record, so
 * edits made on the page are then dropped.
 */
#include "shell/setting/CDisplayModeDlg.h"

#include <algorithm>

namespace {

// The record's fields of the two options, picker by picker.
constexpr size_t option_fields[picker_count] = { 5, 6 };

} // namespace

CDisplayModeDlg::CDisplayModeDlg(CWnd* parent)
    : CPickerPage(IDD_DISPLAY_MODE, IDB_DISPLAY_MODE_BACKGROUND, parent, NotifyRule::none,
        { { IDC_LAYOUT_DOWN, IDC_LAYOUT_UP }, { IDC_PRIORITY_DOWN, IDC_PRIORITY_UP } })
{
}

BOOL CDisplayModeDlg::OnInitDialog()
{
    CPickerPage::OnInitDialog();
    PlacePage();
    SetUpPickers();
    for (int picker = 0; picker < picker_count; ++picker)
        m_nValues[picker] = std::clamp(Record()[option_fields[picker]], 0, 1);
    return TRUE;
}

void CDisplayModeDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    DrawBackground();
    DrawPicker(0);
    DrawPicker(1);
    EndPaint(m_hWnd, &paint);
}

void CDisplayModeDlg::DrawValue(int picker, int, int)
{
    // Picker 0 takes its label from layout_labels, every other picker from priority_labels. The
    // value is always 0 or 1 here, because both OnInitDialog and Step clamp it.
    DrawLabel(picker, (picker == 0 ? layout_labels : priority_labels)[m_nValues[picker]]);
}

BOOL CDisplayModeDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_LAYOUT_DOWN:
            Step(0, -1);
            return TRUE;
        case IDC_LAYOUT_UP:
            Step(0, 1);
            return TRUE;
        case IDC_PRIORITY_DOWN:
            Step(1, -1);
            return TRUE;
        case IDC_PRIORITY_UP:
            Step(1, 1);
            return TRUE;
        default:
            break;
        }
    }
    return CPickerPage::OnCommand(wparam, lparam);
}

void CDisplayModeDlg::Step(int picker, int step)
{
    // There is no wrap: up from 1 stays at 1 and down from 0 stays at 0. The picker still gets the
    // focus and is redrawn.
    m_nValues[picker] = std::clamp(m_nValues[picker] + step, 0, 1);
    MoveFocus(picker);
    DrawPicker(picker);
}

void CDisplayModeDlg::OnOK()
{
    // Kept in the record in memory; the program writes it when it ends.
    for (int picker = 0; picker < picker_count; ++picker)
        Record()[option_fields[picker]] = m_nValues[picker];
    // Both values are written before the page ends.
    EndDialog(IDOK);
}

void CDisplayModeDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}
