#pragma once

#include "platform/include/platform.h"

class CTelvixDlg;

// What the main dialog shows: what it paints itself (the key colour the video shows through, the
// radio background and the message panels), the on-screen controls and their hiding timer, the
// battery picture, its background mode behind the navigation program, and the stylus: double taps
// for the controls, the diagnostics gesture at the left edge and the drag of the background pixel.
class CTelvixPresentation {
public:
    // Two taps closer than this are a double tap, which shows or hides the controls.
    static constexpr DWORD DOUBLE_TAP_MS = 400;
    // Moves at the left edge closer than this count toward the diagnostics gesture.
    static constexpr DWORD EDGE_MOVE_MS = 999;
    // Where the radio background names the current station.
    static constexpr RECT RADIO_NAME_BOX = { 205, 99, 335, 124 };

    explicit CTelvixPresentation(CTelvixDlg& dialog)
        : m_Dlg(dialog)
    {
    }

    // The dialog's paint, its stylus and its activation.
    void Paint();
    void OnLButtonDown(CPoint point);
    void OnLButtonUp();
    void OnMouseMove(CPoint point);
    void OnActivate(UINT state, BOOL minimised);

    // Shows or hides the buttons, the volume bar, the caption and the mode label; shown, they hide
    // again when the controls timer runs out.
    void ShowControls(bool show, int redrawMode = 0);
    void ResetOsdTimer();
    // The mode label's battery picture for the level; 7 is the mains.
    void SetBatteryPicture(int level);
    void RefreshBattery(int level, bool redrawControls);
    // Background (1) hands the screen to the navigation program and shrinks the window to one
    // top-most pixel; foreground (0) brings it back full screen and resumes a service of the mode.
    // With notify the home screen is told to show the navigation (synchronously).
    void SetPipMode(int background, bool notify);
    // In radio mode, paints the station's name on the radio background again: it names the
    // current service, as the caption does.
    void InvalidateRadioName();

private:
    void DrawRadioPanel();
    void DrawWeakSignalPanel();
    void DrawNoProgramPanel();

    CTelvixDlg& m_Dlg;
    DWORD m_dwLastTapTick = static_cast<DWORD>(-1000);
    DWORD m_dwLastEdgeMoveTick = 0;
    int m_nEdgeMoveCount = 0;
    int m_nShowControlsDepth = 0;
    int m_bFirstPaint = 1;
    int m_nDragMode = 0;
    int m_bDragging = 0;
};
