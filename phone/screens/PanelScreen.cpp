/*
 * Routes the main panel's show-hide and close messages to this screen and its open child, and
 * leaves every other message to the phone screen base.
 */
#include "phone/screens/PanelScreen.h"

#include "phone/core/PhoneMessages.h"

LRESULT CPanelScreen::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PHONE_CLOSE:
        m_bClosing = true;
        SendToChild(message, wparam, lparam);
        OnCloseRequest();
        return 0;
    case WM_PHONE_SHOWHIDE:
        ShowWindow(static_cast<int>(wparam));
        SendToChild(message, wparam, lparam);
        return 0;
    default:
        return CPhoneScreen::WindowProc(message, wparam, lparam);
    }
}
