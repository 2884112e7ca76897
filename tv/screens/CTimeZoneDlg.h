#pragma once

#include "tv/core/TvTables.h"
#include "tv/screens/CValueSetupScreen.h"

#include <string>

// The local time zone as an index into TimeZoneTable, stepped round from the last entry to the
// first and back. The screen applies nothing: after it closes the menu keeps the index and hands
// the entry's offset to the service information.
class CTimeZoneDlg : public CValueSetupScreen {
public:
    static constexpr UINT IDD = 260;
    // Where the zone's text is centred in the value box.
    static constexpr RECT TEXT_RECT { 181, 137, 298, 155 };

    explicit CTimeZoneDlg(int index, CWnd* pParent = nullptr);

    // "GMT+08:00"; a negative hour carries its own sign and no leading zero: "GMT-3:30".
    static std::u16string FormatZone(const TimeZoneEntry& entry);

protected:
    void Step(int direction) override;
    void DrawValue() override;
};
