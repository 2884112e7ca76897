#pragma once

class CTelvixDlg;
class cService;

// The command buttons of the main dialog: exit, menu, channel up and down, volume, mute and the
// hand-over to the navigation program. Until playback is set up a tap only keeps the controls up
// (exit works always); the menu then carries out what was chosen on its screen, each follow-up
// ending with playback (or the program) as the screen left it.
class CTelvixCommands {
public:
    explicit CTelvixCommands(CTelvixDlg& dialog)
        : m_Dlg(dialog)
    {
    }

    void OnBtnExit();
    void OnMenu();
    // Direction 0 up, 1 down; the step is tuned on the channel thread.
    void OnChannelStep(int direction);
    void OnVolumeDown();
    void OnVolumeUp();
    void OnMute();
    void OnBtnRecall();
    // What the menu chose at its last run: 1 channel list, 2 preview, 11 channel scan.
    int MenuChoice() const { return m_nMenuChoice; }

private:
    // Flips the stored mute with the mute button's pictures, the wave volume and the bar's sign.
    void ToggleMute();
    void OnBtnStop();
    void RunMenuScan();
    void RunMenuPreview();
    void RunMenuProgramList();
    cService* CurrentService();
    // The current service when it is of the mode's type, else none.
    cService* CurrentServiceOfMode();

    CTelvixDlg& m_Dlg;
    int m_nMenuChoice = 0;
};
