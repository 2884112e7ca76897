// Teletext comes off the air into the current service's pages: any bytes, through the teletext
// decoder as the demultiplexer hands them on, must leave only decimal pages, each once in its
// magazine, with 7-bit rows, flags and an enhancement position inside the page, a current page
// that is one of the magazine's, and an initial page that can be called up.
//
// The first byte is the sample size (0: the rest in one sample), the second marks which of the
// first eight samples come after a discontinuity; the rest is the stream.

#include "fuzz/FuzzDevice.h"

#include "dvbt/cInformation.h"
#include "platform/chipfilters/TeletextPesDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <variant>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool is_flag(DWORD flag)
{
    return flag == 0 || flag == 1;
}

void check_page(const cTeletextPage& page)
{
    check(page.m_dwPageNumber <= 99 && page.m_dwNationalOption <= 7);
    // Rows lose their parity bits; the header (row 0) keeps its characters as sent.
    for (int y = 1; y < cTeletextPage::ROWS; ++y)
        check(std::all_of(std::begin(page.m_Rows[y]), std::end(page.m_Rows[y]), [](BYTE character) { return character < 0x80; }));
    check(std::all_of(page.m_Rows[0], page.m_Rows[0] + 8, [](BYTE character) { return character == 0; }));
    check(std::all_of(std::begin(page.m_dwReceived), std::end(page.m_dwReceived), is_flag));
    check(std::all_of(std::begin(page.m_dwUpdated), std::end(page.m_dwUpdated), is_flag));
    check(page.m_dwActiveRow < cTeletextPage::ROWS && page.m_dwActiveColumn < cTeletextPage::COLUMNS);
}

void check_service(const cService& service)
{
    for (auto const& magazine : service.m_Teletext) {
        std::set<DWORD> numbers;
        bool current_held = magazine.m_pCurrentPage == nullptr;
        for (auto const& page : magazine.m_Pages) {
            check(numbers.insert(page->m_dwPageNumber).second);
            check_page(*page);
            current_held = current_held || page.get() == magazine.m_pCurrentPage;
        }
        check(current_held);
    }
    check(service.m_dwTeletextInitialPage <= 99 && service.m_dwTeletextInitialMagazine < 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    if (size < 2)
        return 0;
    const size_t sample_size = data[0] == 0 ? size : data[0];
    const uint8_t discontinuities = data[1];
    std::span<const uint8_t> stream(data + 2, size - 2);

    CTsPlayer player;
    cInformation information(player);
    cService* service = nullptr;
    {
        cInformation::Lock lock(information);
        information.m_pCurTransportStream = information.m_pCurCountry->TransportStream(24, 1);
        service = information.m_pCurTransportStream->Service(1);
        information.m_pCurService = service;
    }

    auto deliver = [&](const kivo::TeletextPesDecoder::Packet& packet) {
        std::visit([&](auto const& record) { check(cInformation::ZEZTeletextReceive(record.packet, const_cast<void*>(static_cast<const void*>(&record)), &information) == 1); }, packet);
    };
    kivo::TeletextPesDecoder decoder(deliver, [](const std::u16string&) {});
    for (size_t at = 0, index = 0; at < stream.size(); at += sample_size, ++index) {
        const size_t length = std::min(sample_size, stream.size() - at);
        decoder.push(stream.subspan(at, length), index < 8 && ((discontinuities >> index) & 1));
    }
    check_service(*service);
    return 0;
}
