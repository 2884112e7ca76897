#pragma once

// The progress dialog under which the phone link runs the three manager operations that take
// seconds: the Bluetooth device search (mode 0), pairing with one device, which also makes it the
// current phone (mode 1), and fetching the list of the phone's root folder (mode 2). The caller
// sets the mode and its argument, runs the dialog modally and reads one result when it returns.
//
// A pairing that does not finish within 40 s is given up with 2001; a search or a file listing
// can be cancelled. A worker given up is abandoned, never killed: it makes no further manager
// call and changes no list, file or setting (ProgressJob.h).

#include "phone/core/StoredFiles.h"
#include "phone/screens/PhoneFiles.h"
#include "phone/screens/PhoneProgressDlg.h"

class CPhoneProgDlg : public CPhoneProgressDlg {
public:
    enum Mode {
        Search = 0,
        Pair = 1,
        FileListing = 2,
    };

    explicit CPhoneProgDlg(CWnd* parent);

    // Mode 0: the list that receives a copy of each device found, in the order found.
    void SetListMode(int mode, DeviceList* devices);
    // Mode 2: the list that receives the root folder's entries.
    void SetListMode(int mode, FileList* files);
    // Mode 1: the device to pair.
    void SetPairMode(int mode, const DeviceRecord* device);

    // After DoModal: 1 done, 2001 the pairing was given up, else the manager's code.
    int Result() const { return m_nResult; }

    // The manager's inquiry callback: a copy of each device found goes to the open search dialog;
    // the finishing call ends it. Acts only for the open dialog's own search, on whatever thread
    // the manager calls it. Always answers 0.
    static int OnInquiryDevice(DeviceRecord device, int second, int finished);

    // The pairing's time limit in ticks of the bar's timer.
    static constexpr int PAIR_TICK_LIMIT = 200;
    static constexpr UINT BAR_TIMER = 501;
    static constexpr UINT BAR_TICK_MS = 200;
    static constexpr const WCHAR* PAIRING_PIN = u"6158";
    static constexpr const WCHAR* SEARCH_MUTEX = u"Voxlane_SearchMutex";

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    // A device the inquiry callback found, handed over by a send; answers 1 when the dialog took
    // the copy.
    LRESULT OnFoundDevice(WPARAM searchNumber, DeviceRecord* device);
    // Ends the dialog now, its worker given up; a pairing given up answers 2001.
    void GiveUp();
    void OnCloseRequest();

    int m_nMode = Search;
    int m_nPairTicks = 0;
    int m_nBarPos = 0;
    int m_nResult = 1;
    int m_nSearchNumber = 0;
    HWND m_hParent = nullptr;
    DeviceList* m_pDevices = nullptr;
    FileList* m_pFiles = nullptr;
    DeviceRecord m_device {};
};

// A private message of the progress dialog: the inquiry callback hands it a found device (wParam
// the search's number, lParam a heap DeviceRecord that the dialog takes when it answers 1).
inline constexpr UINT WM_PHONE_FOUNDDEVICE = WM_USER + 600;
