#pragma once

#include "tv/screens/CValueSetupScreen.h"

// The backlight level of the television program, 0 to 5, applied to the backlight at each step;
// the menu keeps the level the screen leaves in the settings.
class CBrightnessDlg : public CValueSetupScreen {
public:
    static constexpr UINT IDD = 259;
    static constexpr int MAX_LEVEL = 5;
    // Where the level's fill starts in the value box, and its width at the top level.
    static constexpr RECT FILL_RECT { 182, 138, 299, 156 };

    explicit CBrightnessDlg(int level, CWnd* pParent = nullptr);

    // The fill's width for a level: level × 117 / 5, in whole pixels.
    static int FillWidth(int level);

protected:
    void Step(int direction) override;
    void DrawValue() override;
};
