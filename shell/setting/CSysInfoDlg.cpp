/*
 * Reads and shows the device's identity texts, and runs the system page's column of rows.
 * ReadTexts gathers them once in OnInitDialog: the product id from the registry, the application's
 * file version, the boot and system texts from flash disk sectors (trimmed by BootVersionOf and
 * SystemVersionOf), and the card's size and free space. OnPaint draws them over the background
 * together with the rows and the selection frame. OnLButtonDown selects a row and captures the
 * stylus; OnLButtonUp acts only when the release lands on that same row, either toggling the GPS
 * flag in memory or opening a COptionDlg through RunChild. The flag reaches the app record only in
 * OnOk.
 */
#include "shell/setting/CSysInfoDlg.h"

#include "shell/setting/COptionDlg.h"
#include "shell/setting/CSettingApp.h"
#include "shell/setting/SettingResources.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The flash disk's sector read: the request record travels as the output buffer.
constexpr DWORD IOCTL_DSK_READ_SECTORS = CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA02, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Checks at compile time that CTL_CODE composes the expected numeric code.
static_assert(IOCTL_DSK_READ_SECTORS == 0x222808);

constexpr DWORD boot_sector = 2;
constexpr DWORD system_sector = 8;
constexpr size_t system_length_offset = 28;
// A damaged length must not make the page read the whole disk: the system text lies near the
// image's start.
constexpr DWORD system_sectors_at_most = 64;
// The texts are 32 bytes without a terminator; their buffers have room for one.
constexpr size_t text_bytes = 32;
constexpr char signature[] = "SIGNKROM_";
// sizeof counts the terminating zero, so only the nine visible characters are compared.
constexpr size_t signature_length = sizeof(signature) - 1;

constexpr const char16_t* card_store = u"SD Memory Card";
constexpr COLORREF info_text_colour = RGB(255, 255, 255);
constexpr int text_height = 18;
constexpr int text_width = 130;
constexpr int text_box_height = 25;

using Sector = std::array<BYTE, DISK_SECTOR_SIZE>;

bool read_sector(HANDLE disk, DWORD number, Sector& sector)
{
    DSK_SECTOR_REQUEST request { number, 1, sector.data() };
    DWORD returned = 0;
    // The sector's bytes arrive through the pointer inside the record, not in the output buffer
    // itself; only the success of DeviceIoControl is checked, never `returned`.
    return DeviceIoControl(disk, IOCTL_DSK_READ_SECTORS, nullptr, 4, &request, sizeof request, &returned, nullptr) != FALSE;
}

// 32 bytes from `from`, a character each, up to the first zero.
CString text_of(const BYTE* from)
{
    // Each byte widens to one WCHAR with no code-page conversion; the zeroed extra element
    // guarantees a terminator after 32 bytes.
    WCHAR buffer[text_bytes + 1] {};
    for (size_t i = 0; i < text_bytes; ++i)
        buffer[i] = from[i];
    return CString(buffer);
}

RECT row_rect(int row)
{
    // Rows stack downward from system_row_top in steps of system_row_step, all the same size; for
    // example, row 2 starts two steps below row 0.
    int top = system_row_top + system_row_step * row;
    return { system_row_left, top, system_row_left + system_row_width, top + system_row_height };
}

} // namespace

void ReadProductId(HWND owner, CString& text)
{
    text.Empty();
    HKEY key = nullptr;
    // The key is tried once more before the page gives up on it.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, KEY_READ, &key) != ERROR_SUCCESS
        && RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"CORVANE", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        MessageBox(owner, u"Couldn't get product id entry from registry", nullptr, MB_OK);
        return;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size; a value that is not REG_SZ, or that has zero size,
    // leaves the text empty without any message.
    if (RegQueryValueEx(key, u"PRODUCTID", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
        // Room for a terminator the stored text may lack.
        std::u16string value(size / sizeof(WCHAR) + 1, u'\0');
        DWORD read = size;
        // If this second query fails or reports another type, text stays empty; the key is closed
        // in every path after a successful open.
        if (RegQueryValueEx(key, u"PRODUCTID", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &read) == ERROR_SUCCESS
            && type == REG_SZ)
            text = CString(value.c_str());
    }
    RegCloseKey(key);
}

void ReadBootText(HANDLE disk, CString& text)
{
    text.Empty();
    Sector sector {};
    if (read_sector(disk, boot_sector, sector))
        text = text_of(sector.data());
}

void ReadSystemText(HANDLE disk, CString& text)
{
    text.Empty();
    Sector sector {};
    if (!read_sector(disk, system_sector, sector))
        return;
    DWORD length = 0;
    std::memcpy(&length, sector.data() + system_length_offset, sizeof length);
    // An all-ones length means no image: zero sectors, so the loop never runs and the text stays
    // empty.
    if (length == 0xFFFFFFFF)
        length = 0;
    // The rounding up is done in 64 bits so it cannot wrap; for example, a length of 2 ×
    // DISK_SECTOR_SIZE + 1 gives 3 sectors.
    DWORD sectors = static_cast<DWORD>((uint64_t(length) + DISK_SECTOR_SIZE - 1) / DISK_SECTOR_SIZE);
    sectors = std::min(sectors, system_sectors_at_most);
    for (DWORD i = 0; i < sectors; ++i) {
        // Sector 8 is at hand already; a failed read is the end of the disk.
        if (i > 0 && !read_sector(disk, system_sector + i, sector))
            return;
        // Every start where the nine bytes fit is tried. The function returns at the first match
        // even when the 32 bytes do not fit, so no later sector is searched once the signature is
        // found.
        for (size_t at = 0; at + signature_length <= DISK_SECTOR_SIZE; ++at) {
            if (std::memcmp(sector.data() + at, signature, signature_length) != 0)
                continue;
            // The whole text must lie within the sector.
            if (DISK_SECTOR_SIZE - at > text_bytes)
                text = text_of(sector.data() + at);
            return;
        }
    }
}

CString BootVersionOf(const CString& boot_text)
{
    int underscore = boot_text.Find(u'_');
    // For example, "X_12345678" gives "12345"; a text with no underscore gives an empty string.
    return underscore < 0 ? CString() : boot_text.Mid(underscore + 1, 5);
}

CString SystemVersionOf(const CString& system_text)
{
    int underscore = system_text.Find(u'_');
    // For example, "X_1.0.3" gives "1.0.3".
    return underscore < 0 ? CString() : system_text.Mid(underscore + 1);
}

CSysInfoDlg::CSysInfoDlg(CSettingHolder* holder, CWnd* parent)
    : CSettingPage(IDD_SYSTEM_PAGE, parent)
    , m_pSetting(holder)
{
    CSettingApp* app = GetSettingApp();
    // The GPS row starts from the app's setting 2, and starts off when there is no app.
    m_bGpsOn = app && app->m_setting[2] == 1;
}

BOOL CSysInfoDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    PlacePage();
    m_Background.LoadBitmap(IDB_SYSTEM_BACKGROUND);
    m_FrameSelected.LoadBitmap(IDB_ROW_FRAME_SELECTED);
    m_Frame.LoadBitmap(IDB_ROW_FRAME);
    SetUpConfirmButton(m_btnOk, IDC_SYSTEM_OK);
    SetUpBackButton(m_btnExit, IDC_SYSTEM_EXIT);
    CreateBattery(battery_timer_system, IDB_SYSTEM_BACKGROUND);
    // The texts are read last, once the window exists: ReadProductId may show a message box owned
    // by m_hWnd.
    ReadTexts();
    return TRUE;
}

void CSysInfoDlg::ReadTexts()
{
    ReadProductId(m_hWnd, m_strProductId);

    CAppUtil util;
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    if (util.GetFileVersion(u"\\NAND\\App\\hubscreen.exe", major, minor, build, revision) == 1)
        m_strVersion.Format(u"%d.%d.%d", major, minor, revision);

    // If the disk cannot be opened, the boot and system texts stay empty.
    HANDLE disk = CreateFile(u"DSK1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (disk != INVALID_HANDLE_VALUE) {
        CString boot;
        CString system;
        ReadBootText(disk, boot);
        ReadSystemText(disk, system);
        CloseHandle(disk);
        m_strBoot = BootVersionOf(boot);
        m_strSystem = SystemVersionOf(system);
    }

    // Both sizes show 0MB unless the card store is found (FindStore returning 0) and its space can
    // be read.
    m_strCapacity = u"0MB";
    m_strFree = u"0MB";
    ULARGE_INTEGER free_to_caller {};
    ULARGE_INTEGER total {};
    ULARGE_INTEGER total_free {};
    if (util.FindStore(card_store) == 0 && GetDiskFreeSpaceEx(u"\\SDMMC\\", &free_to_caller, &total, &total_free)) {
        util.FormatFileSize(m_strCapacity, total.QuadPart);
        // Free space is what the caller may use, not total_free.
        util.FormatFileSize(m_strFree, free_to_caller.QuadPart);
    }
}

void CSysInfoDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    // Every row is drawn unpressed, and then only the selected row gets a frame; the others get
    // none on a repaint.
    for (int row = 0; row < system_row_count; ++row)
        DrawRow(row, false);
    DrawFrame(m_nSelected, true);
    DrawTexts();
    DrawBattery();
    EndPaint(m_hWnd, &paint);
}

void CSysInfoDlg::DrawRow(int row, bool pressed)
{
    const SystemRowIcons& icons = system_row_icons[row];
    // Row 0 always shows the picture for the current GPS flag and never a pressed icon; the other
    // rows take their icon from system_row_icons.
    UINT picture = row == 0 ? (m_bGpsOn ? IDB_GPS_ON : IDB_GPS_OFF) : (pressed ? icons.pressed : icons.normal);
    CBitmap icon;
    icon.LoadBitmap(picture);
    RECT place = row_rect(row);
    CAppUtil().DrawBitmap(this, place.left, place.top, 0, 0, 0, 0, &icon);
}

void CSysInfoDlg::DrawFrame(int row, bool selected)
{
    RECT place = row_rect(row);
    CAppUtil().DrawBitmapTransparent(this, place.left, place.top, selected ? &m_FrameSelected : &m_Frame, CAppUtil::transparent_key);
}

void CSysInfoDlg::DrawTexts()
{
    struct Place {
        int x;
        int y;
        const CString& text;
    };
    // The entries refer to the members, so each paint shows the current texts.
    const Place places[] = {
        { 280, 56, m_strProductId },
        { 310, 83, m_strVersion },
        { 310, 105, m_strSystem },
        { 350, 130, m_strBoot },
        { 283, 191, m_strCapacity },
        { 283, 214, m_strFree },
    };
    CAppUtil util;
    for (const Place& place : places) {
        util.DrawText(this, place.x, place.y, text_width, text_box_height, place.text, DT_LEFT, info_text_colour, 0, text_height);
    }
}

int CSysInfoDlg::RowAt(CPoint point)
{
    for (int row = 0; row < system_row_count; ++row) {
        RECT place = row_rect(row);
        if (point.x > place.left && point.x < place.right && point.y > place.top && point.y < place.bottom)
            return row;
    }
    return -1;
}

void CSysInfoDlg::OnLButtonDown(UINT, CPoint point)
{
    int row = RowAt(point);
    if (row < 0)
        return;
    // Only a hit on a row clicks and captures the stylus; a tap elsewhere does neither.
    Click();
    // The release decides, wherever it comes.
    ::SetCapture(m_hWnd);
    // Row 0 keeps its GPS picture while pressed; only its frame lights.
    if (row != 0)
        DrawRow(row, true);
    DrawFrame(row, true);
    m_bPressed = TRUE;
    // The old selection loses its lit frame and the tapped row becomes selected at once, before
    // the release decides anything.
    if (row != m_nSelected) {
        DrawFrame(m_nSelected, false);
        m_nSelected = row;
    }
}

void CSysInfoDlg::OnLButtonUp(UINT, CPoint point)
{
    // A release without a press on a row, such as one that began off the column, is ignored.
    if (!m_bPressed)
        return;
    m_bPressed = FALSE;
    ::ReleaseCapture();
    int row = RowAt(point);
    // If the release lands off the pressed row, that row returns to its normal icon but stays
    // selected with a lit frame; row 0 needs no redraw, since it never shows a pressed icon.
    if (row != m_nSelected) {
        if (m_nSelected != 0) {
            DrawRow(m_nSelected, false);
            DrawFrame(m_nSelected, true);
        }
        return;
    }
    if (row == 0) {
        // The toggle lives only in m_bGpsOn until OnOk stores it.
        m_bGpsOn = !m_bGpsOn;
        DrawRow(0, false);
        DrawFrame(0, true);
        return;
    }
    DAPI_FillScreen(setting_background);
    // The key click was given as the stylus went down.
    COptionDlg option(row, m_pSetting, this);
    // A 34 returns at once without redrawing, because RunChild has already ended this page as
    // well.
    if (RunChild(option, { .click = false }) == result_closed_by_system)
        return;
    // After the factory-settings option, the flag is re-read from the app record and row 0 is
    // redrawn, which drops any toggle not yet stored by OnOk.
    if (row == option_factory_settings) {
        CSettingApp* app = GetSettingApp();
        m_bGpsOn = app && app->m_setting[2] == 1;
        DrawRow(0, false);
    }
}

BOOL CSysInfoDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_SYSTEM_OK:
            OnOk();
            return TRUE;
        case IDC_SYSTEM_EXIT:
            OnExit();
            return TRUE;
        default:
            break;
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

void CSysInfoDlg::OnOk()
{
    Click();
    if (CSettingApp* app = GetSettingApp())
        app->m_setting[2] = m_bGpsOn ? 1 : 0;
    EndDialog(IDOK);
}

void CSysInfoDlg::OnExit()
{
    Click();
    EndDialog(IDOK);
}

void CSysInfoDlg::OnDestroy()
{
    // The base handler frees the indicator first; the page's bitmaps are deleted after it.
    CSettingPage::OnDestroy();
    m_Background.DeleteObject();
    m_FrameSelected.DeleteObject();
    m_Frame.DeleteObject();
}
