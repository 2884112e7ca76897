#include "phone/screens/PhoneScreenResources.h"

#include "platform/include/program_services.h"

void AddPhoneScreenDialogs()
{
    auto& templates = kivo::dialog_templates();
    HINSTANCE module = AfxGetResourceHandle();
    if (templates.find(module, IDD_PROGRESSDLG_PHONE))
        return;
    // The skin's "panel" "rect" places and sizes the pages when they open.
    for (UINT page : { IDD_PHONE_LIST, IDD_CALL_LOG, IDD_PHONE_NUMBER, IDD_CALL_LOG_INFO, IDD_SMS, IDD_PHONE_MANAGER })
        templates.add(module, { page, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", {}, true });
    for (UINT page : { IDD_SETTING, IDD_SET_INFO })
        templates.add(module, { page, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", {}, true });
    // 298 by 67 dialog units; the skin moves the bar and centres the box on its owner.
    templates.add(module,
        { IDD_PROGRESSDLG_PHONE, WS_POPUP, 0, { 0, 0, 298, 67 }, u"",
            { { IDCANCEL, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 120, 44, 178, 62 }, 0 },
                { IDC_PROGRESS_BAR, u"msctls_progress32", u"", WS_CHILD | WS_VISIBLE, { 12, 26, 286, 40 }, 0 } },
            false });
    for (UINT download : { IDD_PROGRESSDLG_PBK, IDD_PROGRESSDLG_SMS })
        templates.add(module,
            { download, WS_POPUP, 0, { 0, 0, 298, 67 }, u"",
                { { IDC_PROGRESS_BAR, u"msctls_progress32", u"", WS_CHILD | WS_VISIBLE, { 12, 26, 286, 40 }, 0 } }, false });
    // The file manager's page and the file copy's box, the search and pairing box's shape.
    templates.add(module, { IDD_FILE_MANAGER, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", {}, true });
    templates.add(module,
        { IDD_PROGRESSDLG_FILE, WS_POPUP, 0, { 0, 0, 298, 67 }, u"",
            { { IDCANCEL, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 120, 44, 178, 62 }, 0 },
                { IDC_PROGRESS_BAR, u"msctls_progress32", u"", WS_CHILD | WS_VISIBLE, { 12, 26, 286, 40 }, 0 } },
            false });
    // Pages with the message text box, which the screens place on their skin's "st_SMSText".
    for (UINT page : { IDD_SMS_VIEW, IDD_INCOMING_SMS })
        templates.add(module,
            { page, WS_POPUP, 0, { 0, 0, 480, 272 }, u"",
                { { IDC_SMS_TEXT, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, { 0, 0, 10, 10 }, 0 } }, true });
}
