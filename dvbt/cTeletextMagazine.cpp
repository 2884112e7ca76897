/*
 * Finds and adds the pages of one magazine. The list owns each page, so a returned pointer stays
 * valid until that page leaves the list.
 */
#include "dvbt/cTeletextMagazine.h"

#include <new>

cTeletextPage* cTeletextMagazine::Page(DWORD pageNumber) const
{
    // A scan in arrival order, so with duplicate numbers the earliest page wins.
    for (auto const& page : m_Pages) {
        if (page->m_dwPageNumber == pageNumber)
            return page.get();
    }
    return nullptr;
}

cTeletextPage* cTeletextMagazine::AddPage(DWORD pageNumber)
{
    try {
        return m_Pages.emplace_back(std::make_unique<cTeletextPage>(pageNumber)).get();
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
