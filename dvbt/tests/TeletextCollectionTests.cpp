// The teletext pages of the current service: hand-made decoder records into the static callback,
// and the default multiplex's pages through the real filters.

#include "dvbt/tests/TsPlayerTest.h"

#include "dvbt/cInformation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <regex>
#include <set>
#include <string_view>
#include <utility>

using namespace kivo;
using namespace dvbt_test;

namespace {

// Lets the tests hand decoder records straight to the static teletext callback, and make a service
// current without a PAT or a scan.
class TeletextInformation : public cInformation {
public:
    using cInformation::cInformation;

    template<typename Record>
    int deliver(const Record& record)
    {
        // The record's packet number goes first, then the record as the data and this object as
        // the context. The const_cast is there only because the callback takes a non-const
        // pointer. The tests expect 1 back even for records that are dropped.
        return ZEZTeletextReceive(record.packet, const_cast<Record*>(&record), this);
    }

    // Makes a service of a transport stream current, as a PAT and a service change would.
    cService* select_service()
    {
        // Both assignments happen under the lock. Every other test also holds it while it reads or
        // changes the tree the callback writes.
        Lock lock(*this);
        m_pCurTransportStream = m_pCurCountry->TransportStream(24, 1);
        m_pCurService = m_pCurTransportStream->Service(5);
        return m_pCurService;
    }
};

template<size_t size>
void put_text(BYTE (&to)[size], std::string_view text)
{
    // Blanking first means a short text leaves spaces after it, not old bytes: "NEWS" fills the
    // first four places and the rest are ' '. A text longer than the array is cut at the array's
    // size.
    std::fill(std::begin(to), std::end(to), BYTE(' '));
    std::copy_n(text.begin(), std::min(text.size(), size), to);
}

TeletextHeaderPacket header(DWORD magazine, DWORD units, DWORD tens, DWORD control, std::string_view text = "HEADER")
{
    // Packet number 0 marks a header. The page number the callback keeps is 10 * tens + units, so
    // units 3 and tens 4 give page 43. The fields follow the record's declared order.
    TeletextHeaderPacket record { magazine, 0, units, tens, 0, control, {} };
    put_text(record.text, text);
    return record;
}

TeletextRowPacket row(DWORD magazine, DWORD y, std::string_view text)
{
    // The row number y is the packet number, so a record for row 5 arrives as packet 5.
    TeletextRowPacket record { magazine, y, {} };
    put_text(record.text, text);
    return record;
}

// The triplets given, then termination markers.
TeletextEnhancementPacket enhancement(DWORD magazine, std::initializer_list<TeletextTriplet> triplets)
{
    TeletextEnhancementPacket record { magazine, 26, 0, {} };
    // Every triplet starts as address 63, mode 0x1F, data 0. The places after the given triplets
    // therefore hold that marker, not zeros.
    std::fill(std::begin(record.triplets), std::end(record.triplets), TeletextTriplet { 63, 0x1F, 0 });
    std::copy(triplets.begin(), triplets.end(), record.triplets);
    return record;
}

// A row's text without the trailing blanks or the zeros of a cleared row.
std::string text_of(const BYTE (&row)[cTeletextPage::COLUMNS], int from = 0)
{
    // Takes the row from column from to the end; header text is read from column 8.
    std::string text(row + from, row + cTeletextPage::COLUMNS);
    // Both blanks and NULs are trimmed, hence the two-character string_view: a literal " \0" alone
    // would stop at the NUL. For a row that is all blanks or zeros, find_last_not_of gives npos,
    // npos + 1 wraps to 0, and the whole string is erased, giving "".
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return text;
}

// A header's characters come as sent, each with its odd-parity bit; a reader shows the seven bits
// below it.
std::string header_text_of(const BYTE (&row)[cTeletextPage::COLUMNS])
{
    // Columns 0 to 7 stay zero and are skipped by text_of(shown, 8).
    BYTE shown[cTeletextPage::COLUMNS] {};
    for (int column = 8; column < cTeletextPage::COLUMNS; ++column) {
        // Odd parity means an odd count of set bits; 'A' sent as 0xC1 has three.
        EXPECT_EQ(std::popcount(unsigned(row[column])) % 2, 1) << "column " << column;
        // Masking bit 7 leaves the seven-bit character, so 0xC1 becomes 0x41.
        shown[column] = row[column] & 0x7F;
    }
    return text_of(shown, 8);
}

// The page notices posted to any window of the thread, as (window, magazine, page).
std::vector<std::tuple<HWND, WPARAM, LPARAM>> notices()
{
    std::vector<std::tuple<HWND, WPARAM, LPARAM>> taken;
    MSG msg {};
    // Removes every queued page notice of the thread, so each call sees only those posted since
    // the last call. Tests call it bare to discard notices they don't check.
    while (PeekMessage(&msg, nullptr, WM_TTX_PAGE_READY, WM_TTX_PAGE_READY, PM_REMOVE))
        taken.emplace_back(msg.hwnd, msg.wParam, msg.lParam);
    return taken;
}

size_t pages_held(const cService& service)
{
    size_t count = 0;
    // Sums over all magazines of the service.
    for (auto const& magazine : service.m_Teletext)
        count += magazine.m_Pages.size();
    return count;
}

// An empty fixture: each test gets the device, the radio and run() from TsPlayerTest.
class TeletextCollectionTest : public TsPlayerTest { };

} // namespace

TEST_F(TeletextCollectionTest, HeadersAndRowsFollowTheControlBits)
{
    // run() calls the body inside the test program with its visible window, which the body then
    // makes the teletext window.
    run([&](HWND window) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();
        info.m_hTeletextWindow = window;

        // A row before any header of its magazine has no page to go to.
        EXPECT_EQ(info.deliver(row(1, 5, "early")), 1);
        EXPECT_EQ(pages_held(*service), 0u);
        EXPECT_TRUE(notices().empty());

        struct Case {
            const char* what;
            DWORD control;
            const char* row5; // after a first and a second copy
            DWORD updated5;
            size_t notices; // header, first copy, second copy
            bool header_shown;
        } cases[] = {
            { "a plain page keeps its first copy", 0, "first", 1, 2, true },
            { "an update page takes the second copy", TELETEXT_UPDATE_PAGE, "second", 1, 3, true },
            { "an inhibited page collects in silence", TELETEXT_INHIBIT_DISPLAY, "first", 0, 1, true },
            { "an inhibited update page too", TELETEXT_INHIBIT_DISPLAY | TELETEXT_UPDATE_PAGE, "second", 0, 1, true },
            { "a suppressed header leaves row 0", TELETEXT_SUPPRESS_HEADER, "first", 1, 1, false },
        };
        // Each case raises units, so the five cases land on pages 41 to 45 of magazine 1; hence
        // the final count of five pages.
        DWORD units = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            ++units;
            // One header, then two copies of row 5; the table's notice counts follow this order. A
            // plain page gives one notice for the header and one for the first copy; its second
            // copy is not taken.
            info.deliver(header(1, units, 4, c.control, "NEWS"));
            info.deliver(row(1, 5, "first"));
            info.deliver(row(1, 5, "second"));
            cTeletextPage* page = service->m_Teletext[1].m_pCurrentPage;
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->m_dwPageNumber, 40 + units);
            EXPECT_EQ(page->m_dwControlBits, c.control);
            EXPECT_EQ(text_of(page->m_Rows[5]), c.row5);
            // m_dwReceived stays 1 after the second copy in every case.
            EXPECT_EQ(page->m_dwReceived[5], 1u);
            EXPECT_EQ(page->m_dwUpdated[5], c.updated5);
            // Header text starts at column 8 of row 0.
            EXPECT_EQ(text_of(page->m_Rows[0], 8), c.header_shown ? "NEWS" : "");
            EXPECT_EQ(page->m_dwUpdated[0], c.header_shown ? 1u : 0u);
            auto taken = notices();
            EXPECT_EQ(taken.size(), c.notices);
            // Every notice carries the window, the magazine as wParam and the page number as
            // lParam.
            for (auto& notice : taken)
                EXPECT_EQ(notice, std::make_tuple(window, WPARAM(1), LPARAM(40 + units)));
        }
        EXPECT_EQ(service->m_Teletext[1].m_Pages.size(), std::size(cases));

        // A magazine's rows go to its own current page only.
        info.deliver(header(3, 0, 0, 0));
        info.deliver(row(3, 2, "magazine three"));
        EXPECT_EQ(text_of(service->m_Teletext[3].m_pCurrentPage->m_Rows[2]), "magazine three");
        EXPECT_EQ(text_of(service->m_Teletext[1].m_pCurrentPage->m_Rows[2]), "");

        // A row loses its parity bits; the header keeps its characters as sent.
        const BYTE sent[] = { 0xC1, 0x41, 0x80, 0xFF, 0x20, 0x7F };
        // Each kept byte is the sent one with bit 7 cleared: 0xC1 gives 0x41, 0x80 gives 0x00 and
        // 0xFF gives 0x7F, while 0x20 and 0x7F have no high bit to lose.
        const BYTE kept[] = { 0x41, 0x41, 0x00, 0x7F, 0x20, 0x7F };
        auto with_parity = header(2, 9, 9, 0);
        std::copy(std::begin(sent), std::end(sent), with_parity.text);
        info.deliver(with_parity);
        auto parity_row = row(2, 1, "");
        std::copy(std::begin(sent), std::end(sent), parity_row.text);
        info.deliver(parity_row);
        cTeletextPage* page = service->m_Teletext[2].m_pCurrentPage;
        // The header's sent bytes sit from column 8 onward, the row's from column 0.
        EXPECT_TRUE(std::equal(std::begin(sent), std::end(sent), &page->m_Rows[0][8]));
        EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), page->m_Rows[1]));
    });
}

TEST_F(TeletextCollectionTest, EraseAndNationalOption)
{
    run([&](HWND) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();

        // An update page takes each copy of a row. All 25 rows are filled so the erase has
        // something to clear.
        info.deliver(header(4, 7, 0, TELETEXT_UPDATE_PAGE, "OLD"));
        for (DWORD y = 1; y <= 25; ++y)
            info.deliver(row(4, y, "old row"));
        // Address 45 with mode 1 sets row 5, then column address 10 with mode 12 places 'A' there.
        info.deliver(enhancement(4, { { 45, 1, 0 }, { 10, 12, 'A' } }));
        cTeletextPage* page = service->m_Teletext[4].m_pCurrentPage;
        ASSERT_EQ(page->m_Enhancement[5][10], 'A');

        // The erase bit empties the page before the new header text goes in.
        info.deliver(header(4, 7, 0, TELETEXT_ERASE_PAGE | 0x2000, "NEW"));
        EXPECT_EQ(service->m_Teletext[4].m_pCurrentPage, page);
        EXPECT_EQ(service->m_Teletext[4].m_Pages.size(), 1u);
        EXPECT_EQ(page->m_dwPageNumber, 7u);
        EXPECT_EQ(page->m_dwControlBits, TELETEXT_ERASE_PAGE | 0x2000);
        EXPECT_EQ(page->m_dwNationalOption, 2u);
        EXPECT_EQ(text_of(page->m_Rows[0], 8), "NEW");
        EXPECT_EQ(page->m_dwUpdated[0], 1u);
        // Rows 1 up to ROWS - 1 must hold zeros, not blanks, with their received and updated
        // counts reset; row 0 was just rewritten.
        for (int y = 1; y < cTeletextPage::ROWS; ++y) {
            SCOPED_TRACE(y);
            EXPECT_TRUE(std::all_of(std::begin(page->m_Rows[y]), std::end(page->m_Rows[y]), [](BYTE c) { return c == 0; }));
            EXPECT_EQ(page->m_dwReceived[y], 0u);
            EXPECT_EQ(page->m_dwUpdated[y], 0u);
        }
        // The erase also clears the enhancement grid and resets the active row and column.
        EXPECT_EQ(page->m_Enhancement[5][10], 0);
        EXPECT_EQ(page->m_dwActiveRow, 0u);
        EXPECT_EQ(page->m_dwActiveColumn, 0u);
        // Without the update bit, the first copy after the erase is taken.
        info.deliver(row(4, 3, "fresh"));
        EXPECT_EQ(text_of(page->m_Rows[3]), "fresh");

        // C12 counts 4, C13 2 and C14 1.
        const std::pair<DWORD, DWORD> options[] = {
            { 0, 0 },
            { 0x1000, 4 },
            { 0x2000, 2 },
            { 0x4000, 1 },
            { 0x5000, 5 },
            { 0x7000 | TELETEXT_ERASE_PAGE, 7 },
        };
        // Each header is for page 8 and carries its own option. For example, 0x5000 is 0x4000 |
        // 0x1000, giving 1 + 4 = 5, and 0x7000 gives 4 + 2 + 1 = 7 whatever the erase bit.
        for (auto [control, option] : options) {
            SCOPED_TRACE(control);
            info.deliver(header(4, 8, 0, control));
            EXPECT_EQ(service->m_Teletext[4].m_pCurrentPage->m_dwNationalOption, option);
        }
    });
}

TEST_F(TeletextCollectionTest, NoticesGoOnlyToAVisibleTeletextWindow)
{
    run([&](HWND window) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();
        // Same class as the fixture's window, but without WS_VISIBLE.
        HWND hidden = CreateWindowEx(0, u"TvPage", u"hidden", WS_POPUP, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
        // Created visible, then destroyed at once, so its handle no longer names a window.
        HWND gone = CreateWindowEx(0, u"TvPage", u"gone", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(gone);

        struct Case {
            const char* what;
            HWND teletext_window;
            bool posted;
        } cases[] = {
            { "no window", nullptr, false },
            { "a visible window", window, true },
            { "a hidden window", hidden, false },
            { "a window no longer there", gone, false },
        };
        // Each case uses a new page (14, 24, 34 and 44 of magazine 2), so each starts fresh.
        DWORD tens = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            ++tens;
            info.m_hTeletextWindow = c.teletext_window;
            info.deliver(header(2, 4, tens, 0));
            info.deliver(row(2, 1, c.what));
            // Enhancements and the service data change nothing shown.
            info.deliver(enhancement(2, { { 41, 1, 0 }, { 0, 12, 'x' } }));
            // With the field order of ServiceDataNamesTheInitialPage, this names initial page 10
            // in magazine 1.
            info.deliver(TeletextServicePacket { 0, 30, 0, 0, 1, 0, 1 });
            cTeletextPage* page = service->m_Teletext[2].Page(10 * tens + 4);
            ASSERT_NE(page, nullptr) << "pages are collected whatever the window";
            EXPECT_EQ(text_of(page->m_Rows[1]), c.what);
            auto expected = std::make_tuple(c.teletext_window, WPARAM(2), LPARAM(10 * tens + 4));
            using Notices = std::vector<std::tuple<HWND, WPARAM, LPARAM>>;
            // When posting, there are exactly two notices: one for the header and one for the row.
            // The enhancement and the service data add none.
            EXPECT_EQ(notices(), (c.posted ? Notices { expected, expected } : Notices {}));
        }
        DestroyWindow(hidden);
    });
}

TEST_F(TeletextCollectionTest, EnhancementsPlaceCharacters)
{
    run([&](HWND) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();

        // Without a page in the magazine there is nothing to enhance.
        info.deliver(enhancement(5, { { 45, 1, 0 }, { 10, 12, 'A' } }));
        EXPECT_EQ(pages_held(*service), 0u);

        struct Placed {
            DWORD row, column;
            BYTE character;
        };
        // Triplets are (address, mode, data). In the fifth case, 45/1 sets row 5, 12/0 moves to
        // column 12, and 47/4 moves to row 7 keeping column 12, placing nothing.
        struct Case {
            const char* what;
            std::initializer_list<TeletextTriplet> triplets;
            std::vector<Placed> placed;
            DWORD active_row, active_column;
        } cases[] = {
            { "a row then a character", { { 45, 1, 0 }, { 10, 12, 'A' } }, { { 5, 10, 'A' } }, 5, 10 },
            { "address 40 is row 24", { { 40, 1, 0 }, { 3, 12, 'B' } }, { { 24, 3, 'B' } }, 24, 3 },
            { "address 63 is row 23", { { 63, 1, 0 }, { 39, 12, 'C' } }, { { 23, 39, 'C' } }, 23, 39 },
            { "characters along a row", { { 42, 1, 0 }, { 1, 12, 'x' }, { 2, 12, 'y' } }, { { 2, 1, 'x' }, { 2, 2, 'y' } }, 2, 2 },
            { "mode 4 keeps the column", { { 45, 1, 0 }, { 12, 0, 0 }, { 47, 4, 0 } }, {}, 7, 12 },
            { "other column modes only move", { { 45, 1, 0 }, { 20, 0x10, 'e' } }, {}, 5, 20 },
            { "other row modes do nothing", { { 45, 1, 0 }, { 9, 0, 0 }, { 50, 2, 0 }, { 51, 0x1F, 0 } }, {}, 5, 9 },
            { "mode 7 at address 63 goes to row 0", { { 45, 1, 0 }, { 9, 0, 0 }, { 63, 7, 0 }, { 4, 12, 'D' } }, { { 0, 4, 'D' } }, 0, 4 },
            { "mode 7 at another address too", { { 50, 1, 0 }, { 9, 0, 0 }, { 52, 7, 0 } }, {}, 0, 0 },
        };
        DWORD units = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The erase bit each time makes the grid and active position begin at zero. units
            // climbs, so every case has its own page of magazine 6.
            info.deliver(header(6, units++, 0, TELETEXT_ERASE_PAGE));
            // Drops the header's notices, so any left afterwards come from the enhancement.
            notices();
            info.deliver(enhancement(6, c.triplets));
            cTeletextPage* page = service->m_Teletext[6].m_pCurrentPage;
            // A freshly made page supplies the blank grid; only the listed places are then set on
            // it.
            cTeletextPage expected(page->m_dwPageNumber);
            for (auto& placed : c.placed)
                expected.m_Enhancement[placed.row][placed.column] = placed.character;
            // A byte-wise comparison of the whole grid against the expected one.
            EXPECT_TRUE(std::equal(&page->m_Enhancement[0][0], &page->m_Enhancement[0][0] + sizeof page->m_Enhancement,
                &expected.m_Enhancement[0][0]));
            EXPECT_EQ(page->m_dwActiveRow, c.active_row);
            EXPECT_EQ(page->m_dwActiveColumn, c.active_column);
            EXPECT_TRUE(notices().empty());
        }
    });
}

TEST_F(TeletextCollectionTest, ServiceDataNamesTheInitialPage)
{
    run([&](HWND) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();

        // The page is 10 * tens + units: the first case's tens 2 and units 5 give 25, with initial
        // magazine 3.
        struct Case {
            const char* what;
            TeletextServicePacket packet; // magazine, 30, designation, units, tens, subcode, initial magazine
            DWORD page, magazine;
        } cases[] = {
            { "as the decoder sends it", { 0, 30, 0, 5, 2, 0, 3 }, 25, 3 },
            { "from another magazine too", { 4, 30, 1, 9, 9, 0, 0 }, 99, 0 },
            { "a page that cannot be called up is none", { 0, 30, 0, 15, 15, 0x3F7F, 7 }, 99, 0 },
            { "nor is one with a hex tens digit", { 0, 30, 0, 0, 10, 0, 2 }, 99, 0 },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            info.deliver(c.packet);
            EXPECT_EQ(service->m_dwTeletextInitialPage, c.page);
            EXPECT_EQ(service->m_dwTeletextInitialMagazine, c.magazine);
        }
        // Service data never makes pages.
        EXPECT_EQ(pages_held(*service), 0u);
    });
}

TEST_F(TeletextCollectionTest, HexPagesAreNotCollectedAndEndTheCurrentPage)
{
    run([&](HWND window) {
        TestPlayer player;
        TeletextInformation info(player);
        cService* service = info.select_service();
        info.m_hTeletextWindow = window;
        // Page 20 takes every copy of a row, so a row landing on it would show.
        info.deliver(header(1, 0, 2, TELETEXT_UPDATE_PAGE, "TWENTY"));
        info.deliver(row(1, 1, "twenty"));
        notices();

        // Each pair is (units, tens), with at least one digit above 9.
        const std::pair<DWORD, DWORD> hex_pages[] = { { 10, 1 }, { 15, 2 }, { 15, 15 }, { 0, 10 }, { 12, 3 } };
        for (auto [units, tens] : hex_pages) {
            // Traced as tens then units in hex, so {10, 1} shows "1a".
            SCOPED_TRACE(testing::Message() << std::hex << tens << units);
            // Page 20's header is sent again so page 20 is current before each hex header.
            info.deliver(header(1, 0, 2, TELETEXT_UPDATE_PAGE, "TWENTY"));
            info.deliver(header(1, units, tens, TELETEXT_UPDATE_PAGE | TELETEXT_ERASE_PAGE, "HEX"));
            // The hex header leaves magazine 1 without a current page, so the row and enhancement
            // after it have nowhere to go.
            EXPECT_EQ(service->m_Teletext[1].m_pCurrentPage, nullptr);
            info.deliver(row(1, 1, "hex"));
            info.deliver(enhancement(1, { { 41, 1, 0 }, { 0, 12, 'h' } }));
            ASSERT_EQ(service->m_Teletext[1].m_Pages.size(), 1u);
            cTeletextPage& twenty = *service->m_Teletext[1].m_Pages.front();
            EXPECT_EQ(text_of(twenty.m_Rows[0], 8), "TWENTY");
            EXPECT_EQ(text_of(twenty.m_Rows[1]), "twenty");
            EXPECT_EQ(twenty.m_Enhancement[1][0], 0);
            auto taken = notices();
            ASSERT_EQ(taken.size(), 1u) << "page 20's header only";
            EXPECT_EQ(std::get<2>(taken.front()), 20);
        }
        // The next decimal header starts collecting again.
        info.deliver(header(1, 5, 3, 0));
        info.deliver(row(1, 1, "thirty-five"));
        EXPECT_EQ(text_of(service->m_Teletext[1].Page(35)->m_Rows[1]), "thirty-five");
    });
}

TEST_F(TeletextCollectionTest, RecordsWithoutAPlaceAreIgnored)
{
    run([&](HWND window) {
        TestPlayer player;
        TeletextInformation info(player);
        info.m_hTeletextWindow = window;

        // Without a current service, or before a PAT named the transport stream, nothing is kept.
        EXPECT_EQ(info.deliver(header(1, 0, 0, 0)), 1);
        cService* service = info.select_service();
        {
            // Dropping only the transport stream, while the service stays set, is the state before
            // a PAT names it.
            cInformation::Lock lock(info);
            info.m_pCurTransportStream = nullptr;
        }
        EXPECT_EQ(info.deliver(header(1, 0, 0, 0)), 1);
        // The service data is dropped as well, so the initial page stays 0.
        EXPECT_EQ(info.deliver(TeletextServicePacket { 0, 30, 0, 5, 5, 0, 5 }), 1);
        EXPECT_EQ(service->m_dwTeletextInitialPage, 0u);
        EXPECT_EQ(pages_held(*service), 0u);
        // Restores both pointers before the ignored packets are tried.
        info.select_service();

        info.deliver(header(1, 0, 0, TELETEXT_UPDATE_PAGE));
        info.deliver(row(1, 1, "kept"));
        notices();
        // Packets the collection has no use for, and a magazine the decoder never sends.
        const std::pair<DWORD, DWORD> ignored[] = { { 1, 27 }, { 1, 28 }, { 1, 29 }, { 1, 31 }, { 1, 32 }, { 1, 0xFFFFFFFF }, { 8, 0 }, { 8, 1 } };
        for (auto [magazine, packet] : ignored) {
            SCOPED_TRACE(testing::Message() << magazine << "/" << packet);
            // A header-sized buffer of 'z' with the address at its front. The callback is called
            // directly with the packet number because deliver needs a typed record.
            std::array<BYTE, sizeof(TeletextHeaderPacket)> record;
            record.fill('z');
            TeletextPacketAddress address { magazine, packet };
            std::memcpy(record.data(), &address, sizeof address);
            EXPECT_EQ(cInformation::ZEZTeletextReceive(packet, record.data(), &info), 1);
        }
        ASSERT_EQ(pages_held(*service), 1u);
        cTeletextPage& page = *service->m_Teletext[1].m_Pages.front();
        EXPECT_EQ(text_of(page.m_Rows[1]), "kept");
        // None of the ignored row numbers was counted as received.
        EXPECT_EQ(page.m_dwReceived[27] + page.m_dwReceived[28] + page.m_dwReceived[29] + page.m_dwReceived[31], 0u);
        EXPECT_TRUE(notices().empty());
    });
}

TEST_F(TeletextCollectionTest, DefaultServicePagesComeFromTheAir)
{
    run([&](HWND window) {
        TestPlayer player;
        // The real graph is wired before the information object is made.
        set_up_for_play(player, window);
        TeletextInformation info(player);
        // Declared after info, so it is destroyed first: the filters stop and go while the
        // callback's context still exists.
        FiltersReleased released { player };
        info.SetCallback();
        info.Country(886);
        info.ChannelSelect(int(default_channel));
        // Polls once a second, at most 11 times, for the scan to finish.
        for (int polls = 0; polls < 11 && !info.IsScanned(); ++polls)
            Sleep(1000);
        ASSERT_EQ(info.IsScanned(), 1);
        cService* news = nullptr;
        {
            // Held while walking the services, because the running filters can write the tree
            // meanwhile.
            cInformation::Lock lock(info);
            for (auto const& service : info.m_pCurTransportStream->m_Services)
                if (std::u16string(service->m_szName) == u"Mountain News")
                    news = service.get();
        }
        ASSERT_NE(news, nullptr);
        info.m_hTeletextWindow = window;
        EXPECT_EQ(info.ChannelSelect(news), 1);
        // Gives the channel's pages time to arrive.
        Sleep(2500);

        // Pages 100 to 102: magazine 1, pages 0 to 2, with the rows the channel sends.
        const std::vector<std::vector<std::string>> sent {
            { "MOUNTAIN NEWS TELETEXT", "", " 101  Headlines", " 102  Weather", "", "Press the page number" },
            { "HEADLINES", "", "New rail line opens on the east coast", "Typhoon season ends early this year",
                "Night markets draw record crowds", "Radio Cafe wins a listeners' award" },
            { "WEATHER", "", "Taipei      18-24 C  cloudy", "Taichung    19-26 C  sunny", "Kaohsiung   21-28 C  sunny",
                "Hualien     18-23 C  showers" },
        };
        {
            cInformation::Lock lock(info);
            // Page numbers 0 to 2 of magazine 1 stand for pages 100 to 102.
            for (DWORD number = 0; number < sent.size(); ++number) {
                SCOPED_TRACE(100 + number);
                cTeletextPage* page = news->m_Teletext[1].Page(number);
                ASSERT_NE(page, nullptr);
                std::string header = header_text_of(page->m_Rows[0]);
                // The header's time part changes, so it is matched by pattern rather than text.
                EXPECT_TRUE(std::regex_match(header, std::regex("MOUNTAIN NEWS +[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << header;
                for (size_t y = 0; y < sent[number].size(); ++y)
                    EXPECT_EQ(text_of(page->m_Rows[y + 1]), sent[number][y]) << "row " << y + 1;
                // The row after the last one sent was never received.
                EXPECT_EQ(page->m_dwReceived[sent[number].size() + 1], 0u);
            }
            EXPECT_EQ(pages_held(*news), 3u);
        }
        // A set, so notices that come more than once for the same page count once.
        std::set<std::pair<WPARAM, LPARAM>> noticed;
        for (auto [to, magazine, page] : notices()) {
            EXPECT_EQ(to, window);
            noticed.emplace(magazine, page);
        }
        EXPECT_EQ(noticed, (std::set<std::pair<WPARAM, LPARAM>> { { 1, 0 }, { 1, 1 }, { 1, 2 } }));

        // Clearing the tree while pages keep coming: later packets find no service.
        info.Clear();
        // Packets keep arriving during this wait, yet the current service stays null.
        Sleep(1500);
        EXPECT_EQ(info.GetCurService(), nullptr);
    });
}
