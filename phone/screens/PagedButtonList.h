#pragma once

// A list shown one page at a time on the "data" buttons of a skin layout, with the buttons
// "pageup" and "pagedn" and a page counter. The screen says how an item fills a button and how an
// empty button looks; the list keeps the pages and the buttons' enabling.

#include "libraries/skinkit/Skinkit.h"

#include <functional>
#include <string>
#include <vector>

class CPagedButtonList {
public:
    // How the counter reads with pages: "1 / 2" or "1/2"; without pages always "0/0".
    enum class Counter {
        Spaced,
        Tight,
    };

    // Every button of `buttons` is a data button, in layout order; "pageup" and "pagedn" are
    // looked up in `pages`, over which the counter `pageText` is drawn on the owner window.
    void Attach(HWND owner, CLayout& buttons, CLayout& pages, StaticInfo& pageText, Counter counter);

    // Fills a button with the item at an index; empties a button that has none.
    std::function<void(CLayoutBtn&, int index)> m_fill;
    std::function<void(CLayoutBtn&)> m_empty;

    const std::vector<CLayoutBtn*>& Buttons() const { return m_buttons; }
    int PageSize() const { return static_cast<int>(m_buttons.size()); }
    // The index of the first item of the page shown.
    int PageStart() const { return PageSize() * (m_nCurrentPage - 1); }

    // The pages of `items`, the first page current (both 0 without data buttons).
    void Reset(int items);
    // After items went: the pages counted again, the current page kept unless it is gone.
    void Recount(int items);
    // Fills the data buttons from the item at `start` (none when it lies outside the list) and
    // enables "pagedn" exactly when items remain after the page, "pageup" exactly when the page's
    // first item has one before it, or, when `start` lies outside the list, when the list is not
    // empty.
    void FillPage(int start);
    // Every data button empty (no item, the screen's empty look) and disabled.
    void Blank();
    // One page back or on; each shows its page, and the counter.
    void PageUp();
    void PageDown();

    std::u16string CounterText() const;
    // Puts the counter's text into its static and draws it over the page buttons' layout.
    void ShowPageCount();

    // Enables or disables a button; one already so is only redrawn.
    static void SetEnabled(CLayoutBtn* button, bool enable);

private:
    void Empty(CLayoutBtn& button);

    std::vector<CLayoutBtn*> m_buttons;
    CLayout* m_pPages = nullptr;
    Counter m_counter = Counter::Tight;
    int m_nItems = 0;
    int m_nPageCount = 0;
    int m_nCurrentPage = 0;
    HWND m_hOwner = nullptr;
    StaticInfo* m_pPageText = nullptr;
};
