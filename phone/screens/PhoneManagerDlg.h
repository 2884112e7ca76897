#pragma once

// The device manager: it searches for Bluetooth devices as soon as it opens, lists the devices
// found a page at a time, and pairs with the one the user taps, after asking. An acknowledged
// pairing ends it with IDOK, on which its opener asks the main panel to connect. A failed search
// or pairing puts the Bluetooth card through its recovery.

#include "phone/core/StoredFiles.h"
#include "phone/screens/PhoneListScreen.h"

class CPhoneManagerDlg : public CPhoneListScreen {
public:
    explicit CPhoneManagerDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // Frees every device; with `blank` every device button is emptied and disabled.
    void ClearDevices(bool blank);
    const DeviceList& Devices() const { return m_devices; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnCloseRequest() override;

private:
    // Answers 0 when the click ended the screen.
    LRESULT OnButtonClick(CLayoutBtn& button, WPARAM wparam, LPARAM lparam);
    void Search();
    LRESULT ShowFoundDevice();
    // Answers 0 when the pairing ended the screen.
    LRESULT PairWith(CLayoutBtn& button, WPARAM wparam, LPARAM lparam);
    void ShowDevice(CLayoutBtn& button, DeviceRecord* device);

    DeviceList m_devices;
};

// Puts the Bluetooth card of the device through its recovery on the driver "BTD0:"; false when
// the driver cannot be opened.
bool ResetBluetoothCard();
