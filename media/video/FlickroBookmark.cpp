// The main screen's state of play on the card: written once at exit, read once at start.

#include "media/video/CFlickroDlg.h"
#include "platform/include/SectionLock.h"
#include "support/CAppUtil.h"
#include "support/CParmFileRW.h"
#include "support/DAPI.h"

namespace {

constexpr const char16_t* card_store = u"SD Memory Card";
constexpr const char16_t* bookmark_file = u"\\SDMMC\\bmkVid.rom";
constexpr DWORD card_wait_ms = 2000;
constexpr LPCWSTR playlist_extensions[] = { u"WMV", u"MP4" };

} // namespace

bool CFlickroDlg::card_writable()
{
    return CAppUtil().IsStoreReadOnly(card_store) != 0;
}

void CFlickroDlg::SaveBookmark()
{
    // After the card went, or on a write-protected card, the bookmark of the last run stays.
    if (m_bCardRemoved || !card_writable())
        return;
    VideoBookmark bookmark;
    {
        SectionLock lock(m_lock);
        // The bar, which every seek sets to where the film really stands: the player itself may
        // hold the information screen's preview by now.
        bookmark.seek_pos = m_Slider.GetPos();
        bookmark.play_mode = m_nPlayMode;
        bookmark.volume = m_nVolume;
        if (list_empty()) {
            bookmark.state = bookmark_state_empty;
        } else {
            bookmark.state = m_Player.Getsts();
            const CString& path = m_PlayList[m_nCurIndex];
            int name_at = CAppUtil().GetFileNamePos(path);
            bookmark.folder = path.Left(name_at).str();
            bookmark.file_name = path.Mid(name_at).str();
        }
    }
    auto record = encode_video_bookmark(bookmark);
    CParmFileRW().Write(bookmark_file, record.data(), static_cast<int>(record.size()));
}

void CFlickroDlg::LoadBookmark()
{
    CAppUtil util;
    // The card may still be mounting when the player starts.
    DWORD start = GetTickCount();
    while (util.FindStore(card_store) != 0 && GetTickCount() - start < card_wait_ms) {
    }
    CParmFileRW file;
    std::array<uint8_t, video_bookmark_bytes> record {};
    SectionLock lock(m_lock);
    if (file.Read(bookmark_file, record.data(), static_cast<int>(record.size()), static_cast<int>(record.size())) != 0) {
        EnableTransport(FALSE);
        show_button(btn_play, false);
        return;
    }
    apply_bookmark(decode_video_bookmark(std::span<const uint8_t, video_bookmark_bytes>(record)));
}

void CFlickroDlg::apply_bookmark(const VideoBookmark& bookmark)
{
    m_nVolume = bookmark.volume;
    m_nResumeState = bookmark.state;
    m_nPlayMode = bookmark.play_mode;
    // Until a folder is chosen there is nothing to play: a list that was empty, a folder that
    // cannot be listed, a film that is no longer there.
    auto nothing_to_play = [this] {
        m_PlayList.RemoveAll();
        EnableTransport(FALSE);
        show_button(btn_play, false);
    };
    if (bookmark.state == bookmark_state_empty) {
        nothing_to_play();
        return;
    }
    CAppUtil util;
    if (util.ListFiles(bookmark.folder.c_str(), m_PlayList, playlist_extensions, 2) == -1) {
        nothing_to_play();
        return;
    }
    std::u16string saved = bookmark.folder + bookmark.file_name;
    int found = -1;
    for (int i = 0; i < list_size() && found < 0; ++i) {
        if (m_PlayList[i].str() == saved)
            found = i;
    }
    if (found < 0) {
        nothing_to_play();
        return;
    }
    m_nCurIndex = found;
    if (m_Player.LoadFile(m_PlayList[found]) == -1) {
        SetTimer(error_timer, 1, nullptr);
        return;
    }
    m_strCurPath = m_PlayList[found];
    m_Slider.SetPos(bookmark.seek_pos);
    // A film whose key frames lie far apart may not reach the saved place.
    follow_seek(m_Player.SetPos(bookmark.seek_pos));
    switch (bookmark.state) {
    case State_Running:
        if (m_Player.Play() == -1)
            SetTimer(error_timer, 1, nullptr);
        m_bWantPlay = 1;
        m_nIntendedState = intended_playing;
        DAPI_EnableBacklightOff(0);
        SetTimer(play_timer, 1000, nullptr);
        show_button(btn_play, false);
        break;
    case State_Paused:
        m_bWantPlay = 0;
        m_Player.Pause();
        show_button(btn_pause, false);
        break;
    default:
        m_bWantPlay = 0;
        m_Player.Pause();
        show_button(btn_pause, false);
        show_button(btn_stop, false);
        break;
    }
}
