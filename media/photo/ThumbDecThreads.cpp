#include "media/photo/CGlimmoDlg.h"

#include "platform/include/SectionLock.h"

// The browser's thumbnail thread. It waits for one of two events: "new" lists the folder in
// m_strPath and goes on with its first page, "page" makes the thumbnails of the current page. A
// page is made one cell at a time, each cell invalidated as it is ready, and it stops early when
// the browser sets m_bInterrupt (a new page, a screen opening) or m_bQuit.
DWORD WINAPI CGlimmoDlg::ThumbDecThreads(LPVOID parameter)
{
    auto& dialog = *static_cast<CGlimmoDlg*>(parameter);
    constexpr int cells = cells_per_page;
    Sleep(500);
    if (dialog.m_bQuit)
        return 0;
    HANDLE events[2] = { dialog.m_EvThumbDecNew, dialog.m_EvThumbDecPage };
    for (;;) {
        // Both signalled: listing wins.
        DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        dialog.m_bInterrupt = false;
        if (dialog.m_bQuit)
            return 0;

        if (woken == WAIT_OBJECT_0) {
            CThumbList& list = *dialog.m_pThumbList;
            list.Scan(dialog.GetPath());
            int count = list.GetCount();
            {
                SectionLock lock(dialog.m_csShared);
                dialog.m_ItemState.assign(static_cast<size_t>(count), item_untried);
                ++dialog.m_nStateGeneration;
            }
            dialog.m_nCount = count;
            dialog.m_CurPage = 0;
            dialog.m_nSel = 0;
            dialog.m_nPages = count / cells + (count % cells ? 1 : 0);
            ResetEvent(dialog.m_EvThumbDecNew);
        }

        int start = dialog.m_CurPage * cells;
        int pending = dialog.m_nPendingSel.exchange(-1);
        dialog.m_nSel = pending != -1 ? pending : start;
        dialog.m_bIdle = false;
        for (int i = start; i < start + cells; ++i) {
            if (i < dialog.m_nCount && !dialog.m_pThumbList->HasThumb(i)) {
                dialog.m_pThumbList->MakeThumb(i);
                dialog.m_pThumbList->SaveThumb(i);
                dialog.m_nDecodeIndex = i;
                ::InvalidateRect(dialog.m_hWnd, &dialog.m_rcInner[i % cells], FALSE);
                Sleep(1);
            } else {
                dialog.m_nDecodeIndex = i;
                ::InvalidateRect(dialog.m_hWnd, &dialog.m_rcInner[i % cells], FALSE);
            }
            if (dialog.m_bInterrupt || dialog.m_bQuit)
                break;
        }
        dialog.m_bIdle = true;
        // An interrupted page leaves the page event signalled: the page now current comes next.
        if (!dialog.m_bInterrupt.exchange(false)) {
            ResetEvent(dialog.m_EvThumbDecPage);
            // The browser may have turned the page just now, between the test and the reset.
            if (dialog.m_bInterrupt)
                SetEvent(dialog.m_EvThumbDecPage);
        }
        if (dialog.m_bQuit)
            return 0;
    }
}
