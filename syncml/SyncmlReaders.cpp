/*
 * Finds values and sections in the phone's package by scanning it line by line through LineReader,
 * a cursor over MyGetLine that passes over empty lines. SyncGetKeyValue matches a start tag and
 * takes the following raw line as the value. SyncGetSpecialSection backs up from the end of the
 * line bearing the start tag by the tag's size, then measures to the end of the line bearing the
 * end tag. Both match with strstr, so a tag anywhere in a line counts.
 */
#include "syncml/SyncmlReaders.h"

#include "libraries/zolcommon/ZolCommon.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads lines as MyGetLine gives them, stepping over the empty ones; false at the end of the text.
class LineReader {
public:
    LineReader(const char* text, int length)
        : m_text(text)
        , m_length(length)
    {
    }

    bool Next()
    {
        for (;;) {
            if (m_position >= m_length)
                return false;
            if (MyGetLine(m_text, &m_position, m_line.data(), m_length) > 0)
                return true;
            // Stepping one byte by hand when MyGetLine yields nothing guarantees progress, so a
            // run of empty lines cannot hold the loop on one spot.
            ++m_position;
        }
    }

    // The next physical line, empty or not.
    void NextRaw() { MyGetLine(m_text, &m_position, m_line.data(), m_length); }

    const char* Line() const { return m_line.data(); }
    // The offset MyGetLine left after the line last read; the section reader works its start and
    // length out from it.
    int Position() const { return m_position; }

private:
    const char* m_text;
    int m_length;
    int m_position = 0;
    // Each reader owns a line buffer of ZOL_LINE_BYTES, and Line() points into it until the next
    // read.
    std::vector<char> m_line = std::vector<char>(ZOL_LINE_BYTES);
};

} // namespace

int SyncGetKeyValue(const char* text, int length, const char* name, char* out)
{
    if (!text || length <= 0 || !name || !out)
        return 0;
    std::string key = "<" + std::string(name) + ">";
    LineReader lines(text, length);
    while (lines.Next()) {
        if (!strstr(lines.Line(), key.c_str()))
            continue;
        // NextRaw rather than Next, so an empty line after the key gives an empty value, not the
        // next non-empty line.
        lines.NextRaw();
        // At most kValueBytes - 1 = 259 bytes are taken, which leaves out[259] for the zero.
        size_t size = strnlen(lines.Line(), kValueBytes - 1);
        memcpy(out, lines.Line(), size);
        out[size] = 0;
        return 1;
    }
    return 0;
}

int SyncGetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength, int* offset,
    bool stopAtSyncmlEnd)
{
    // *start is cleared before the argument checks, so a caller that passed start sees null on
    // every failing return.
    if (start)
        *start = nullptr;
    if (!text || length <= 0 || !name || !start || !sectionLength)
        return 0;
    std::string startTag = "<" + std::string(name) + ">";
    std::string endTag = "</" + std::string(name) + ">";
    int sectionOffset = -1;
    LineReader lines(text, length);
    while (lines.Next()) {
        const char* line = lines.Line();
        if (const char* tag = strchr(line, '<'))
            line = tag;
        // Only the first start tag opens the section, because sectionOffset is set from then on.
        // Example: for "<Sync>" (6 bytes) with the cursor at 40 after its line, the section starts
        // at offset 34; the clamp at 0 covers a tag at the very start of the text.
        if (sectionOffset < 0 && strstr(line, startTag.c_str())) {
            // The start tag ends its line; the section begins with it.
            sectionOffset = std::max(lines.Position() - static_cast<int>(startTag.size()), 0);
            *start = text + sectionOffset;
        }
        // The end test follows the start test in the same pass, so a section opened and closed on
        // one line is found, while an end tag seen before any start is ignored. If the end line
        // leaves the cursor at 120 and the section began at 34, the length is 86.
        if (sectionOffset >= 0 && strstr(line, endTag.c_str())) {
            *sectionLength = lines.Position() - sectionOffset;
            if (offset)
                *offset = sectionOffset;
            return 1;
        }
        // This test runs after the end test, so a section whose end tag shares the "</SyncML>"
        // line is still returned.
        if (stopAtSyncmlEnd && strstr(line, "</SyncML>"))
            break;
    }
    *start = nullptr;
    return 0;
}
