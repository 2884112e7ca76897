#pragma once

class CTelvixDlg;

// The two ends of a run: the DirectShow thread priorities written while television runs, the
// teardown through which the program's exits go and what the dialog's destruction finishes.
class CTelvixShutdown {
public:
    explicit CTelvixShutdown(CTelvixDlg& dialog)
        : m_Dlg(dialog)
    {
    }

    // Writes (on) the DirectShow thread-priority key, or deletes it (off) with the DirectShow key
    // when nothing else is left in it.
    static void SetDShowPriorities(bool on);
    // Stops the signal timer, the channel thread and the graph, takes the priorities back and ends
    // the dialog; acts once per run.
    void CloseDtv();
    // What the dialog's destruction finishes of the run: what a run ended without CloseDtv left,
    // the renderer switched off, the settings and the channel list stored.
    void FinishRun();

private:
    CTelvixDlg& m_Dlg;
    bool m_bClosed = false;
};
