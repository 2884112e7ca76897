#pragma once

// A screen of the phone link that the main panel shows, hides and closes. WM_PHONE_SHOWHIDE shows
// or hides it (wParam the show command) and then its open child. WM_PHONE_CLOSE marks it closing,
// so that it opens no further child, hands the request to its open child first and then ends it as
// the screen answers a close request. Either message answers 0.

#include "phone/core/PhoneScreen.h"

class CPanelScreen : public CPhoneScreen {
protected:
    using CPhoneScreen::CPhoneScreen;

    // The screen's answer to a close request.
    virtual void OnCloseRequest() = 0;

    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
};
