/*
 * A setup screen with three spinner rows, for the playing service's sound track, the audio channel
 * mode and the antenna; each is an OptionRow holding a count, a current value, a two-language text
 * table and its place. The constructor seeds the rows from the channel mode and the settings
 * record. OnInitDialog then replaces the sound track row with the current service's streams, read
 * under the information lock, before it places the labels and loads the pictures. OnLButtonDown
 * either selects a row or steps the selected row's value with wraparound and shows the pressed
 * arrow. OnLButtonUp redraws the row and hands the value to Apply. OnDestroy saves the channel
 * mode into the settings file before the pictures are freed.
 */
#include "tv/screens/CAudioDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cService.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"
#include "tv/core/CDtvParmFile.h"
#include "tv/core/DtvGlobals.h"
#include "tv/screens/AudioResources.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/ScreenPictures.h"

namespace {

const TvText AUDIO_SETUP_TITLE { u"系統設定", u"System Setup" };
const TvText SOUND_TRACK_LABEL { u"聲音選擇", u"Sound Tr." };
const TvText CHANNEL_MODE_LABEL { u"聲道模式", u"Audio Ch." };
const TvText ANTENNA_LABEL { u"天線切換", u"Antenna." };

// There are five names per language, so English begins at index 5, though the row offers at most
// MOST_SOUND_TRACKS of them.
constexpr int SOUND_TRACK_STRIDE = 5;
const WCHAR* const SOUND_TRACKS[] = { u"主語", u"副語1", u"副語2", u"副語3", u"副語4", u"Main", u"Sub1", u"Sub2", u"Sub3", u"Sub4" };
const WCHAR* const CHANNEL_MODES[] = { u"立體聲", u"左聲道", u"右聲道", u"Stereo", u"Left", u"Right" };
const WCHAR* const ANTENNAS[] = { u"內部天線", u"外部天線", u"Internal", u"External" };

constexpr int VALUE_TEXT_HEIGHT = 25;
constexpr int VALUE_BOX_WIDTH = 120;
constexpr COLORREF SELECTED_TEXT = RGB(1, 1, 1);

constexpr RECT AUDIO_PANEL_FILL { 8, 44, 368, 244 };

} // namespace

// The sound track starts as one stream, the main one, until OnInitDialog reads the service.
// m_pDtvParm is declared before m_Rows, so it is already set when the antenna row reads it.
CAudioDlg::CAudioDlg(int audioChannelMode, CWnd* pParent)
    : CTvScreen(IDD, pParent)
    , m_pDtvParm(g_pDtvParm())
    , m_Rows { {
          { 1, 0, SOUND_TRACKS, SOUND_TRACK_STRIDE, { 144, 62, 373, 97 } },
          { 3, audioChannelMode == 1 || audioChannelMode == 2 ? audioChannelMode : 0, CHANNEL_MODES, 3, { 144, 112, 373, 147 } },
          { 2, m_pDtvParm && m_pDtvParm->antenna == 1 ? 1 : 0, ANTENNAS, 2, { 144, 162, 373, 197 } },
      } }
{
}

// Picks the value within its language's block: the channel mode at value 2 in language 1 reads
// index 2 + 1 × 3 = 5, Right.
const WCHAR* CAudioDlg::ValueText(int row) const
{
    const OptionRow& option = m_Rows[static_cast<size_t>(row)];
    return option.texts[option.value + g_nDtvLanguage() * option.stride];
}

void CAudioDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_TITLE, m_lblTitle);
    DDX_Control(exchange, IDC_SOUND_TRACK_LABEL, m_lblSoundTrack);
    DDX_Control(exchange, IDC_CHANNEL_MODE_LABEL, m_lblChannelMode);
    DDX_Control(exchange, IDC_ANTENNA_LABEL, m_lblAntenna);
    DDX_Control(exchange, IDOK, m_btnOk);
}

void CAudioDlg::PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background)
{
    PlaceControl(id, x, y, width, height);
    label.SetBackground(background);
    label.SetTextLayout(LABEL_TEXT_HEIGHT, LABEL_TEXT_INSET, LABEL_TEXT_INSET, 196, 25);
}

void CAudioDlg::SetCaptions()
{
    m_lblTitle.SetText(AUDIO_SETUP_TITLE.Get());
    m_lblSoundTrack.SetText(SOUND_TRACK_LABEL.Get());
    m_lblChannelMode.SetText(CHANNEL_MODE_LABEL.Get());
    m_lblAntenna.SetText(ANTENNA_LABEL.Get());
}

BOOL CAudioDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    // The caller sets m_pInfo after construction and may leave it null; the sound track then keeps
    // its single main stream.
    if (m_pInfo) {
        cInformation::Lock lock(*m_pInfo);
        if (const cService* service = m_pInfo->m_pCurService) {
            OptionRow& track = m_Rows[SOUND_TRACK];
            track.value = service->m_nAudioIndex;
            track.count = service->NumberOfAudio();
            // A selection that names no stream of the service (one past the last included), or a
            // count the row cannot offer, leaves the main sound track alone.
            if (track.value < 0 || track.value >= track.count || track.count > MOST_SOUND_TRACKS) {
                track.value = 0;
                track.count = 1;
            }
        }
    }
    PlaceLabel(m_lblTitle, IDC_TITLE, 8, 8, 384, 35, IDB_TITLE_STRIP);
    PlaceLabel(m_lblSoundTrack, IDC_SOUND_TRACK_LABEL, 11, 61, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblChannelMode, IDC_CHANNEL_MODE_LABEL, 11, 111, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblAntenna, IDC_ANTENNA_LABEL, 11, 161, 108, 35, IDB_SCAN_FIELD);
    SetCaptions();
    SetUpCloseButton(m_btnOk, IDOK);

    m_bmpPanel.LoadBitmap(IDB_LARGE_PANEL);
    m_bmpRow.LoadBitmap(IDB_AUDIO_ROW);
    m_bmpRowSelected.LoadBitmap(IDB_AUDIO_ROW_SELECTED);
    m_bmpLeftPressed.LoadBitmap(IDB_AUDIO_LEFT_PRESSED);
    m_bmpRightPressed.LoadBitmap(IDB_AUDIO_RIGHT_PRESSED);
    PlaceFullScreen();
    return TRUE;
}

// The row picture is drawn first and the value text over it, centred in the 120-pixel box that
// starts past the left arrow zone.
void CAudioDlg::DrawRow(int row)
{
    const OptionRow& option = m_Rows[static_cast<size_t>(row)];
    const bool selected = row == m_nRow;
    CAppUtil util;
    util.DrawBitmap(this, option.rect.left, option.rect.top, 0, 0, 0, 0, selected ? &m_bmpRowSelected : &m_bmpRow);
    util.DrawText(this, option.rect.left + ARROW_ZONE, option.rect.top + 4, VALUE_BOX_WIDTH, VALUE_TEXT_HEIGHT, ValueText(row), DT_CENTER,
        selected ? SELECTED_TEXT : WHITE, 0, VALUE_TEXT_HEIGHT);
}

// Around the panel the picture plays on.
BOOL CAudioDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, KEY_COLOUR);
    return TRUE;
}

void CAudioDlg::OnPaint()
{
    CPaintDC dc(this);
    // The labels paint after the dialog: their captions follow the language of this paint.
    SetCaptions();
    DAPI_FillRect(&AUDIO_PANEL_FILL, 0, 37, 2);
    CAppUtil().DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_bmpPanel);
    for (int row = 0; row < ROW_COUNT; ++row)
        DrawRow(row);
}

// A press on the middle of another row moves the selection and redraws only the two rows involved;
// a press on the selected row's middle reaches neither arrow and does nothing.
void CAudioDlg::OnLButtonDown(UINT flags, CPoint point)
{
    for (int row = 0; row < ROW_COUNT; ++row) {
        RECT middle = m_Rows[static_cast<size_t>(row)].rect;
        middle.left += ARROW_ZONE;
        middle.right -= ARROW_ZONE;
        if (HitInside(middle, point) && row != m_nRow) {
            const int previous = m_nRow;
            m_nRow = row;
            DrawRow(previous);
            DrawRow(row);
            return;
        }
    }
    OptionRow& option = m_Rows[static_cast<size_t>(m_nRow)];
    const RECT& rect = option.rect;
    // Presses above or below the selected row, including on its top and bottom edges, go to the
    // base screen.
    if (point.y <= rect.top || point.y >= rect.bottom) {
        CTvScreen::OnLButtonDown(flags, point);
        return;
    }
    CAppUtil util;
    if (point.x > rect.left && point.x < rect.left + ARROW_ZONE) {
        // Steps down with wraparound: a channel mode at 0 with count 3 goes to 2.
        option.value = option.value - 1 < 0 ? option.count - 1 : option.value - 1;
        // The value changes now, but it is redrawn and takes effect only on release.
        m_bArrowDown = 1;
        util.DrawBitmap(this, rect.left, rect.top, 0, 0, 0, 0, &m_bmpLeftPressed);
    } else if (point.x > rect.right - ARROW_ZONE && point.x < rect.right) {
        option.value = option.value + 1 >= option.count ? 0 : option.value + 1;
        m_bArrowDown = 1;
        // The pressed picture is 49 wide, narrower than the 54-pixel arrow zone, and sits flush
        // with the row's right end.
        util.DrawBitmap(this, rect.right - PRESSED_ARROW_WIDTH, rect.top, 0, 0, 0, 0, &m_bmpRightPressed);
    }
}

void CAudioDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_bArrowDown) {
        CTvScreen::OnLButtonUp(flags, point);
        return;
    }
    m_bArrowDown = 0;
    // Redrawing the row covers the pressed arrow and shows the stepped value.
    DrawRow(m_nRow);
    m_Setting.Click();
    Apply(m_nRow);
}

// Sends a row's value to where it takes effect. Each target is skipped when its pointer is null,
// except the antenna, which always goes to the device.
void CAudioDlg::Apply(int row)
{
    const int value = m_Rows[static_cast<size_t>(row)].value;
    switch (row) {
    case SOUND_TRACK:
        if (m_pInfo)
            m_pInfo->SelectAudio(value);
        break;
    case CHANNEL_MODE:
        if (m_pPlayer)
            m_pPlayer->SetAudioChannelMode(value);
        break;
    case ANTENNA:
        if (m_pDtvParm)
            m_pDtvParm->antenna = value;
        DAPI_SetAntenna(value);
        break;
    default:
        break;
    }
}

BOOL CAudioDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK) {
        m_Setting.Click();
        OnOK();
        return TRUE;
    }
    return CTvScreen::OnCommand(wParam, lParam);
}

void CAudioDlg::OnDestroy()
{
    // The channel mode goes into the record before it is written, so the file holds it even if
    // the power goes before the program's next save.
    if (m_pDtvParm) {
        m_pDtvParm->audioChannelMode = m_Rows[CHANNEL_MODE].value;
        SaveDtvParmFile(*m_pDtvParm);
    }
    // The base class is destroyed before the pictures are freed.
    CTvScreen::OnDestroy();
    m_bmpPanel.DeleteObject();
    m_bmpRow.DeleteObject();
    m_bmpRowSelected.DeleteObject();
    m_bmpLeftPressed.DeleteObject();
    m_bmpRightPressed.DeleteObject();
}
