#pragma once

// The pair list: the phones paired earlier, as the device file keeps them, a page at a time. The
// user selects one and connects to it (pairing with it again, which makes it the current phone),
// deletes it (the manager forgets it; the file is written when the screen closes), or asks for a
// search, which the opener runs: "Search" ends the screen with IDOK. An acknowledged connection
// ends it with IDCANCEL after setting "Phone" "bConnect" to 1.

#include "phone/core/StoredFiles.h"
#include "phone/screens/PhoneListScreen.h"

class CPairListDlg : public CPhoneListScreen {
public:
    explicit CPairListDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    void ClearDevices(bool blank);
    const DeviceList& Devices() const { return m_devices; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnCloseRequest() override;

private:
    // Answers 0 when the click ended the screen.
    LRESULT OnButtonClick(CLayoutBtn& button);
    void Load();
    void Select(CLayoutBtn& button);
    void DeleteSelected();
    // Answers 0 when the connection ended the screen.
    LRESULT ConnectSelected();
    void OnCallActive(bool busy);
    // "connect" may be used: a device is selected, no call is up, and it is not the phone whose
    // link was lost.
    bool ConnectAllowed();
    void ShowSelection();

    DeviceList m_devices;
    DeviceRecord* m_pSelected = nullptr;
    bool m_bCallBusy = false;
    // The device file is written back only when this visit changed what it read.
    bool m_bLoaded = false;
    bool m_bDeleted = false;
};
