#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CPickerPage.h"

// The display-mode page, reached only through the main page's hidden control: the two display
// options of the navigation and television programs, each 0 or 1. OK keeps them in the settings
// record (written when the program ends); Cancel leaves the record as it was. It gives no key
// click, shows no battery indicator and does not answer the home screen's notify codes.
class CDisplayModeDlg : public CPickerPage {
public:
    // The labels of each option's two values: the layout (record [5]) and which program comes
    // first (record [6]).
    static constexpr const char16_t* layout_labels[2] = { u"左右顯示", u"前後切換" };
    static constexpr const char16_t* priority_labels[2] = { u"導航/電視同步", u"導航優先" };

    explicit CDisplayModeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnOK() override;
    void OnCancel() override;

    // The two options on the page, 0 or 1.
    int m_nValues[picker_count] = {};

protected:
    void DrawValue(int picker, int left, int top) override;

private:
    // The picker's value one down or up, staying within 0 and 1; the focus moves to it.
    void Step(int picker, int step);
};
