/*
 * A backlight screen on CValueSetupScreen. Step moves the level by the given direction within 0..5
 * and applies it at once, and DrawValue draws a stretched fill whose width grows with the level.
 */
#include "tv/screens/CBrightnessDlg.h"

#include "support/CAppUtil.h"
#include "support/DAPI.h"
#include "tv/screens/ScanResources.h"

#include <algorithm>

namespace {

const TvText BRIGHTNESS_TITLE { u"背光調整", u"Brightness" };

} // namespace

CBrightnessDlg::CBrightnessDlg(int level, CWnd* pParent)
    : CValueSetupScreen(IDD, BRIGHTNESS_TITLE, level, pParent)
{
}

int CBrightnessDlg::FillWidth(int level)
{
    // Level 3 gives 3 × 117 / 5 = 70.
    return level * (FILL_RECT.right - FILL_RECT.left) / MAX_LEVEL;
}

void CBrightnessDlg::Step(int direction)
{
    m_nValue = std::clamp(m_nValue + direction, 0, MAX_LEVEL);
    DAPI_SetBrightLevel(m_nValue);
}

void CBrightnessDlg::DrawValue()
{
    // Level 0 draws no fill at all.
    if (m_nValue <= 0)
        return;
    // A level handed in above the top shows as the top.
    const int width = FillWidth(std::min(m_nValue, MAX_LEVEL));
    CBitmap fill;
    fill.LoadBitmap(IDB_PROGRESS_FILL);
    CAppUtil().DrawBitmapStretched(this, FILL_RECT.left, FILL_RECT.top, width, FILL_RECT.bottom - FILL_RECT.top, 0, 0, &fill);
    fill.DeleteObject();
}
