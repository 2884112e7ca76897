/*
 * The time-zone setting: an index into TimeZoneTable, stepped with wraparound and shown as a GMT
 * offset in the value box.
 */
#include "tv/screens/CTimeZoneDlg.h"

#include "support/CAppUtil.h"

#include <cstdio>

namespace {

const TvText TIME_ZONE_TITLE { u"時區調整", u"Time Zone" };
constexpr int ZONE_COUNT = static_cast<int>(TimeZoneTable.size());

} // namespace

CTimeZoneDlg::CTimeZoneDlg(int index, CWnd* pParent)
    : CValueSetupScreen(IDD, TIME_ZONE_TITLE, index, pParent)
{
}

std::u16string CTimeZoneDlg::FormatZone(const TimeZoneEntry& entry)
{
    char text[32];
    // %02d pads a positive hour to two digits; a negative hour's sign takes one of the two places,
    // so -3 prints as -3.
    std::snprintf(text, sizeof text, entry.hours >= 0 ? "GMT+%02d:%02d" : "GMT%02d:%02d", entry.hours, entry.minutes);
    return { text, text + std::char_traits<char>::length(text) };
}

void CTimeZoneDlg::Step(int direction)
{
    // An index handed in outside the table steps from the nearest end.
    int index = m_nValue < 0 ? 0 : m_nValue >= ZONE_COUNT ? ZONE_COUNT - 1
                                                          : m_nValue;
    // Adding ZONE_COUNT keeps the left operand non-negative, so stepping down from 0 wraps to the
    // last entry and up from the last to 0.
    m_nValue = (index + direction + ZONE_COUNT) % ZONE_COUNT;
}

void CTimeZoneDlg::DrawValue()
{
    // An out-of-range index leaves the box showing only its picture.
    if (m_nValue < 0 || m_nValue >= ZONE_COUNT)
        return;
    std::u16string text = FormatZone(TimeZoneTable[static_cast<size_t>(m_nValue)]);
    CAppUtil().DrawText(this, TEXT_RECT.left, TEXT_RECT.top, TEXT_RECT.right - TEXT_RECT.left, TEXT_RECT.bottom - TEXT_RECT.top,
        CString(text.c_str()), DT_CENTER, WHITE, 0, 18);
}
