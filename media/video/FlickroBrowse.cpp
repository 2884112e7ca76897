// The main screen's folder button: the browser runs over the paused film, and a film chosen there
// makes its folder's films the play list.

#include "media/video/CFlickroDlg.h"
#include "media/video/CVideoListDlg.h"
#include "platform/include/SectionLock.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"

void CFlickroDlg::OnBrowse()
{
    CVideoListDlg browser(this);
    bool was_running = false;
    {
        SectionLock lock(m_lock);
        // A list chosen a moment ago has not started yet.
        if (m_bListChanged)
            return;
    }
    TapClick();
    {
        SectionLock lock(m_lock);
        if (!list_empty()) {
            m_Player.GetTimPos(&browser.m_llResumePos);
            const CString& path = m_PlayList[m_nCurIndex];
            browser.m_strFolder = path.Left(CAppUtil().GetFileNamePos(path));
            browser.m_strResumePath = path;
        } else {
            browser.m_strFolder = u"\\SDMMC\\";
        }
        was_running = m_Player.Getsts() == State_Running;
        if (was_running) {
            show_button(btn_pause, false);
            show_button(btn_play, true);
            m_bWantPlay = 0;
            m_Player.Pause();
            KillTimer(play_timer);
        }
        // Until the browser ends, the player's events and a pending next film are not the list's.
        m_bPlayerLent = 1;
    }
    browser.m_pPlayer = &m_Player;
    browser.m_pLock = &m_lock;
    browser.m_pCurIndex = &m_nCurIndex;
    m_pBattery->Refresh(FALSE);
    INT_PTR result = browser.DoModal();
    {
        SectionLock lock(m_lock);
        m_bPlayerLent = 0;
    }
    if (result == static_cast<INT_PTR>(APP_CLOSE)) {
        CloseWithSave();
        return;
    }
    m_pBattery->Refresh(TRUE);
    SectionLock lock(m_lock);
    if (browser.m_bChosen) {
        m_PlayList.RemoveAll();
        for (INT_PTR i = 0; i < browser.m_FileTbl.GetSize(); ++i) {
            const CString& entry = browser.m_FileTbl[i];
            if (entry.GetLength() > 0 && entry[0] == u'<')
                --m_nCurIndex;
            else
                m_PlayList.Add(browser.m_strFolder + entry);
        }
        m_bWantPlay = 1;
        m_bListChanged = 1;
        m_bSeekFailed = 0;
        SetEvent(m_hEvReset);
        show_button(btn_play, false);
        return;
    }
    // Nothing chosen: a film the browser paused plays on. (One that stood still before stays so,
    // though the information screen leaves it loaded and paused.)
    if (was_running && m_Player.Getsts() == State_Paused)
        start_play();
}
