/*
 * The menu over the picture: one process-wide instance built from a template of seven owner-drawn
 * buttons, six that change with the page and a close button. Clicks go from OnCommand to OnButton,
 * which records a choice in m_nSelection and ends with IDOK for the opener to act on, flips the
 * page pictures, switches TV and radio in place, or runs a setup screen through ScreenRunner and
 * copies its values back into the DtvParm. In radio mode the paint draws the radio background and
 * the playing service's caption; in TV mode it fills the screen with KEY_COLOUR. WM_CLOSE ends the
 * dialog with the code in wParam.
 */
#include "tv/screens/CMenuDlg.h"

#include "platform/include/program_services.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixPictures.h"
#include "tv/core/TvTables.h"
#include "tv/screens/MenuPictures.h"
#include "tv/screens/ScreenPictures.h"

#include <memory>

namespace {

// Created on the first ProcessMenu call and reused for every later opening, so per-opening state
// is reset in OnInitDialog.
kivo::ProcessLocal<std::unique_ptr<CMenuDlg>> s_menu;

// Where the radio service's caption goes over the radio background, and how wide it may run.
constexpr RECT RADIO_CAPTION_BOX { 205, 99, 335, 124 };
constexpr int RADIO_CAPTION_WIDTH = 105;
constexpr int RADIO_CAPTION_HEIGHT = 16;

struct Place {
    int x;
    int y;
    int width;
    int height;
};
// Used twice: for the template's controls and again by PlaceControl in OnInitDialog. The page
// buttons step 65 pixels; the close button is 52 square.
constexpr std::array<Place, CMenuDlg::BUTTON_COUNT> BUTTON_PLACES = { {
    { 12, 208, 65, 52 },
    { 77, 208, 65, 52 },
    { 142, 208, 65, 52 },
    { 207, 208, 65, 52 },
    { 272, 208, 65, 52 },
    { 337, 208, 65, 52 },
    { 415, 208, 52, 52 },
} };

struct Pictures {
    UINT up;
    UINT down;
};
// The page buttons' pictures; the TV/radio switch (the fourth on page 1) follows the mode.
constexpr std::array<Pictures, CMenuDlg::PAGE_BUTTON_COUNT> PAGE_1_PICTURES = { {
    { IDB_MENU_CHANNEL_LIST_UP, IDB_MENU_CHANNEL_LIST_DOWN },
    { IDB_MENU_PREVIEW_UP, IDB_MENU_PREVIEW_DOWN },
    { IDB_MENU_AUDIO_UP, IDB_MENU_AUDIO_DOWN },
    { IDB_MENU_TV_UP, IDB_MENU_TV_DOWN },
    { IDB_MENU_LANGUAGE_UP, IDB_MENU_LANGUAGE_DOWN },
    { IDB_MENU_NEXT_PAGE_UP, IDB_MENU_NEXT_PAGE_DOWN },
} };
// On page 2 the sixth button leads back to page 1.
constexpr std::array<Pictures, CMenuDlg::PAGE_BUTTON_COUNT> PAGE_2_PICTURES = { {
    { IDB_MENU_BRIGHTNESS_UP, IDB_MENU_BRIGHTNESS_DOWN },
    { IDB_MENU_LOCATION_UP, IDB_MENU_LOCATION_DOWN },
    { IDB_MENU_TIME_ZONE_UP, IDB_MENU_TIME_ZONE_DOWN },
    { IDB_MENU_PROGRAM_INFO_UP, IDB_MENU_PROGRAM_INFO_DOWN },
    { IDB_MENU_SCAN_UP, IDB_MENU_SCAN_DOWN },
    { IDB_MENU_PREVIOUS_PAGE_UP, IDB_MENU_PREVIOUS_PAGE_DOWN },
} };
// The buttons by their place, with what they do on page 1 and on page 2.
enum ButtonIndex {
    // A button's index is its control id minus IDC_BUTTON_FIRST, and also its index in m_Buttons
    // and in the picture arrays.
    CHANNEL_LIST_OR_BRIGHTNESS,
    PREVIEW_OR_LOCATION,
    AUDIO_OR_TIME_ZONE,
    TV_RADIO_OR_PROGRAM_INFO,
    LANGUAGE_OR_SCAN,
    PAGE_BUTTON,
    CLOSE_BUTTON,
};
constexpr int TV_RADIO_BUTTON = TV_RADIO_OR_PROGRAM_INFO;

} // namespace

CMenuDlg::CMenuDlg(CWnd* pParent)
    : CTvScreen(IDD, pParent)
{
}

void CMenuDlg::AddResources(HMODULE module)
{
    AddMenuPictures(module);
    // In pixels; the menu places every control itself. It paints around its buttons, so they
    // cover the picture and nothing else does.
    kivo::DialogTemplate dialog { IDD, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, WINDOW_TITLE, {}, true };
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const Place& place = BUTTON_PLACES[static_cast<size_t>(i)];
        // Ids run from IDC_BUTTON_FIRST in place order; OnCommand turns any id from
        // IDC_BUTTON_FIRST to IDC_CLOSE back into an index by subtraction.
        dialog.controls.push_back({ static_cast<int>(IDC_BUTTON_FIRST) + i, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
            { place.x, place.y, place.x + place.width, place.y + place.height }, 0 });
    }
    // The template is registered for the module, so this must run before the menu's window is
    // created.
    kivo::dialog_templates().add(module, std::move(dialog));
}

CMenuDlg& CMenuDlg::ProcessMenu()
{
    auto& menu = s_menu.get();
    if (!menu)
        menu = std::make_unique<CMenuDlg>();
    return *menu;
}

void CMenuDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    for (int i = 0; i < BUTTON_COUNT; ++i)
        DDX_Control(exchange, static_cast<int>(IDC_BUTTON_FIRST) + i, m_Buttons[static_cast<size_t>(i)]);
}

BOOL CMenuDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    SetWindowText(WINDOW_TITLE);
    // Copied at each opening; OnTvRadio checks the new mode's count before tuning.
    m_nRadioCount = m_pMainDlg->m_nRadioCount;
    m_nTvCount = m_pMainDlg->m_nTvCount;

    // Every opening starts on page 1.
    m_bPage2 = 0;
    // Loaded after the page reset, so the buttons show page 1.
    LoadPagePictures();
    // The close button is loaded apart because the page arrays cover only the first six buttons.
    m_Buttons[IDC_CLOSE - IDC_BUTTON_FIRST].LoadBitmaps(IDB_CLOSE_UP, IDB_CLOSE_DOWN);
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const Place& place = BUTTON_PLACES[static_cast<size_t>(i)];
        PlaceControl(IDC_BUTTON_FIRST + static_cast<UINT>(i), place.x, place.y, place.width, place.height);
    }
    m_RadioBackground.LoadBitmap(IDB_RADIO_BACKGROUND);
    PlaceFullScreen();
    return TRUE;
}

void CMenuDlg::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_RadioBackground.DeleteObject();
}

void CMenuDlg::LoadTvRadioPicture()
{
    CBitmapButton& button = m_Buttons[TV_RADIO_BUTTON];
    if (m_pDtvParm->mode == CTelvixDlg::SERVICE_TV)
        button.LoadBitmaps(IDB_MENU_TV_UP, IDB_MENU_TV_DOWN);
    else
        button.LoadBitmaps(IDB_MENU_RADIO_UP, IDB_MENU_RADIO_DOWN);
}

void CMenuDlg::LoadPagePictures()
{
    const auto& pictures = m_bPage2 ? PAGE_2_PICTURES : PAGE_1_PICTURES;
    for (size_t i = 0; i < pictures.size(); ++i)
        m_Buttons[i].LoadBitmaps(pictures[i].up, pictures[i].down);
    // On page 1 the fourth button's TV picture is replaced by the picture of the current mode.
    if (!m_bPage2)
        LoadTvRadioPicture();
}

void CMenuDlg::OnPaint()
{
    CPaintDC dc(this);
    const RECT screen { 0, 0, 480, 272 };
    // Fills only the region to update when an erase was asked for, else the whole screen.
    dc.FillSolidRect(dc.m_ps.fErase ? &dc.m_ps.rcPaint : &screen, KEY_COLOUR);
    if (m_pDtvParm->mode == CTelvixDlg::SERVICE_RADIO) {
        CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_RadioBackground);
        DrawRadioCaption();
    } else {
        // Only the buttons cover the picture.
        dc.FillSolidRect(&screen, KEY_COLOUR);
    }
}

void CMenuDlg::DrawRadioCaption()
{
    CAppUtil util;
    CString text = CTelvixDlg::RADIO_NO_PROGRAM[DtvLanguageIndex()];
    // With no radio services, or no playing service, the caption is the no-program text.
    if (m_nRadioCount > 0) {
        WCHAR caption[512] {};
        bool current = false;
        {
            // The lock is held only while the caption is formatted into the local buffer.
            cInformation::Lock lock(*m_pInfo);
            if (m_pInfo->m_pCurService) {
                CTelvixDlg::FormatServiceCaption(*m_pInfo->m_pCurService, caption, std::size(caption));
                current = true;
            }
        }
        if (current) {
            text = caption;
            util.EllipsizeText(this, RADIO_CAPTION_WIDTH, text);
        }
    }
    util.DrawText(this, RADIO_CAPTION_BOX.left, RADIO_CAPTION_BOX.top, RADIO_CAPTION_BOX.right - RADIO_CAPTION_BOX.left, RADIO_CAPTION_BOX.bottom - RADIO_CAPTION_BOX.top,
        text, 0, WHITE, 0, RADIO_CAPTION_HEIGHT);
}

LRESULT CMenuDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // Ends the dialog with wParam as its result instead of passing the message on.
        EndDialog(static_cast<INT_PTR>(wParam));
        return 0;
    }
    return CTvScreen::WindowProc(message, wParam, lParam);
}

BOOL CMenuDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Only clicks from the seven menu buttons reach OnButton; everything else goes to the base.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_BUTTON_FIRST && id <= IDC_CLOSE) {
        OnButton(static_cast<int>(id - IDC_BUTTON_FIRST));
        return TRUE;
    }
    return CTvScreen::OnCommand(wParam, lParam);
}

bool CMenuDlg::HasServices()
{
    cInformation::Lock lock(*m_pInfo);
    // The list is checked under the library's lock because the parser thread may change it.
    return !m_pInfo->m_AvailableServices.empty();
}

ScreenAnswer CMenuDlg::RunSetup(TvScreen screen, int value, int antenna)
{
    ScreenRequest request;
    request.screen = screen;
    request.value = value;
    request.antenna = antenna;
    // The request carries the value and antenna the screen starts from; the answer brings them
    // back with the screen's result.
    return ScreenRunner().Run(*m_pMainDlg, request);
}

void CMenuDlg::OnButton(int index)
{
    m_Setting.Click();
    DtvParm& parm = *m_pDtvParm;
    if (index == CLOSE_BUTTON) {
        m_nSelection = MENU_EXIT;
        // The channel caption is refreshed only when any service is available.
        if (HasServices())
            m_pMainDlg->UpdateChannelCaption(nullptr, true);
        OnOK();
        return;
    }
    if (index == PAGE_BUTTON) {
        // Only the six page buttons are invalidated; the close button keeps its picture.
        m_bPage2 = m_bPage2 ? 0 : 1;
        LoadPagePictures();
        for (int i = 0; i < PAGE_BUTTON_COUNT; ++i)
            m_Buttons[static_cast<size_t>(i)].Invalidate();
        return;
    }

    // A setup screen's values are copied back whatever it answered; its MSG_EXIT then ends the
    // menu too.
    ScreenAnswer answer;
    if (!m_bPage2) {
        switch (index) {
        case CHANNEL_LIST_OR_BRIGHTNESS:
            m_nSelection = MENU_CHANNEL_LIST;
            // Channel list, preview and scan end the menu and leave the work to the opener through
            // m_nSelection.
            OnOK();
            return;
        case PREVIEW_OR_LOCATION:
            m_nSelection = MENU_PREVIEW;
            OnOK();
            return;
        case AUDIO_OR_TIME_ZONE:
            m_nSelection = MENU_AUDIO;
            // The audio screen returns both the audio channel mode and the antenna.
            answer = RunSetup(TvScreen::Audio, parm.audioChannelMode, parm.antenna);
            parm.audioChannelMode = answer.value;
            parm.antenna = answer.antenna;
            break;
        case TV_RADIO_OR_PROGRAM_INFO:
            OnTvRadio();
            return;
        case LANGUAGE_OR_SCAN:
            m_nSelection = MENU_LANGUAGE;
            // The language screen switches the program's language itself.
            answer = RunSetup(TvScreen::Language);
            parm.language = g_nDtvLanguage();
            break;
        default:
            return;
        }
    } else {
        switch (index) {
        case CHANNEL_LIST_OR_BRIGHTNESS:
            m_nSelection = MENU_BRIGHTNESS;
            answer = RunSetup(TvScreen::Brightness, parm.brightness);
            parm.brightness = answer.value;
            break;
        case PREVIEW_OR_LOCATION:
            m_nSelection = MENU_LOCATION;
            answer = RunSetup(TvScreen::Location, parm.area);
            parm.area = answer.value;
            break;
        case AUDIO_OR_TIME_ZONE:
            m_nSelection = MENU_TIME_ZONE;
            answer = RunSetup(TvScreen::TimeZone, parm.timeZone);
            // The index reaches the table only when it lies in it.
            if (answer.value >= 0 && static_cast<size_t>(answer.value) < TimeZoneTable.size()) {
                parm.timeZone = answer.value;
                // The library's local-time offset comes from the chosen table entry's minutes.
                m_pInfo->SetLocalTimeOffset(TimeZoneTable[static_cast<size_t>(answer.value)].offsetMinutes);
            }
            break;
        case TV_RADIO_OR_PROGRAM_INFO:
            m_nSelection = MENU_PROGRAM_INFO;
            // The program information screen returns nothing to store; only its result is used.
            answer = RunSetup(TvScreen::ProgramInfo);
            break;
        case LANGUAGE_OR_SCAN:
            m_nSelection = MENU_SCAN;
            OnOK();
            return;
        default:
            return;
        }
    }
    EndIfClosing(answer.result);
}

void CMenuDlg::OnTvRadio()
{
    // With no services the button does nothing and m_nSelection is left as it was.
    if (!HasServices())
        return;
    m_nSelection = MENU_TV_RADIO;
    // The signal timer stays off through the switch and restarts with 3000 only after a successful
    // tune.
    m_pMainDlg->SetSignalTimer(false);

    // Any mode other than radio counts as TV here, so the switch then goes to radio.
    const bool toRadio = m_pDtvParm->mode != CTelvixDlg::SERVICE_RADIO;
    const int mode = toRadio ? CTelvixDlg::SERVICE_RADIO : CTelvixDlg::SERVICE_TV;
    const int leftType = toRadio ? CTelvixDlg::SERVICE_TV : CTelvixDlg::SERVICE_RADIO;
    m_pDtvParm->mode = mode;
    m_pMainDlg->m_ModeLabel.SetMode(mode);
    m_pMainDlg->m_ModeLabel.Invalidate();
    LoadTvRadioPicture();
    m_Buttons[TV_RADIO_BUTTON].Invalidate();

    // The mode left remembers the service playing when it is of its type; the new mode plays its
    // remembered service, else its first.
    cService* target = nullptr;
    {
        cInformation::Lock lock(*m_pInfo);
        // The library's mode changes under the same lock as the remembered services.
        m_pInfo->m_dwMode = static_cast<DWORD>(mode);
        cService* current = m_pInfo->m_pCurService;
        // Going from TV to radio while a TV service plays remembers it as the TV service; if a
        // radio service or none plays, the remembered TV service becomes null.
        cService* left = current && current->m_byType == leftType ? current : nullptr;
        if (toRadio) {
            m_pInfo->m_pRememberedTvService = left;
            target = m_pInfo->m_pRememberedRadioService;
        } else {
            m_pInfo->m_pRememberedRadioService = left;
            target = m_pInfo->m_pRememberedTvService;
        }
        if (!target) {
            // Falls back to the first available service of the new type.
            for (cService* service : m_pInfo->m_AvailableServices) {
                if (service->m_byType == mode) {
                    target = service;
                    break;
                }
            }
        }
    }
    const int count = toRadio ? m_nRadioCount : m_nTvCount;
    // Tunes only when a target exists and the count taken at opening is at least 1; otherwise
    // playback is paused.
    if (target && count >= 1) {
        m_pInfo->ChannelSelect(target);
        g_DtvState().Set(4, 0, u"MenuTvRadio");
        m_pMainDlg->SetSignalTimer(true, 3000);
    } else {
        m_pInfo->Pause(1);
        g_DtvState().Set(1, 0, u"MenuTvRadio");
    }
    m_pInfo->Write();
    // Repaints so the background matches the new mode.
    Invalidate();
}
