// The programme guide's day building, row texts and the event detail's line breaking, and the
// channel list's choice of the present and the following event, over event records as the parser
// could leave them: any start and duration fields (valid dates or not), texts of any length or
// none, any local offset and opening time, any character widths. Each day holds only events whose
// local start falls on it, in start order, and no event falls on two days; a row ends with the
// event's name; the lines of a description cover it in order, each as long as the breaking rule
// allows; "now" and "next" are neighbours around the time asked, or neither is shown.
//
// Input: the local offset (2 bytes), the opening time (8 words), 16 character widths (one byte
// each, doubled, so some pass the line's limit alone), then event records: start (8 words),
// duration (8 words), then three texts, each a word (the high bit: no text; the rest: its length
// in units) and the units.

#include "fuzz/FuzzDevice.h"

#include "dvbt/cEvent.h"
#include "tv/screens/EpgDays.h"
#include "tv/screens/NowNext.h"

#include <array>
#include <cstdlib>
#include <list>
#include <memory>
#include <numeric>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    WORD word()
    {
        WORD high = byte();
        return static_cast<WORD>(high << 8 | byte());
    }
    SYSTEMTIME time()
    {
        SYSTEMTIME t {};
        t.wYear = word();
        t.wMonth = word();
        t.wDayOfWeek = word();
        t.wDay = word();
        t.wHour = word();
        t.wMinute = word();
        t.wSecond = word();
        t.wMilliseconds = word();
        return t;
    }
    // A text of new[] units with its terminating zero, or null.
    WCHAR* text()
    {
        WORD head = word();
        if (head & 0x8000)
            return nullptr;
        size_t length = std::min<size_t>(head, (m_size - std::min(m_at, m_size)) / 2);
        auto* text = new WCHAR[length + 1];
        for (size_t i = 0; i < length; ++i) {
            WCHAR unit = word();
            // A zero would end the text early, as it does for the library's zero-terminated texts.
            text[i] = unit ? unit : u' ';
        }
        text[length] = 0;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool same_date(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

void check_lines(const std::u16string& text, const std::array<int, 16>& widths)
{
    auto width = [&](WCHAR c) { return widths[c % 16]; };
    std::vector<EpgLine> lines = BreakDescription(text, width);
    if (text.empty() != lines.empty())
        std::abort();
    int next = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const EpgLine& line = lines[i];
        if (line.first != next || line.last < line.first)
            std::abort();
        int sum = 0;
        for (int c = line.first; c <= line.last; ++c)
            sum += width(text[static_cast<size_t>(c)]);
        if (line.width != sum)
            std::abort();
        // The character that began a line after a break is not counted in it.
        int counted = i == 0 ? sum : sum - width(text[static_cast<size_t>(line.first)]);
        if (line.last > line.first && counted > EPG_LINE_LIMIT)
            std::abort();
        if (i + 1 < lines.size() && counted + width(text[static_cast<size_t>(line.last + 1)]) <= EPG_LINE_LIMIT)
            std::abort();
        next = line.last + 1;
    }
    if (next != static_cast<int>(text.size()))
        std::abort();
}

// Both or neither; both are neighbours in the list, the first started at or before `now` and the
// second starts after it; their time lines keep their shape whatever the fields hold.
void check_now_and_next(const std::list<cEvent>& events, const SYSTEMTIME& now)
{
    NowAndNext chosen = ChooseNowAndNext(events, now);
    if (chosen.now.has_value() != chosen.next.has_value())
        std::abort();
    if (!chosen.now)
        return;
    if (CompareGuideTime(chosen.now->start, now) > 0 || CompareGuideTime(now, chosen.next->start) >= 0)
        std::abort();
    bool neighbours = false;
    const cEvent::EVENT* previous = nullptr;
    for (const cEvent& event : events) {
        neighbours = neighbours
            || (previous && CompareGuideTime(previous->m_stStart, chosen.now->start) == 0
                && CompareGuideTime(event.m_pEvent->m_stStart, chosen.next->start) == 0);
        previous = event.m_pEvent;
    }
    if (!neighbours)
        std::abort();
    for (auto const* event : { &*chosen.now, &*chosen.next }) {
        std::u16string times = FormatGuideTimes(event->start, event->duration);
        if (times.size() < 13 || times.find(u" - ") == std::u16string::npos)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    Reader in(data, size);
    int offset = static_cast<int16_t>(in.word());
    SYSTEMTIME opened = in.time();
    std::array<int, 16> widths {};
    for (int& width : widths)
        width = in.byte() * 2;

    std::vector<std::unique_ptr<cEvent::EVENT>> records;
    std::list<cEvent> events;
    while (in.more() && records.size() < 64) {
        auto record = std::make_unique<cEvent::EVENT>();
        record->m_stStart = in.time();
        record->m_stDuration = in.time();
        record->m_pszName = in.text();
        record->m_pszShortText = in.text();
        record->m_pszExtendedText = in.text();
        events.emplace_back(record.get());
        records.push_back(std::move(record));
    }

    size_t placed = 0;
    SYSTEMTIME previousDate {};
    for (int day = 0; day < EPG_DAYS; ++day) {
        SYSTEMTIME date = EpgDayDate(opened, day, offset);
        // Every day after a valid first one is another date.
        if (day > 0 && date.wYear && same_date(date, previousDate))
            std::abort();
        previousDate = date;
        std::vector<EpgEvent> copies = BuildEpgDay(events, date, offset);
        if (date.wYear == 0 && !copies.empty())
            std::abort();
        placed += copies.size();
        for (size_t i = 0; i < copies.size(); ++i) {
            const EpgEvent& copy = copies[i];
            if (!same_date(copy.localStart, date))
                std::abort();
            if (i > 0 && CompareGuideTime(copy.start, copies[i - 1].start) < 0)
                std::abort();
            std::u16string row = EpgRowText(copy);
            if (row.size() < copy.name.size() + 15 || row.compare(row.size() - copy.name.size(), copy.name.size(), copy.name) != 0)
                std::abort();
            if (EpgDateLine(copy).size() < 24)
                std::abort();
            std::u16string description = EpgDescription(copy);
            if (description != copy.shortText + copy.extendedText)
                std::abort();
            check_lines(description, widths);
        }
    }
    if (placed > events.size())
        std::abort();
    check_now_and_next(events, opened);
    return 0;
}
