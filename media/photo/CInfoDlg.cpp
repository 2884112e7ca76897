/*
 * Shows one picture's details over the browser. OnInitDialog reads the photo info and opens the
 * picture at the size the photo view would use. The first paint draws the background, a black
 * preview box, the six lines and the exit button, then either starts the decode timer or stretches
 * the picture that cannot be shown into place. The timer decodes once and asks for a repaint, and
 * later paints draw only the preview. WindowProc hides the screen on pause or critical battery and
 * brings back a full paint on resume.
 */
#include "media/photo/CInfoDlg.h"

#include "media/photo/GlimmoClose.h"
#include "media/photo/GlimmoResources.h"
#include "shell/notify/KivoNotify.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <cstdlib>

namespace {

constexpr int line_count = 6;
constexpr int line_x = 240;
constexpr int line_width = 250;
constexpr int line_height = 20;
constexpr int line_font = 12;
// Where the picture that cannot be shown is stretched.
constexpr RECT not_shown_area { 13, 35, 13 + 222, 35 + 148 };

int line_y(int line)
{
    return 40 + 25 * line;
}

} // namespace

CInfoDlg::CInfoDlg(Cplayerc* player, CThumbList* list, CPhotoImage* image, CBatteryIcon* battery, int index, CWnd* parent)
    : CDialog(IDD_INFO, parent)
    , m_pPlayer(player)
    , m_pThumbList(list)
    , m_pPhotoImage(image)
    , m_pBattery(battery)
    , m_nIndex(index)
{
}

BOOL CInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Background.LoadBitmap(IDB_INFO_BACKGROUND);
    m_Exit.SubclassDlgItem(IDC_EXIT, this);
    m_Exit.LoadBitmaps(IDB_INFO_EXIT, IDB_INFO_EXIT_PRESSED);
    m_bFirstPaint = 1;
    m_bDecodePending = 1;

    // The path comes from the browser's list at the index given to the constructor.
    m_strPath = m_pThumbList->GetName(m_nIndex);
    m_pPlayer->GetPhotoInfo(&m_PhotoInfo, m_strPath);
    // A bitmap stored top down gives its height negative; large pictures are decoded smaller, as
    // the photo view decodes them.
    int width = m_PhotoInfo.width;
    int height = std::abs(m_PhotoInfo.height);
    CPhotoImage::ReduceSize(width, height);
    m_pPhotoImage->Close();
    // Open returns a frame count, and any nonzero count counts as opened.
    m_bOpened = m_pPhotoImage->Open(m_strPath, width, height) != 0;
    // After a successful open, the pixel size line shows the image's own size. For a JPEG this may
    // be the decoder's size, and otherwise it is the reduced size asked for.
    if (m_bOpened) {
        m_PhotoInfo.width = m_pPhotoImage->GetWidth();
        m_PhotoInfo.height = m_pPhotoImage->GetHeight();
    }
    return TRUE;
}

RECT CInfoDlg::FittedRect(int width, int height)
{
    constexpr int box_width = preview_box.right - preview_box.left;
    constexpr int box_height = preview_box.bottom - preview_box.top;
    // A side of zero or less gives an empty rectangle at the box's corner, so nothing is drawn.
    if (width <= 0 || height <= 0)
        return { preview_box.left, preview_box.top, preview_box.left, preview_box.top };
    // The smaller percentage is picked by integer comparison, then used as a float. For example,
    // 1600x1200 in the 222x188 box compares 13 with 15, so the scale is 13.875, giving 222x166 at
    // left 13 and top 18+94-83-5=24.
    float scale = box_width * 100 / width < box_height * 100 / height ? static_cast<float>(box_width * 100) / static_cast<float>(width)
                                                                      : static_cast<float>(box_height * 100) / static_cast<float>(height);
    int shown_width = static_cast<int>(static_cast<float>(width) * scale / 100);
    int shown_height = static_cast<int>(static_cast<float>(height) * scale / 100);
    LONG left = preview_box.left + (box_width - shown_width) / 2;
    LONG top = preview_box.top + box_height / 2 - shown_height / 2 - 5;
    return { left, top, left + shown_width, top + shown_height };
}

CString CInfoDlg::line_text(int line)
{
    CAppUtil util;
    FileTimes times {};
    CString text;
    switch (line) {
    case 0: {
        // The text after the last dot is dropped; a name without a dot is shown whole.
        CString name = m_strPath.Mid(util.GetFileNamePos(m_strPath));
        int dot = name.ReverseFind(u'.');
        text = CString(u"檔 案 名 稱: ") + (dot >= 0 ? name.Left(dot) : name);
        break;
    }
    case 1:
        text = CString(u"檔 案 格 式: ") + m_PhotoInfo.type;
        break;
    case 2: {
        CString size;
        // The file's times and size are read again for each line that needs them.
        util.GetFileTimes(m_strPath, &times);
        util.FormatFileSize(size, times.Size);
        text = CString(u"檔 案 大 小: ") + size;
        break;
    }
    case 3: {
        util.GetFileTimes(m_strPath, &times);
        const SYSTEMTIME& t = times.Creation;
        text.Format(u"日 期 時 間: %02d/%02d/%02d   %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        break;
    }
    case 4:
        text.Format(u"像 素 大 小: %d X %d", m_PhotoInfo.width, m_PhotoInfo.height);
        break;
    default:
        text.Format(u"色 彩 數 目: %dbits", m_PhotoInfo.bit_depth);
        break;
    }
    return text;
}

void CInfoDlg::OnPaint()
{
    CPaintDC paint(this);
    // The paint DC is still made, so the invalid area is validated while nothing is drawn.
    if (m_bHidden)
        return;
    if (m_bFirstPaint)
        paint_all(paint);
    else
        paint_preview(paint);
}

void CInfoDlg::paint_all(CPaintDC& paint)
{
    support_painting::draw_picture(paint, m_Background, 0, 0);
    // The frame buffer's fill takes its bottom row inclusive.
    RECT box = preview_box;
    --box.bottom;
    DAPI_FillRect(&box, RGB(0, 0, 0));
    CAppUtil util;
    for (int line = 0; line < line_count; ++line)
        util.DrawText(this, line_x, line_y(line), line_width, line_height, line_text(line), DT_LEFT | DT_TOP, glimmo_text_colour, 0, line_font);
    // The exit button is placed topmost at 375,217 each full paint.
    m_Exit.SetWindowPos(&CWnd::wndTopMost, 375, 217, info_exit_size.cx, info_exit_size.cy, SWP_NOACTIVATE);
    show_exit(true);
    m_pBattery->Refresh(FALSE);
    // A decode is started only when the type is not "NON" and the open succeeded. It waits for the
    // 1 ms timer so that this paint reaches the screen first.
    if (CString(m_PhotoInfo.type) != u"NON" && m_bOpened) {
        SetTimer(decode_timer, 1, nullptr);
    } else {
        CBitmap not_shown;
        not_shown.LoadBitmap(IDB_NOT_SHOWN);
        util.DrawBitmapStretched(this, not_shown_area.left, not_shown_area.top, not_shown_area.right - not_shown_area.left,
            not_shown_area.bottom - not_shown_area.top, 0, 0, &not_shown);
        // With no decode to follow, the exit button is enabled here; otherwise the preview paint
        // enables it.
        m_Exit.EnableWindow(TRUE);
    }
    m_bFirstPaint = 0;
}

void CInfoDlg::paint_preview(CPaintDC& paint)
{
    // Before the decode ends, or after it fails, IsReady is false and the picture that cannot be
    // shown is drawn.
    if (m_pPhotoImage->IsReady()) {
        m_pPhotoImage->Draw(paint, FittedRect(m_pPhotoImage->GetWidth(), m_pPhotoImage->GetHeight()), 100);
    } else {
        CBitmap not_shown;
        not_shown.LoadBitmap(IDB_NOT_SHOWN);
        CAppUtil().DrawBitmapStretched(this, not_shown_area.left, not_shown_area.top,
            not_shown_area.right - not_shown_area.left, not_shown_area.bottom - not_shown_area.top, 0, 0, &not_shown);
    }
    m_Exit.EnableWindow(TRUE);
}

void CInfoDlg::OnTimer(UINT_PTR id)
{
    if (id == decode_timer) {
        // The timer is killed first, so each start decodes at most once.
        KillTimer(decode_timer);
        // m_bDecodePending keeps a timer started again after a resume from decoding a second time.
        if (m_bDecodePending && m_PhotoInfo.width != 0 && m_PhotoInfo.height != 0 && m_bOpened)
            m_pPhotoImage->Decode(0);
        m_bDecodePending = 0;
        Invalidate(FALSE);
    }
    CDialog::OnTimer(id);
}

void CInfoDlg::show_exit(bool show)
{
    m_Exit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CInfoDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == IDC_EXIT) {
        OnExit();
        return TRUE;
    }
    return CDialog::OnCommand(wparam, lparam);
}

void CInfoDlg::OnExit()
{
    m_Setting.ClickWithBacklight();
    OnOK();
}

LRESULT CInfoDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Back in front: the next paint redraws everything and the exit button returns.
    if (message == WM_KIVO_NOTIFY && wparam == APP_MEDIA_RUN) {
        m_bFirstPaint = 1;
        m_bHidden = 0;
        show_exit(true);
        Invalidate(FALSE);
    } else if ((message == WM_KIVO_NOTIFY && wparam == APP_MEDIA_PAUSE) || message == MSG_BATT_CRITICAL) {
        m_bHidden = 1;
        show_exit(false);
    }
    // Every message is checked for the close code before default handling.
    end_screen_on_close_code(*this, message, wparam);
    return CDialog::WindowProc(message, wparam, lparam);
}

void CInfoDlg::OnDestroy()
{
    KillTimer(decode_timer);
    m_Background.DeleteObject();
    CDialog::OnDestroy();
}
