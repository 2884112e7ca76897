/*
 * Turns transport-stream packets into PSI/SI sections and decodes the sections into records handed
 * to a PsiSink. SectionAssembler keeps a continuity counter and a half-built section for each PID,
 * rebuilds sections that span packets, and passes each whole one to PsiDecoder::section. That
 * method filters by table id, length, CRC and header flags. It sends TDT, TOT and EIT sections
 * straight to their decoders. PAT, PMT and SDT go through table_section, which gathers every
 * section of a version before deliver_table decodes them together. Records are linked lists built
 * in an Arena that is reset after each delivery, so the sink may use them only during record().
 */
#include "platform/chipfilters/PsiSections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace kivo {

namespace {

// Big-endian field readers: pid13 keeps the low 5 bits of the first byte (0 to 8191) and length12
// keeps the low 4 (0 to 4095), which drops the flag bits sharing those bytes.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t pid13(const uint8_t* p) { return uint16_t((p[0] & 0x1F) << 8 | p[1]); }
uint16_t length12(const uint8_t* p) { return uint16_t((p[0] & 0x0F) << 8 | p[1]); }

// A BCD byte's value, or -1 when either digit is above 9.
int bcd(uint8_t byte)
{
    // For example, 0x59 gives 59, and 0x5A gives -1 because its low digit is 10.
    int high = byte >> 4;
    int low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// decode_eit uses this so that a start or duration with every bit set is left zeroed instead of
// being refused as bad BCD.
bool all_ones(const uint8_t* p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

// Walks a descriptor loop: false when a descriptor runs past the loop or `each` refuses one.
template<typename Each>
bool each_descriptor(const uint8_t* p, size_t size, Each&& each)
{
    // Each descriptor is a tag byte, a length byte and that many body bytes. An empty loop
    // succeeds, and a lone trailing byte or a body running past `size` fails the whole loop.
    while (size > 0) {
        if (size < 2)
            return false;
        // For example, with size 5 and bytes 0A 03 x y z, the length is 3 and 2 + 3 = 5 fits, so
        // `each` sees the tag 0x0A with 3 body bytes and the loop ends with size 0.
        size_t length = p[1];
        if (2 + length > size)
            return false;
        if (!each(p[0], p + 2, length))
            return false;
        p += 2 + length;
        size -= 2 + length;
    }
    return true;
}

// Exactly three bytes are copied into a three-char array, so the result has no terminating NUL.
void copy_language(char (&to)[3], const uint8_t* from) { std::memcpy(to, from, 3); }

} // namespace

bool mjd_utc_to_system_time(const uint8_t bytes[5], SYSTEMTIME& out)
{
    // The five bytes are a 16-bit MJD followed by hour, minute and second in BCD. Only the time
    // fields are range-checked, because every 16-bit day count maps to some date.
    int hour = bcd(bytes[2]);
    int minute = bcd(bytes[3]);
    int second = bcd(bytes[4]);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // The civil date of a day count (days since 1970-01-01, MJD 40587), exact over the whole
    // 16-bit range of MJD (1858 to 2038).
    long mjd = be16(bytes);
    // Moves day 0 to 1 March of year 0, so each 400-year era of 146097 days starts in March and
    // the leap day falls at the end of a year. Traced example: MJD 40587 gives days 719468, era 4,
    // day_of_era 135080, year_of_era 369, day_of_year 306, month_index 10, day 1, month 1, year
    // 1970, and weekday (40587 + 3) % 7 = 4, a Thursday.
    long days = mjd - 40587 + 719468;
    // Floor division into 400-year eras. The adjustment for negative counts only matters below day
    // 0, which an unsigned 16-bit MJD never reaches.
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long day_of_era = days - era * 146097;
    // Subtracting the leap days already passed (one per 1460 days, plus one per 36524 and one per
    // 146096) leaves a count that divides evenly by 365 to give the year within the era (0 to
    // 399).
    long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Maps the day of a March-based year to a month index from 0 (March) to 11 (February). Each
    // five-month run holds 153 days.
    long month_index = (5 * day_of_year + 2) / 153;
    long day = day_of_year - (153 * month_index + 2) / 5 + 1;
    // Index 10 and 11 are January and February. They belong to the following civil year, which is
    // why one is added to `year` below.
    long month = month_index < 10 ? month_index + 3 : month_index - 9;
    long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    out.wYear = WORD(year);
    out.wMonth = WORD(month);
    out.wDay = WORD(day);
    // MJD 0, 17 November 1858, was a Wednesday; Sunday is 0.
    out.wDayOfWeek = WORD((mjd + 3) % 7);
    out.wHour = WORD(hour);
    out.wMinute = WORD(minute);
    out.wSecond = WORD(second);
    out.wMilliseconds = 0;
    return true;
}

// Unlike mjd_utc_to_system_time, hours have no upper bound here, so any two BCD digits up to 99
// are accepted.
bool bcd_duration_to_system_time(const uint8_t bytes[3], SYSTEMTIME& out)
{
    int hours = bcd(bytes[0]);
    int minutes = bcd(bytes[1]);
    int seconds = bcd(bytes[2]);
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return false;
    // Clears the date and milliseconds so the result holds only the duration fields.
    out = SYSTEMTIME {};
    out.wHour = WORD(hours);
    out.wMinute = WORD(minutes);
    out.wSecond = WORD(seconds);
    return true;
}

// The records of one delivery, made in a few large blocks and forgotten together after it.
class PsiDecoder::Arena {
public:
    // Bump allocation: each record is placed after the previous one in the current block. When the
    // record doesn't fit, allocation moves to the next block, which was kept from earlier
    // deliveries or is allocated now. Each record comes back value-initialised.
    template<typename Record>
    Record* make()
    {
        // reset() simply rewinds the offsets and never runs destructors, so only types that need
        // no destructor may live here.
        static_assert(std::is_trivially_destructible_v<Record>);
        // Allocates a block lazily on the first make of a delivery when the block at the current
        // index does not exist yet.
        if (m_block == m_blocks.size())
            m_blocks.push_back(std::make_unique<std::byte[]>(block_size));
        // Rounds the offset up to the record's alignment, which is always a power of two. For
        // example, m_used 13 with alignment 8 gives (13 + 7) & ~7 = 16.
        size_t at = (m_used + alignof(Record) - 1) & ~(alignof(Record) - 1);
        if (at + sizeof(Record) > block_size) {
            if (++m_block == m_blocks.size())
                m_blocks.push_back(std::make_unique<std::byte[]>(block_size));
            at = 0;
        }
        m_used = at + sizeof(Record);
        // Placement new with `{}` zeroes the record, so fields that the decoders never set (such
        // as an EIT start left all ones) read as zero.
        return new (m_blocks[m_block].get() + at) Record {};
    }
    // The blocks stay for the next delivery.
    void reset()
    {
        // Later make() calls overwrite the earlier records in place, so no pointer from a previous
        // delivery may be used after this.
        m_block = 0;
        m_used = 0;
    }

private:
    static constexpr size_t block_size = 32 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    size_t m_block = 0;
    size_t m_used = 0;
};

// Tracks one PAT, PMT or SDT, keyed by table id and id extension. A version of -1 means none.
struct PsiDecoder::Table {
    int delivered = -1;  // the version last delivered
    int collecting = -1; // the version whose sections are being gathered
    uint8_t last_section = 0;
    // The number of section slots still empty in `parts`. When it reaches zero, the table is
    // complete.
    size_t missing = 0;
    std::vector<std::vector<uint8_t>> parts; // by section number; empty until it came
};

PsiDecoder::PsiDecoder(PsiSink& sink)
    : m_sink(sink)
    , m_arena(std::make_unique<Arena>())
{
}

PsiDecoder::~PsiDecoder() = default;

// Only the delivered versions are cleared, so sections already gathered for an incomplete version
// are kept. The EIT map is emptied, so every EIT section is delivered again too.
void PsiDecoder::forget_versions()
{
    for (auto& [key, table] : m_tables)
        table.delivered = -1;
    m_eit_versions.clear();
}

void PsiDecoder::forget_all() { m_tables.clear(), m_eit_versions.clear(); }

// snprintf truncates the message to fit the 96-byte buffer.
void PsiDecoder::drop(const char* table, const char* why)
{
    char line[96];
    std::snprintf(line, sizeof line, "psi: %s section dropped: %s", table, why);
    m_sink.dropped(line);
}

// Stops quietly at stuffing or when fewer than 3 bytes remain. A section whose stated length runs
// past the buffer ends the whole sample, since nothing after it can be framed.
void PsiDecoder::sections(const uint8_t* data, size_t size)
{
    while (size >= 3 && data[0] != 0xFF) {
        // The total is the 3-byte header plus the 12-bit section_length. For example, bytes 00 B0
        // 0D give 3 + 13 = 16.
        size_t total = 3 + size_t(length12(data + 1));
        if (total > size) {
            drop("PSI", "cut short");
            return;
        }
        section(data, total);
        data += total;
        size -= total;
    }
}

// section() calls this only for the ids it accepts, so the default case covers just 0x4E and 0x50
// to 0x5F.
static const char* table_name(uint8_t table_id)
{
    switch (table_id) {
    case 0x00:
        return "PAT";
    case 0x02:
        return "PMT";
    case 0x42:
        return "SDT";
    case 0x70:
        return "TDT";
    case 0x73:
        return "TOT";
    default:
        return "EIT";
    }
}

void PsiDecoder::section(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const uint8_t table_id = data[0];
    // Ids 0x4E and 0x50 to 0x5F are the EIT ids this decoder reads. The TDT (0x70) and TOT (0x73)
    // use the short header without version or section numbers.
    const bool long_form = table_id == 0x00 || table_id == 0x02 || table_id == 0x42 || table_id == 0x4E
        || (table_id >= 0x50 && table_id <= 0x5F);
    if (!long_form && table_id != 0x70 && table_id != 0x73)
        return; // the NIT, other transport streams' tables and the rest are not read
    const char* name = table_name(table_id);
    size_t total = 3 + size_t(length12(data + 1));
    if (total > size || total > max_section_size) {
        drop(name, "cut short");
        return;
    }
    // The TDT is 3 header bytes and 5 time bytes with no CRC, so it is checked only for length and
    // valid BCD.
    if (table_id == 0x70) {
        PsiTdt tdt {};
        if (total < 8 || !mjd_utc_to_system_time(data + 3, tdt.utc)) {
            drop(name, "bad time");
            return;
        }
        m_sink.record(PSI_RECORD_TDT, &tdt);
        return;
    }
    // The header, the CRC and, for the TOT, its time and loop length.
    if (total < (table_id == 0x73 ? 14u : 12u)) {
        drop(name, "cut short");
        return;
    }
    // Running the CRC over the section including its own CRC field yields 0 when the bytes are
    // intact.
    if (crc32_mpeg2(data, total) != 0) {
        drop(name, "bad CRC");
        return;
    }
    if (table_id == 0x73) {
        PsiTot tot {};
        if (decode_tot(data, total, tot))
            m_sink.record(PSI_RECORD_TOT, &tot);
        // The TOT's offset records came from the arena, and the sink has finished with them once
        // record() returns.
        m_arena->reset();
        return;
    }
    // The section_syntax_indicator bit. Without it the version and section number bytes read below
    // would not exist.
    if (!(data[1] & 0x80)) {
        drop(name, "no section syntax");
        return;
    }
    // current_next_indicator clear means the section describes a future version. It is skipped
    // without a drop message and is not remembered.
    if (!(data[5] & 0x01))
        return; // not yet applicable
    if (data[6] > data[7]) {
        drop(name, "section number past the last");
        return;
    }
    // Every id left at this point that is 0x4E or above is an EIT, because the PAT (0x00), PMT
    // (0x02) and SDT (0x42) all lie below it.
    if (table_id >= 0x4E) {
        PsiEit eit {};
        const uint8_t version = (data[5] >> 1) & 0x1F;
        // 14 header bytes (through last_table_id) plus 4 CRC bytes.
        if (total < 18) {
            drop(name, "cut short");
            return;
        }
        // The key packs the table id and section number into the top 16 bits, then the service,
        // transport stream and network ids, 16 bits each. The version is stored as the value, so a
        // new version of the same section replaces the old one.
        const uint64_t key = uint64_t(table_id) << 56 | uint64_t(data[6]) << 48 | uint64_t(be16(data + 3)) << 32
            | uint64_t(be16(data + 8)) << 16 | be16(data + 10);
        // A first sighting is inserted with this version. A repeat with the same version is
        // skipped before any decoding.
        auto [seen, added] = m_eit_versions.try_emplace(key, version);
        if (!added && seen->second == version)
            return;
        // The version is recorded only after a successful decode. A failed new entry is erased,
        // and a failed update keeps the older version, so either way the next copy is tried again.
        if (decode_eit(data, total, eit)) {
            seen->second = version;
            m_sink.record(PSI_RECORD_EIT, &eit);
        } else if (added) {
            m_eit_versions.erase(seen);
        }
        m_arena->reset();
        return;
    }
    table_section(data, total);
}

void PsiDecoder::table_section(const uint8_t* data, size_t size)
{
    const uint8_t table_id = data[0];
    const int version = (data[5] >> 1) & 0x1F;
    const uint8_t number = data[6];
    const uint8_t last = data[7];
    // The id extension in bytes 3 and 4 is the transport stream id for the PAT and SDT and the
    // program number for the PMT.
    Table& table = m_tables[uint32_t(table_id) << 16 | be16(data + 3)];
    if (table.delivered == version)
        return;
    // A single-section table needs no copying: it is decoded from the caller's bytes, and any
    // half-gathered multi-section version is abandoned.
    if (last == 0) {
        // One section: decoded where it lies.
        table.parts.clear();
        table.collecting = -1;
        PsiPat pat {};
        PsiPmt pmt {};
        PsiSdt sdt {};
        bool decoded = false;
        if (table_id == 0x00) {
            PsiPatProgram** tail = &pat.programs;
            decoded = decode_pat(data, size, pat, tail);
            if (decoded)
                m_sink.record(PSI_RECORD_PAT, &pat);
        } else if (table_id == 0x02) {
            decoded = decode_pmt(data, size, pmt);
            if (decoded)
                m_sink.record(PSI_RECORD_PMT, &pmt);
        } else {
            PsiSdtService** tail = &sdt.services;
            decoded = decode_sdt(data, size, sdt, tail);
            if (decoded)
                m_sink.record(PSI_RECORD_SDT, &sdt);
        }
        m_arena->reset();
        // A failed decode leaves `delivered` unchanged, so the next repetition of the same version
        // is tried.
        if (decoded)
            table.delivered = version;
        return;
    }
    // A new version or a changed last_section_number discards the slots gathered so far. section()
    // has already checked that `number` is at most `last`, so the index below is in range.
    if (table.collecting != version || table.last_section != last) {
        table.collecting = version;
        table.last_section = last;
        table.parts.assign(size_t(last) + 1, {});
        table.missing = size_t(last) + 1;
    }
    // A repeated section of the version being gathered is ignored, so `missing` counts each
    // section number once.
    if (!table.parts[number].empty())
        return;
    // A broken section is refused as it comes, so a complete table decodes whole.
    bool sound = false;
    // This decode only validates. Its records are discarded by the reset below, and any problem is
    // reported through drop().
    if (table_id == 0x00) {
        PsiPat pat {};
        PsiPatProgram** tail = &pat.programs;
        sound = decode_pat(data, size, pat, tail);
    } else if (table_id == 0x02) {
        PsiPmt pmt {};
        sound = decode_pmt(data, size, pmt);
    } else {
        PsiSdt sdt {};
        PsiSdtService** tail = &sdt.services;
        sound = decode_sdt(data, size, sdt, tail);
    }
    m_arena->reset();
    if (!sound)
        return;
    // The bytes are copied because the caller's buffer will not outlive the gathering. For
    // example, with last 2, `missing` starts at 3 and the table is delivered when the third
    // distinct section is stored.
    table.parts[number].assign(data, data + size);
    if (--table.missing > 0)
        return;
    deliver_table(table_id, table.parts);
    table.delivered = version;
    table.collecting = -1;
    table.parts.clear();
}

void PsiDecoder::deliver_table(uint8_t table_id, const std::vector<std::vector<uint8_t>>& parts)
{
    // Each part already decoded cleanly when it was stored, so the results are not checked again.
    // decode_pat and decode_sdt advance `tail`, which makes each part append to one list.
    if (table_id == 0x00) {
        PsiPat pat {};
        PsiPatProgram** tail = &pat.programs;
        for (const auto& part : parts)
            decode_pat(part.data(), part.size(), pat, tail);
        m_sink.record(PSI_RECORD_PAT, &pat);
    } else if (table_id == 0x02) {
        // A program's streams come in one section; a table of several gives the streams of all.
        PsiPmt pmt {};
        PsiPmtStream* first = nullptr;
        PsiPmtStream** tail = &first;
        for (const auto& part : parts) {
            // Each part is decoded on its own, because decode_pmt starts its stream list at the
            // head of the PsiPmt it is given.
            PsiPmt piece {};
            decode_pmt(part.data(), part.size(), piece);
            // `pmt` takes each piece's header fields until a stream has been linked, so they come
            // from the first part that carries a stream, or from the last part when none does.
            if (!first)
                pmt = piece;
            *tail = piece.streams;
            while (*tail)
                tail = &(*tail)->next;
        }
        // Copying `piece` into `pmt` overwrote its streams pointer, so the combined chain is set
        // again here.
        pmt.streams = first;
        m_sink.record(PSI_RECORD_PMT, &pmt);
    } else {
        PsiSdt sdt {};
        PsiSdtService** tail = &sdt.services;
        for (const auto& part : parts)
            decode_sdt(part.data(), part.size(), sdt, tail);
        m_sink.record(PSI_RECORD_SDT, &sdt);
    }
    m_arena->reset();
}

bool PsiDecoder::decode_pat(const uint8_t* data, size_t size, PsiPat& pat, PsiPatProgram**& tail)
{
    pat.transport_stream_id = be16(data + 3);
    pat.version_number = (data[5] >> 1) & 0x1F;
    // section() guarantees at least 12 bytes, so `end`, which excludes the CRC, is at least 8.
    const size_t end = size - 4;
    // Programs are 4-byte entries between the 8-byte header and the CRC. For example, size 20
    // gives end 16, (16 - 8) % 4 = 0, and two programs.
    if ((end - 8) % 4 != 0) {
        drop("PAT", "broken program loop");
        return false;
    }
    for (size_t at = 8; at < end; at += 4) {
        auto* program = m_arena->make<PsiPatProgram>();
        program->program_number = be16(data + at);
        program->pmt_pid = pid13(data + at + 2);
        *tail = program;
        tail = &program->next;
    }
    return true;
}

bool PsiDecoder::decode_pmt(const uint8_t* data, size_t size, PsiPmt& pmt)
{
    pmt.program_number = be16(data + 3);
    pmt.version_number = (data[5] >> 1) & 0x1F;
    const size_t end = size - 4;
    // 8 header bytes plus 2 for PCR_PID and 2 for program_info_length.
    if (end < 12) {
        drop("PMT", "cut short");
        return false;
    }
    pmt.pcr_pid = pid13(data + 8);
    // The program-level descriptors are only checked for framing. The lambda accepts every one,
    // and their contents are not kept.
    size_t at = 12 + length12(data + 10);
    if (at > end || !each_descriptor(data + 12, at - 12, [](uint8_t, const uint8_t*, size_t) { return true; })) {
        drop("PMT", "broken descriptor loop");
        return false;
    }
    PsiPmtStream** tail = &pmt.streams;
    // Each stream entry is a type byte, a 13-bit PID and a 12-bit ES_info_length, 5 bytes in all,
    // followed by its descriptors.
    while (at < end) {
        if (at + 5 > end) {
            drop("PMT", "broken stream loop");
            return false;
        }
        auto* stream = m_arena->make<PsiPmtStream>();
        stream->stream_type = data[at];
        stream->elementary_pid = pid13(data + at + 1);
        const size_t info = length12(data + at + 3);
        at += 5;
        if (at + info > end) {
            drop("PMT", "broken descriptor loop");
            return false;
        }
        PsiLanguageRecord** language_tail = &stream->languages;
        // These tails stay null until the holder for their list is made on the first matching
        // record.
        PsiStreamIdentifierRecord** identifier_tail = nullptr;
        PsiTeletextRecord** teletext_tail = nullptr;
        PsiSubtitleRecord** subtitle_tail = nullptr;
        // The lambda never refuses a descriptor, so `sound` fails only on a descriptor whose
        // length runs past ES_info.
        bool sound = each_descriptor(data + at, info, [&](uint8_t tag, const uint8_t* body, size_t length) {
            switch (tag) {
            case 0x0A:
                for (size_t i = 0; i + 4 <= length; i += 4) {
                    auto* record = m_arena->make<PsiLanguageRecord>();
                    copy_language(record->language, body + i);
                    record->audio_type = body[i + 3];
                    *language_tail = record;
                    language_tail = &record->next;
                }
                break;
            // Only the first body byte, the component tag, is read. Each such descriptor adds one
            // record and raises the holder's count.
            case 0x52:
                if (length >= 1) {
                    if (!stream->identifiers) {
                        stream->identifiers = m_arena->make<PsiStreamIdentifierHolder>();
                        identifier_tail = &stream->identifiers->first;
                    }
                    auto* record = m_arena->make<PsiStreamIdentifierRecord>();
                    record->component_tag = body[0];
                    *identifier_tail = record;
                    identifier_tail = &record->next;
                    ++stream->identifiers->count;
                }
                break;
            case 0x56:
                for (size_t i = 0; i + 5 <= length; i += 5) {
                    if (!stream->teletext) {
                        stream->teletext = m_arena->make<PsiTeletextHolder>();
                        teletext_tail = &stream->teletext->first;
                    }
                    auto* record = m_arena->make<PsiTeletextRecord>();
                    copy_language(record->language, body + i);
                    // The teletext type is the top 5 bits of the fourth byte and the magazine
                    // number the low 3. Entries are 5 bytes each, and a trailing partial entry is
                    // ignored.
                    record->teletext_type = body[i + 3] >> 3;
                    record->magazine_number = body[i + 3] & 0x07;
                    record->page_number = body[i + 4];
                    *teletext_tail = record;
                    teletext_tail = &record->next;
                    ++stream->teletext->count;
                }
                break;
            case 0x59:
                for (size_t i = 0; i + 8 <= length; i += 8) {
                    if (!stream->subtitles) {
                        stream->subtitles = m_arena->make<PsiSubtitleHolder>();
                        subtitle_tail = &stream->subtitles->first;
                    }
                    auto* record = m_arena->make<PsiSubtitleRecord>();
                    // Packs the three language bytes with the first in the lowest byte. For
                    // example, 'e' 'n' 'g' gives 'e' | 'n' << 8 | 'g' << 16.
                    record->language = uint32_t(body[i]) | uint32_t(body[i + 1]) << 8 | uint32_t(body[i + 2]) << 16;
                    record->subtitling_type = body[i + 3];
                    record->composition_page_id = be16(body + i + 4);
                    record->ancillary_page_id = be16(body + i + 6);
                    *subtitle_tail = record;
                    subtitle_tail = &record->next;
                    ++stream->subtitles->count;
                }
                break;
            default:
                break;
            }
            return true;
        });
        if (!sound) {
            drop("PMT", "broken descriptor loop");
            return false;
        }
        // A stream is linked only after its descriptors are sound, so a failing stream is never
        // left in the list.
        at += info;
        *tail = stream;
        tail = &stream->next;
    }
    return true;
}

bool PsiDecoder::decode_sdt(const uint8_t* data, size_t size, PsiSdt& sdt, PsiSdtService**& tail)
{
    sdt.transport_stream_id = be16(data + 3);
    sdt.version_number = (data[5] >> 1) & 0x1F;
    const size_t end = size - 4;
    // 8 header bytes plus original_network_id (2) and a reserved byte.
    if (end < 11) {
        drop("SDT", "cut short");
        return false;
    }
    sdt.original_network_id = be16(data + 8);
    size_t at = 11;
    while (at < end) {
        if (at + 5 > end) {
            drop("SDT", "broken service loop");
            return false;
        }
        auto* service = m_arena->make<PsiSdtService>();
        service->service_id = be16(data + at);
        // The third byte of a service entry holds the EIT schedule flag in bit 1 and the
        // present/following flag in bit 0.
        service->eit_schedule_flag = (data[at + 2] >> 1) & 1;
        service->eit_present_following_flag = data[at + 2] & 1;
        // The top 4 bits of this byte are kept in place, while its low 4 bits and the next byte
        // form the descriptor loop length.
        service->flags = data[at + 3] & 0xF0;
        const size_t loop = length12(data + at + 3);
        at += 5;
        if (at + loop > end) {
            drop("SDT", "broken descriptor loop");
            return false;
        }
        PsiServiceDescriptor** descriptor_tail = &service->service_descriptor;
        // Only the service descriptor (0x48) is read. A malformed one fails the whole service
        // loop, and therefore the section.
        bool sound = each_descriptor(data + at, loop, [&](uint8_t tag, const uint8_t* body, size_t length) {
            if (tag != 0x48)
                return true;
            if (length < 3)
                return false;
            // Layout: type, provider length, provider, name length, name. For example, a length of
            // 8 with provider length 3 puts the name length at body[5], and 3 + 3 + 2 = 8 fits.
            size_t provider = body[1];
            if (3 + provider > length)
                return false;
            size_t name = body[2 + provider];
            if (3 + provider + name > length)
                return false;
            auto* descriptor = m_arena->make<PsiServiceDescriptor>();
            descriptor->service_type = body[0];
            descriptor->provider_name_length = uint8_t(provider);
            // The names point into the section bytes without copying, so they are valid only as
            // long as those bytes are: the caller's buffer, or the table's parts until
            // deliver_table returns.
            descriptor->provider_name = body + 2;
            descriptor->service_name_length = uint8_t(name);
            descriptor->service_name = body + 3 + provider;
            *descriptor_tail = descriptor;
            descriptor_tail = &descriptor->next;
            return true;
        });
        if (!sound) {
            drop("SDT", "broken descriptor loop");
            return false;
        }
        at += loop;
        *tail = service;
        tail = &service->next;
    }
    return true;
}

bool PsiDecoder::decode_eit(const uint8_t* data, size_t size, PsiEit& eit)
{
    eit.service_id = be16(data + 3);
    eit.version_number = (data[5] >> 1) & 0x1F;
    eit.section_number = data[6];
    eit.last_section_number = data[7];
    eit.transport_stream_id = be16(data + 8);
    eit.original_network_id = be16(data + 10);
    eit.segment_last_section_number = data[12];
    eit.table_id = data[0];
    const size_t end = size - 4;
    PsiEitEvent** tail = &eit.events;
    // Events start after the 14-byte header. Byte 13, last_table_id, is not read.
    size_t at = 14;
    while (at < end) {
        // An event header is 12 bytes: id (2), start (5), duration (3), then running status, free
        // CA mode and a 12-bit loop length (2).
        if (at + 12 > end) {
            drop("EIT", "broken event loop");
            return false;
        }
        auto* event = m_arena->make<PsiEitEvent>();
        event->event_id = be16(data + at);
        if (!all_ones(data + at + 2, 5) && !mjd_utc_to_system_time(data + at + 2, event->start)) {
            drop("EIT", "bad start time");
            return false;
        }
        if (!all_ones(data + at + 7, 3) && !bcd_duration_to_system_time(data + at + 7, event->duration)) {
            drop("EIT", "bad duration");
            return false;
        }
        event->status = data[at + 10] >> 5;
        event->free_ca_mode = (data[at + 10] >> 4) & 1;
        const size_t loop = length12(data + at + 10);
        at += 12;
        if (at + loop > end) {
            drop("EIT", "broken descriptor loop");
            return false;
        }
        PsiShortEvent** short_tail = &event->short_event;
        PsiExtendedEvent** extended_tail = &event->extended_events;
        PsiParentalRating** rating_tail = &event->rating;
        bool sound = each_descriptor(data + at, loop, [&](uint8_t tag, const uint8_t* body, size_t length) {
            // Short event: 3 language bytes, name length, name, text length, text. That makes 5
            // bytes the minimum, with both lengths checked against the body before any pointer is
            // stored.
            if (tag == 0x4D) {
                if (length < 5)
                    return false;
                size_t name = body[3];
                if (5 + name > length)
                    return false;
                size_t text = body[4 + name];
                if (5 + name + text > length)
                    return false;
                auto* record = m_arena->make<PsiShortEvent>();
                copy_language(record->language, body);
                record->name_length = uint8_t(name);
                record->name = body + 4;
                record->text_length = uint8_t(text);
                record->text = body + 5 + name;
                *short_tail = record;
                short_tail = &record->next;
            } else if (tag == 0x4E) {
                // Extended event: a numbers byte, 3 language bytes, an items length, the items
                // (skipped), a text length and the text, so at least 6 bytes.
                if (length < 6)
                    return false;
                size_t items = body[4];
                if (6 + items > length)
                    return false;
                size_t text = body[5 + items];
                if (6 + items + text > length)
                    return false;
                auto* record = m_arena->make<PsiExtendedEvent>();
                record->descriptor_number = body[0] >> 4;
                record->last_descriptor_number = body[0] & 0x0F;
                copy_language(record->language, body + 1);
                record->text_length = uint8_t(text);
                record->text = body + 6 + items;
                *extended_tail = record;
                extended_tail = &record->next;
            } else if (tag == 0x55) {
                // Parental ratings are 4-byte entries of country code and rating, and a trailing
                // partial entry is ignored.
                for (size_t i = 0; i + 4 <= length; i += 4) {
                    auto* record = m_arena->make<PsiParentalRating>();
                    copy_language(record->country_code, body + i);
                    record->rating = body[i + 3];
                    *rating_tail = record;
                    rating_tail = &record->next;
                }
            }
            return true;
        });
        if (!sound) {
            drop("EIT", "broken descriptor loop");
            return false;
        }
        at += loop;
        *tail = event;
        tail = &event->next;
    }
    return true;
}

bool PsiDecoder::decode_tot(const uint8_t* data, size_t size, PsiTot& tot)
{
    // section() requires at least 14 bytes for the TOT, so `end` is at least 10 and the loop
    // length at byte 8 can be read.
    const size_t end = size - 4;
    if (!mjd_utc_to_system_time(data + 3, tot.utc)) {
        drop("TOT", "bad time");
        return false;
    }
    const size_t loop = length12(data + 8);
    if (10 + loop > end) {
        drop("TOT", "broken descriptor loop");
        return false;
    }
    PsiLocalTimeOffset** tail = nullptr;
    bool bad_time = false;
    // Only local time offset descriptors (0x58) are read. Each holds 13-byte entries: country (3),
    // region and polarity (1), offset (2 BCD), time of change (5), next offset (2 BCD).
    bool sound = each_descriptor(data + 10, loop, [&](uint8_t tag, const uint8_t* body, size_t length) {
        if (tag != 0x58)
            return true;
        for (size_t i = 0; i + 13 <= length; i += 13) {
            const uint8_t* entry = body + i;
            int hours = bcd(entry[4]), minutes = bcd(entry[5]);
            int next_hours = bcd(entry[11]), next_minutes = bcd(entry[12]);
            auto* record = m_arena->make<PsiLocalTimeOffset>();
            // Bad BCD or a bad time of change refuses the descriptor, and `bad_time` lets the drop
            // message tell this apart from a framing fault.
            if (hours < 0 || minutes < 0 || next_hours < 0 || next_minutes < 0
                || !mjd_utc_to_system_time(entry + 6, record->time_of_change)) {
                bad_time = true;
                return false;
            }
            // Bit 0 of the fourth byte is the polarity, and the top 6 bits are the region. For
            // example, offset bytes 01 30 with polarity 0 give +90 minutes.
            const int sign = (entry[3] & 0x01) ? -1 : 1;
            copy_language(record->country_code, entry);
            record->country_region_id = entry[3] >> 2;
            record->offset_minutes = sign * (hours * 60 + minutes);
            record->next_offset_minutes = sign * (next_hours * 60 + next_minutes);
            if (!tot.offsets) {
                tot.offsets = m_arena->make<PsiLocalTimeOffsetHolder>();
                tail = &tot.offsets->first;
            }
            *tail = record;
            tail = &record->next;
            ++tot.offsets->count;
        }
        return true;
    });
    if (!sound) {
        drop("TOT", bad_time ? "bad local time offset" : "broken descriptor loop");
        return false;
    }
    return true;
}

SectionAssembler::SectionAssembler(PsiDecoder& decoder, PsiSink& sink)
    : m_decoder(decoder)
    , m_sink(sink)
{
    // -1 marks a PID with no state yet.
    m_index.fill(-1);
}

SectionAssembler::Pid& SectionAssembler::state_of(uint16_t pid)
{
    // States are made on first sight of a PID and never removed. The returned reference lasts
    // until another new PID grows m_pids.
    int16_t& index = m_index[pid];
    if (index < 0) {
        index = int16_t(m_pids.size());
        m_pids.push_back({});
        m_pids.back().pid = pid;
    }
    return m_pids[size_t(index)];
}

void SectionAssembler::reset()
{
    for (Pid& state : m_pids) {
        state.partial.clear();
        state.continuity = -1;
    }
}

void SectionAssembler::lose(Pid& state, const char* why)
{
    state.partial.clear();
    char line[96];
    std::snprintf(line, sizeof line, "psi: PID %u: %s, half section dropped", unsigned(state.pid), why);
    m_sink.dropped(line);
}

void SectionAssembler::packets(const uint8_t* data, size_t size)
{
    // With 188-byte packets, 400 bytes give two packets and the 24 left over are ignored.
    for (; size >= ts_packet_size; data += ts_packet_size, size -= ts_packet_size)
        packet(data);
}

void SectionAssembler::packet(const uint8_t* p)
{
    if (p[0] != ts_sync_byte)
        return;
    const uint16_t pid = pid13(p + 1);
    // PID 0x1FFF carries null packets, which are skipped without making a state.
    if (pid == 0x1FFF)
        return;
    Pid& state = state_of(pid);
    // transport_error_indicator: the packet cannot be trusted, so the half section is lost and the
    // counter is forgotten, so the next packet is not reported as a gap.
    if (p[1] & 0x80) {
        if (!state.partial.empty())
            lose(state, "packet in error");
        state.continuity = -1;
        return;
    }
    // adaptation_field_control: bit 2 means an adaptation field follows the header, and bit 1
    // means a payload follows.
    const int control = (p[3] >> 4) & 3;
    const int8_t continuity = int8_t(p[3] & 0x0F);
    size_t offset = 4;
    bool discontinuity = false;
    if (control & 2) {
        const size_t adaptation = p[4];
        // The adaptation field can hold at most 183 bytes, because 188 - 4 header bytes - 1 length
        // byte = 183.
        if (adaptation > 183) {
            if (!state.partial.empty())
                lose(state, "broken adaptation field");
            state.continuity = -1;
            return;
        }
        // The discontinuity_indicator is the top bit of the first adaptation byte, which exists
        // only when the field's length is above 0.
        discontinuity = adaptation > 0 && (p[5] & 0x80);
        offset = 5 + adaptation;
    }
    // An adaptation field of 183 bytes makes the offset 188, leaving no payload.
    if (!(control & 1) || offset >= ts_packet_size)
        return; // no payload: the counter stays
    // For example, a last counter of 15 expects 0, since (15 + 1) & 0x0F = 0. A gap loses the half
    // section but still lets this payload start new sections.
    if (state.continuity >= 0 && !discontinuity) {
        if (continuity == state.continuity)
            return; // the one repeat the standard allows
        if (continuity != ((state.continuity + 1) & 0x0F) && !state.partial.empty())
            lose(state, "continuity error");
    } else if (discontinuity && !state.partial.empty()) {
        lose(state, "discontinuity");
    }
    state.continuity = continuity;
    payload(state, p + offset, ts_packet_size - offset, p[1] & 0x40);
}

void SectionAssembler::payload(Pid& state, const uint8_t* data, size_t size, bool unit_start)
{
    // A packet without unit_start can only continue a section. With nothing begun, its bytes
    // cannot be framed and are ignored.
    if (!unit_start) {
        if (!state.partial.empty())
            continue_section(state, data, size);
        return;
    }
    // With unit_start the first payload byte is the pointer field: the count of bytes that finish
    // the previous section before a new one begins. For example, size 184 allows a pointer of up
    // to 183.
    const size_t pointer = data[0];
    if (1 + pointer > size) {
        if (!state.partial.empty())
            lose(state, "bad pointer field");
        return;
    }
    // If the pointer bytes leave the section still incomplete, the section can never be finished,
    // so it is reported as lost below.
    if (!state.partial.empty() && pointer > 0)
        continue_section(state, data + 1, pointer);
    if (!state.partial.empty())
        lose(state, "section cut short");
    start_sections(state, data + 1 + pointer, size - 1 - pointer);
}

void SectionAssembler::continue_section(Pid& state, const uint8_t* data, size_t size)
{
    auto& partial = state.partial;
    // First gathers the 3 header bytes, which may themselves be split across packets, because the
    // total length is read from them.
    if (partial.size() < 3) {
        size_t take = std::min(3 - partial.size(), size);
        partial.insert(partial.end(), data, data + take);
        data += take;
        size -= take;
        if (partial.size() < 3)
            return;
    }
    // Partial never grows past `total`, because start_sections keeps less than a whole section and
    // `take` below stops at the end, so `total - partial.size()` cannot wrap.
    const size_t total = 3 + size_t(length12(partial.data() + 1));
    if (total > max_section_size) {
        lose(state, "section too long");
        return;
    }
    const size_t take = std::min(total - partial.size(), size);
    partial.insert(partial.end(), data, data + take);
    if (partial.size() == total) {
        m_decoder.section(partial.data(), partial.size());
        partial.clear();
    }
}

void SectionAssembler::start_sections(Pid& state, const uint8_t* data, size_t size)
{
    // Stops at a stuffing byte (0xFF), after which the rest of the payload is filler.
    while (size > 0 && data[0] != 0xFF) {
        // A header split across packets is kept, and continue_section completes it.
        if (size < 3) {
            state.partial.assign(data, data + size);
            return;
        }
        const size_t total = 3 + size_t(length12(data + 1));
        // The rest of this payload is dropped, since the next section's start can't be found
        // without trusting this length.
        if (total > max_section_size) {
            char line[64];
            std::snprintf(line, sizeof line, "psi: PID %u: section too long, dropped", unsigned(state.pid));
            m_sink.dropped(line);
            return;
        }
        // Keeps the section's beginning for the next packets, reserving its full length at once.
        if (total > size) {
            state.partial.reserve(total);
            state.partial.assign(data, data + size);
            return;
        }
        m_decoder.section(data, total);
        data += total;
        size -= total;
    }
}

} // namespace kivo
