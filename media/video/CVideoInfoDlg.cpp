/*
 * Shows one film's facts beside a short silent preview, played through a player and lock shared
 * with the caller. OnInitDialog saves the device's wave volume, silences it and starts a
 * two-second timer. OnTimer then pauses the preview, restores the volume and enables the exit
 * button, which stops the player and ends the dialog. Each paint reads the video information under
 * the shared lock and draws eight text lines.
 */
#include "media/video/CVideoInfoDlg.h"

#include "media/video/ChildClose.h"
#include "media/video/FlickroResources.h"
#include "platform/include/SectionLock.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"

namespace {

constexpr int line_count = 8;
constexpr int lines_x = 205;
constexpr int line_width = 250;
constexpr int line_height = 20;
constexpr int name_width = 170;
// Above this width-to-height ratio a picture is wide.
constexpr double wide_ratio = 1.55;

int line_y(int line)
{
    return 15 + 20 * line;
}

} // namespace

CVideoInfoDlg::CVideoInfoDlg(Cplayerc* player, CRITICAL_SECTION* lock, CWnd* parent)
    : CDialog(IDD_VIDEO_INFO, parent)
    , m_pPlayer(player)
    , m_pLock(lock)
{
}

BOOL CVideoInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The preview plays without sound; the device's volume comes back when it pauses.
    waveOutGetVolume(nullptr, &m_dwSavedVolume);
    waveOutSetVolume(nullptr, 0);
    // m_bSilenced lets end_preview restore the volume only once, whether the timer or OnDestroy
    // comes first.
    m_bSilenced = 1;
    SetTimer(preview_timer, preview_ms, nullptr);
    m_Background.LoadBitmap(IDB_INFO_BACKGROUND);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 480, 272, 0);
    m_Exit.SubclassDlgItem(IDC_INFO_EXIT, this);
    m_Exit.LoadBitmaps(IDB_INFO_EXIT, IDB_INFO_EXIT + 1);
    m_Exit.SetWindowPos(nullptr, 380, 218, list_button_size.cx, list_button_size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Exit stays disabled until the preview has paused.
    m_Exit.EnableWindow(FALSE);
    return TRUE;
}

CString CVideoInfoDlg::line_text(int line)
{
    const _tag_VIDEO_INFO& info = m_VideoInfo;
    CString text;
    switch (line) {
    case 0: {
        CString name = info.file_name;
        CAppUtil().EllipsizeText(this, name_width, name);
        text = CString(u"檔案名稱: ") + name;
        break;
    }
    case 1:
        // Example: a length of 3725 seconds shows as 01/02/05.
        text.Format(u"影片長度: %02d/%02d/%02d", info.duration / 3600, info.duration % 3600 / 60, info.duration % 60);
        break;
    case 2: {
        CString size;
        CAppUtil().FormatFileSize(size, info.file_size);
        text = CString(u"檔案大小: ") + size;
        break;
    }
    case 3:
        text.Format(u"日期時間: %02d/%02d/%02d   %02d:%02d:%02d", info.year, info.month, info.day, info.hour, info.minute,
            info.second);
        break;
    case 4:
        // Shifting right by 10 divides by 1024. Example: 2048000 shows 2000.
        text.Format(u"位元速率: %d Kbps", static_cast<int>(static_cast<uint32_t>(info.video_bit_rate) >> 10));
        break;
    case 5:
        text.Format(u"每秒畫格: %.02f fps", info.frame_rate);
        break;
    case 6:
        text.Format(u"視訊大小: %dx%d", info.width, info.height);
        break;
    default: {
        // Compared as the device does: each side in single precision, the ratio widened.
        double ratio = static_cast<double>(static_cast<float>(info.width) / static_cast<float>(info.height));
        text = ratio > wide_ratio ? u"畫面比例: 16:9" : u"畫面比例: 4:3";
        break;
    }
    }
    return text;
}

void CVideoInfoDlg::OnPaint()
{
    CPaintDC paint(this);
    support_painting::draw_picture(paint, m_Background, 0, 0);
    {
        SectionLock lock(*m_pLock);
        // The information is read again on every paint, under the shared lock.
        m_pPlayer->GetVideoInfo_2(&m_VideoInfo);
    }
    CAppUtil util;
    for (int line = 0; line < line_count; ++line) {
        util.DrawText(this, lines_x, line_y(line), line_width, line_height, line_text(line), DT_LEFT | DT_TOP,
            flickro_text_colour, 0, 16);
    }
    CBrush key(video_key);
    // The preview area is filled with the key colour so the film shows there.
    paint.FillRect(&m_rcPreview, &key);
}

void CVideoInfoDlg::OnTimer(UINT_PTR id)
{
    if (id == preview_timer) {
        {
            SectionLock lock(*m_pLock);
            // The preview pauses where it stands when the timer fires.
            m_pPlayer->Pause();
        }
        end_preview();
        m_Exit.EnableWindow(TRUE);
        KillTimer(preview_timer);
    }
    CDialog::OnTimer(id);
}

void CVideoInfoDlg::end_preview()
{
    if (!m_bSilenced)
        return;
    waveOutSetVolume(nullptr, m_dwSavedVolume);
    m_bSilenced = 0;
}

void CVideoInfoDlg::OnExit()
{
    m_Setting.ClickWithBacklight();
    {
        SectionLock lock(*m_pLock);
        // The preview is stopped under the shared lock before the dialog ends.
        m_pPlayer->Stop();
    }
    OnOK();
}

BOOL CVideoInfoDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == IDC_INFO_EXIT) {
        OnExit();
        return TRUE;
    }
    return CDialog::OnCommand(wparam, lparam);
}

void CVideoInfoDlg::OnDestroy()
{
    KillTimer(preview_timer);
    // Closed by a notify code before the preview paused: the device must not stay silent.
    end_preview();
    m_Background.DeleteObject();
    CDialog::OnDestroy();
}

LRESULT CVideoInfoDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Every message passes end_on_close_code before default handling.
    end_on_close_code(*this, message, wparam);
    return CDialog::DefWindowProc(message, wparam, lparam);
}
