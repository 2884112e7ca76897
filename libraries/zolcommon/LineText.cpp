// Lines of a text and of an AT reply: the line reader, the word search, the line table and the
// comma-separated parameters of a reply line.

#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace kivo::zol;

// Each call skips the line end the previous call stopped on, copies the next line without its line
// end into line (cut to ZOL_LINE_BYTES - 1 bytes), and returns the bytes written. For text
// "AB\r\nCD" and position 0, the scan stops at the LF at 3 and the CR at 2 is dropped, so line is
// "AB" and position becomes 2. The next call sees CR LF at 2, starts at 4, and returns "CD" with
// position 6.
int MyGetLine(const char* text, int* position, char* line, int length)
{
    // A position outside the text, or a negative length, gives an empty line instead of a read
    // outside the text.
    int at = std::clamp(*position, 0, std::max(length, 0));
    // The line end the previous call stopped on belongs to that line.
    if (at < length && text[at] == '\r' && at + 1 < length && text[at + 1] == '\n')
        at += 2;
    else if (at < length && text[at] == '\n')
        at += 1;
    int start = at;
    while (at < length && text[at] != '\n')
        ++at;
    int end = at;
    // The position is moved back onto the CR so that the next call's CR LF check consumes both
    // bytes. The end > start test keeps an empty line from backing up before its own start.
    if (end < length && end > start && text[end - 1] == '\r') {
        --end;
        --at;
    }
    *position = at;
    return write_bytes(line, ZOL_LINE_BYTES, std::string_view(text + start, static_cast<size_t>(end - start)));
}

// Returns the 1-based offset of the first match of the first wordLength bytes of word in the
// NUL-terminated text, or 0 when there is none. For example, "OK" in "+CME OK" is found at 5, so
// the result is 6. The word does not need a terminator.
int Searchstr(const char* text, const char* word, int wordLength)
{
    if (wordLength <= 0)
        return 0;
    std::string_view haystack(text);
    size_t found = haystack.find(std::string_view(word, static_cast<size_t>(wordLength)));
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

namespace kivo::zol {

// Runs of separators, and separators at either end, produce no empty lines. For example,
// "A\r\n\r\nB" with "\r\n" gives "A" and "B". The views point into text, so text must outlive
// them.
std::vector<std::string_view> split_lines(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos)
            break;
        // A last line with no separator after it has npos as its end, and the min turns that into
        // the text's size.
        size_t end = std::min(text.find_first_of(separators, start), text.size());
        lines.push_back(text.substr(start, end - start));
        at = end;
    }
    return lines;
}

} // namespace kivo::zol

void SplitLines(const char* text, int length, ZolLineTable* lines, const char* separators)
{
    std::string_view whole(text, static_cast<size_t>(std::max(length, 0)));
    int count = 0;
    for (std::string_view line : split_lines(whole, separators)) {
        // A full table gives its last slot to each later line, so that it ends with the last one.
        int slot = std::min(count, ZOL_MAX_LINES - 1);
        // The offsets are measured from text, and each end is exclusive.
        lines->numbers[2 * slot] = static_cast<int>(line.data() - text);
        lines->numbers[2 * slot + 1] = static_cast<int>(line.data() - text + line.size());
        count = slot + 1;
    }
    // The 0,0 pair ends the table for NumberOfLines. Every stored line is non-empty, so no real
    // line ends at offset 0.
    lines->numbers[2 * count] = 0;
    lines->numbers[2 * count + 1] = 0;
}

// Counts the offset pairs up to the first end of 0, with ZOL_MAX_LINES as the limit.
int NumberOfLines(const ZolLineTable* lines)
{
    int count = 0;
    while (count < ZOL_MAX_LINES && lines->numbers[2 * count + 1] != 0)
        ++count;
    return count;
}

const char* GetLineString(const char* text, const ZolLineTable* lines, int number)
{
    // The copy lives in one buffer per thread, so the next call on the same thread overwrites the
    // text a caller still holds.
    thread_local char copy[ZOL_LINE_BYTES];
    copy[0] = 0;
    // Line numbers are 1-based. A number out of range gives "".
    if (number >= 1 && number <= NumberOfLines(lines)) {
        int start = lines->numbers[2 * (number - 1)];
        int end = lines->numbers[2 * (number - 1) + 1];
        if (start >= 0 && end > start)
            write_bytes(copy, ZOL_LINE_BYTES, std::string_view(text + start, static_cast<size_t>(end - start)));
    }
    return copy;
}

// Copies one parameter up to an unquoted comma, CR, LF or NUL. Quotes are kept in the output, and
// the comma is consumed but not copied. For input "a,b",3 the output is "a,b" with its quotes and
// the return is 6, so the caller can step past the comma. A parameter that is too long is cut to
// capacity - 1 bytes but still consumed whole.
int ATGEN_ExtractOneParameter(const char* input, char* output, int capacity)
{
    int consumed = 0;
    int written = 0;
    bool quoted = false;
    for (char c; (c = input[consumed]) != 0 && c != '\r' && c != '\n';) {
        ++consumed;
        if (c == ',' && !quoted)
            break;
        if (c == '"')
            quoted = !quoted;
        if (written + 1 < capacity)
            output[written++] = c;
    }
    if (capacity > 0)
        output[written] = 0;
    return consumed;
}
