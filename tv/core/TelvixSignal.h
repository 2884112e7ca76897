#pragma once

#include "platform/include/platform.h"

class CTelvixDlg;
class cService;

// The signal monitor: on each tick of the signal timer the stream of the current service is
// judged (a TV service by its pictures, a radio service by its sound) and the weak-signal notice
// follows it; the graph's events end a pending channel change and switch off pictures too large
// for the device. The diagnostics box is written here while the dialog shows it.
class CTelvixSignal {
public:
    explicit CTelvixSignal(CTelvixDlg& dialog)
        : m_Dlg(dialog)
    {
    }

    // Whether the last sample, taken at `lastTick`, is more than a second old; right across the
    // wrap of the tick count.
    static bool IsSampleLate(DWORD now, DWORD lastTick);
    void OnSignalTimer();
    void OnGraphNotify();
    // Shows (weak) or clears the weak-signal notice; the paint draws it while m_bWeakShown.
    void ShowWeakNotice(bool weak);

private:
    // Writes the last signal values and sample ticks into the diagnostics box.
    void DrawDiagnostics(int videoResult, DWORD videoTick, int audioResult, DWORD audioTick);

    CTelvixDlg& m_Dlg;
    // The service whose too large pictures were switched off: judged by its sound meanwhile.
    cService* m_pVideoOffService = nullptr;
    DWORD m_dwSignal[4] {};
    bool m_bFirstSignalCheck = true;
};
