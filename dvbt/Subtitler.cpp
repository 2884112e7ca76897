/*
 * Passes window, visibility and page choices on to the subtitle filters. Each call queries the
 * interface it needs and answers 1 once that query succeeded.
 */
#include "dvbt/Subtitler.h"

#include "dvbt/Queried.h"

int CSubtitler::SetWindow(HWND window)
{
    if (!IsWindow(window) || !m_pSubtitleDecoder)
        return 0;
    Queried<ISubtitleWindow> subtitle_window(m_pImageRenderer);
    if (!subtitle_window)
        return 0;
    subtitle_window->SetSubtitleWindow(0, &window);
    return 1;
}

int CSubtitler::Show(int on)
{
    Queried<ISubtitleDisplay> display(m_pSubtitleDecoder);
    if (!display)
        return 0;
    display->ShowSubtitle(on);
    return 1;
}

int CSubtitler::SelectPage(DWORD page)
{
    m_dwPage = page;
    Queried<ISubtitleDisplay> display(m_pSubtitleDecoder);
    if (!display)
        return 0;
    // Page 150 selects magazine 1, page 50. m_dwPage is kept even when the query fails.
    display->SelectPage(static_cast<BYTE>(page / 100), page % 100);
    return 1;
}
