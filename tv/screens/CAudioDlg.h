#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/core/DtvParm.h"
#include "tv/screens/CTvScreen.h"

#include <array>

class cInformation;
class CTsPlayer;

// "System Setup": three rows of a spinner, the playing service's sound track, the audio channel
// mode and the antenna. A press on a row's middle selects the row; the arrows at the ends of the
// selected row step its value, which takes effect on release. Closing writes the settings file.
// IDOK from its button, MSG_EXIT when the program is to close.
class CAudioDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 230;

    static constexpr UINT IDC_TITLE = 1032;
    static constexpr UINT IDC_SOUND_TRACK_LABEL = 1034;
    static constexpr UINT IDC_CHANNEL_MODE_LABEL = 1033;
    static constexpr UINT IDC_ANTENNA_LABEL = 1035;

    enum Row { SOUND_TRACK,
        CHANNEL_MODE,
        ANTENNA,
        ROW_COUNT };
    // The arrows take this much of each end of a row.
    static constexpr int ARROW_ZONE = 54;
    static constexpr int PRESSED_ARROW_WIDTH = 49;
    // The sound track offers at most this many streams; a service reporting more offers "Main" only.
    static constexpr int MOST_SOUND_TRACKS = 4;

    struct OptionRow {
        int count;
        int value;
        // The texts, Chinese then English, each language `stride` entries long.
        const WCHAR* const* texts;
        int stride;
        RECT rect;
    };

    // `audioChannelMode` as DtvParm keeps it: 1 left, 2 right, anything else stereo.
    explicit CAudioDlg(int audioChannelMode, CWnd* pParent = nullptr);

    // The row value text shown now, in the current language.
    const WCHAR* ValueText(int row) const;

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    cInformation* m_pInfo = nullptr;
    CTsPlayer* m_pPlayer = nullptr;
    // The program's settings record: the antenna is kept there as it changes, and it is written
    // when the screen closes.
    DtvParm* m_pDtvParm = nullptr;

    int m_nRow = 0;
    int m_bArrowDown = 0;
    std::array<OptionRow, ROW_COUNT> m_Rows;

    CBitmapLabel m_lblTitle;
    CBitmapLabel m_lblSoundTrack;
    CBitmapLabel m_lblChannelMode;
    CBitmapLabel m_lblAntenna;
    CBitmapButton m_btnOk;

    CBitmap m_bmpPanel;
    CBitmap m_bmpRow;
    CBitmap m_bmpRowSelected;
    CBitmap m_bmpLeftPressed;
    CBitmap m_bmpRightPressed;

private:
    void PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background);
    void SetCaptions();
    void DrawRow(int row);
    void Apply(int row);
};
