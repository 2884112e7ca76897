// The teletext pages of the current service, collected from the teletext decoder's packets.

#include "dvbt/cInformation.h"

#include <algorithm>

namespace {

// Teletext page digits are hexadecimal, but only pages with two decimal digits can be called up;
// the others (the time-filling header 0xFF among them) would land on a decimal page's number.
bool is_decimal_page(DWORD units, DWORD tens)
{
    return units <= 9 && tens <= 9;
}

// The character subset of the page: C12 gives 4, C13 2 and C14 1.
DWORD national_option(DWORD controlBits)
{
    return ((controlBits & 0x1000) ? 4 : 0) | ((controlBits & 0x2000) ? 2 : 0) | ((controlBits & 0x4000) ? 1 : 0);
}

// Text bytes come with their parity bit; the page keeps 7-bit characters.
void copy_without_parity(const BYTE* from, int count, BYTE* to)
{
    std::transform(from, from + count, to, [](BYTE character) { return BYTE(character & 0x7F); });
}

// A header starts (or restarts) its page and makes it the magazine's current page. Answers
// whether the header text changed.
bool receive_header(cTeletextMagazine& magazine, const TeletextHeaderPacket& header)
{
    if (!is_decimal_page(header.page_units, header.page_tens)) {
        // The magazine's page ended: the rows that follow belong to a page we do not keep.
        magazine.m_pCurrentPage = nullptr;
        return false;
    }
    DWORD number = header.page_units + 10 * header.page_tens;
    cTeletextPage* page = magazine.Page(number);
    if (!page)
        page = magazine.AddPage(number);
    magazine.m_pCurrentPage = page;
    if (!page)
        return false;
    page->m_dwControlBits = header.control_bits;
    page->m_dwNationalOption = national_option(header.control_bits);
    if (header.control_bits & TELETEXT_ERASE_PAGE)
        page->Clear();
    if (header.control_bits & TELETEXT_SUPPRESS_HEADER)
        return false;
    // The header's characters are kept as sent, parity bits and all.
    std::copy(std::begin(header.text), std::end(header.text), &page->m_Rows[0][8]);
    page->m_dwUpdated[0] = 1;
    return true;
}

// Answers whether the row changed what the page shows.
bool receive_row(cTeletextMagazine& magazine, const TeletextRowPacket& row)
{
    cTeletextPage* page = magazine.m_pCurrentPage;
    if (!page)
        return false;
    DWORD y = row.packet;
    if (page->m_dwReceived[y] && !(page->m_dwControlBits & TELETEXT_UPDATE_PAGE))
        return false;
    copy_without_parity(row.text, sizeof row.text, page->m_Rows[y]);
    page->m_dwReceived[y] = 1;
    if (page->m_dwControlBits & TELETEXT_INHIBIT_DISPLAY)
        return false;
    page->m_dwUpdated[y] = 1;
    return true;
}

void receive_enhancement(cTeletextMagazine& magazine, const TeletextEnhancementPacket& enhancement)
{
    cTeletextPage* page = magazine.m_pCurrentPage;
    if (!page)
        return;
    constexpr BYTE first_row_address = 40, last_address = 63;
    constexpr BYTE mode_character = 0x0C, mode_row = 0x01, mode_position = 0x04, mode_row_zero = 0x07;
    for (const TeletextTriplet& triplet : enhancement.triplets) {
        if (triplet.address < first_row_address) {
            page->m_dwActiveColumn = triplet.address;
            if (triplet.mode == mode_character)
                page->m_Enhancement[page->m_dwActiveRow][page->m_dwActiveColumn] = triplet.data;
        } else if (triplet.address <= last_address) {
            DWORD row = triplet.address == first_row_address ? 24 : triplet.address - first_row_address;
            switch (triplet.mode) {
            case mode_row:
                page->m_dwActiveRow = row;
                page->m_dwActiveColumn = 0;
                break;
            case mode_position:
                page->m_dwActiveRow = row;
                break;
            case mode_row_zero:
                // "Address display row 0" names its row whatever the address says.
                page->m_dwActiveRow = 0;
                page->m_dwActiveColumn = 0;
                break;
            default:
                break;
            }
        }
    }
}

void receive_service_data(cService& service, const TeletextServicePacket& data)
{
    // A page that cannot be called up is no initial page.
    if (!is_decimal_page(data.initial_page_units, data.initial_page_tens))
        return;
    service.m_dwTeletextInitialPage = data.initial_page_units + 10 * data.initial_page_tens;
    service.m_dwTeletextInitialMagazine = data.initial_magazine;
}

} // namespace

int cInformation::TeletextReceive(DWORD, void* record)
{
    if (!record)
        return 1;
    auto const& address = *static_cast<const TeletextPacketAddress*>(record);
    bool changed = false;
    DWORD pageNumber = 0;
    HWND window = nullptr;
    {
        // A service change on another thread must not free the page under the packet.
        Lock hold_lock(*this);
        if (!m_pCurTransportStream || !m_pCurService)
            return 1;
        if (address.packet == 30) {
            receive_service_data(*m_pCurService, *static_cast<const TeletextServicePacket*>(record));
            return 1;
        }
        if (address.magazine >= cService::TELETEXT_MAGAZINES)
            return 1;
        cTeletextMagazine& magazine = m_pCurService->m_Teletext[address.magazine];
        if (address.packet == 0)
            changed = receive_header(magazine, *static_cast<const TeletextHeaderPacket*>(record));
        else if (address.packet <= 25)
            changed = receive_row(magazine, *static_cast<const TeletextRowPacket*>(record));
        else if (address.packet == 26)
            receive_enhancement(magazine, *static_cast<const TeletextEnhancementPacket*>(record));
        if (!changed)
            return 1;
        pageNumber = magazine.m_pCurrentPage->m_dwPageNumber;
        window = m_hTeletextWindow;
    }
    // Posted after the lock is let go: the window manager is no part of the object.
    if (IsWindow(window) && IsWindowVisible(window))
        PostMessage(window, WM_TTX_PAGE_READY, address.magazine, pageNumber);
    return 1;
}
