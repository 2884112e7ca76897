/*
 * Tracks the item count, the page count and the current page, which starts at 1, or 0 without data
 * buttons. It turns the current page into the item index that FillPage starts from. FillPage calls
 * the screen's m_fill for each button with an item and m_empty for the rest. Attach must come
 * first: it collects the data buttons and the layouts that the page buttons and the counter are
 * drawn with. PageUp and PageDown move the page, refill the buttons and redraw the counter.
 */
#include "phone/screens/PagedButtonList.h"

#include <algorithm>
#include <cstdio>

void CPagedButtonList::Attach(HWND owner, CLayout& buttons, CLayout& pages, StaticInfo& pageText, Counter counter)
{
    m_hOwner = owner;
    m_pPages = &pages;
    m_pPageText = &pageText;
    m_counter = counter;
    m_buttons.clear();
    CPtrList* all = buttons.GetAllbtnList();
    for (POSITION at = all->GetHeadPosition(); at;)
        m_buttons.push_back(static_cast<CLayoutBtn*>(all->GetNext(at)));
}

void CPagedButtonList::SetEnabled(CLayoutBtn* button, bool enable)
{
    if (!button)
        return;
    // When m_bDisabled already matches, EnableWindow would change nothing, so the button is only
    // repainted.
    if (button->m_bDisabled == !enable)
        button->UpdateWindow();
    else
        button->EnableWindow(enable);
}

void CPagedButtonList::Reset(int items)
{
    m_nItems = items;
    int n = PageSize();
    // Rounds up: 11 items on 5 buttons give 3 pages, and 0 items give 0 pages.
    m_nPageCount = n ? (items + n - 1) / n : 0;
    m_nCurrentPage = n ? 1 : 0;
}

void CPagedButtonList::Recount(int items)
{
    m_nItems = items;
    int n = PageSize();
    if (n < 1)
        return;
    m_nPageCount = (items + n - 1) / n;
    // With 5 buttons, deleting the only item of page 3 of 3 leaves 10 items and 2 pages, so page 2
    // becomes current.
    if (m_nPageCount < m_nCurrentPage)
        m_nCurrentPage = m_nPageCount;
}

void CPagedButtonList::FillPage(int start)
{
    bool inside = start >= 0 && start < m_nItems;
    int index = start;
    for (CLayoutBtn* button : m_buttons) {
        if (inside && index < m_nItems) {
            if (m_fill)
                m_fill(*button, index);
            SetEnabled(button, true);
            ++index;
        } else {
            Empty(*button);
        }
    }
    if (!m_pPages)
        return;
    SetEnabled(m_pPages->FindButtonByName(u"pagedn"), inside && index < m_nItems);
    SetEnabled(m_pPages->FindButtonByName(u"pageup"), inside ? start > 0 : m_nItems > 0);
}

void CPagedButtonList::Empty(CLayoutBtn& button)
{
    // The user data is cleared so that a click on an empty button finds no item.
    button.m_pUserData = nullptr;
    if (m_empty)
        m_empty(button);
    SetEnabled(&button, false);
}

void CPagedButtonList::Blank()
{
    for (CLayoutBtn* button : m_buttons)
        Empty(*button);
}

void CPagedButtonList::PageUp()
{
    if (m_nCurrentPage > 1)
        --m_nCurrentPage;
    FillPage(PageStart());
    ShowPageCount();
}

void CPagedButtonList::PageDown()
{
    if (PageSize() >= 1) {
        if (m_nCurrentPage < m_nPageCount)
            ++m_nCurrentPage;
        // Clamped into the list: with 0 items the start becomes -1, which FillPage treats as
        // outside and blanks.
        FillPage(std::min(PageStart(), m_nItems - 1));
    }
    ShowPageCount();
}

std::u16string CPagedButtonList::CounterText() const
{
    char text[32];
    if (m_nPageCount >= 1)
        std::snprintf(text, sizeof(text), m_counter == Counter::Spaced ? "%d / %d" : "%d/%d", m_nCurrentPage, m_nPageCount);
    else
        std::snprintf(text, sizeof(text), "%d/%d", 0, 0);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void CPagedButtonList::ShowPageCount()
{
    if (!m_hOwner || !m_pPageText)
        return;
    HDC dc = GetDC(m_hOwner);
    // The page layout is redrawn under the counter's rect first, so a shorter text leaves nothing
    // of the old one.
    if (m_pPages)
        m_pPages->DrawLayout(dc, m_pPageText->rect);
    m_pPageText->text = CounterText().c_str();
    DrawStaticText(dc, *m_pPageText, 0);
    ReleaseDC(m_hOwner, dc);
}
