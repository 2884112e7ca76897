#include "handsets/sharp/SharpLines.h"

#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

// The most a line unfolds to; what a longer one brings is passed over (a value keeps 259 units).
constexpr size_t kMostLineBytes = 64 * 1024;

// Whether the line's parameters (before its first colon) make its value quoted-printable.
bool IsQuotedPrintable(std::string_view line)
{
    static constexpr std::string_view kWord = "QUOTED-PRINTABLE";
    std::string_view head = line.substr(0, line.find(':'));
    auto found = std::search(head.begin(), head.end(), kWord.begin(), kWord.end(),
        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    return found != head.end();
}

// Where the line after the line end at `position` begins, or -1 when no line follows.
int NextLineStart(const char* text, int length, int position)
{
    int at = std::clamp(position, 0, std::max(length, 0));
    if (at + 1 < length && text[at] == '\r' && text[at + 1] == '\n')
        at += 2;
    else if (at < length && text[at] == '\n')
        at += 1;
    else
        return -1;
    return at < length ? at : -1;
}

} // namespace

bool SharpNextLine(const char* text, int length, int* position, std::string* line)
{
    std::vector<char> buffer(ZOL_LINE_BYTES);
    int before = *position;
    int size = MyGetLine(text, position, buffer.data(), length);
    if (size == 0 && *position == before)
        return false;
    line->assign(buffer.data(), static_cast<size_t>(size));
    bool quotedPrintable = IsQuotedPrintable(*line);
    bool softBreak = quotedPrintable && !line->empty() && line->back() == '=';
    for (;;) {
        int next = NextLineStart(text, length, *position);
        if (next < 0)
            break;
        bool folded = text[next] == ' ' || text[next] == '\t';
        if (!softBreak && !folded)
            break;
        size = MyGetLine(text, position, buffer.data(), length);
        std::string_view piece(buffer.data(), static_cast<size_t>(size));
        bool joined = line->size() + piece.size() <= kMostLineBytes;
        if (softBreak) {
            if (joined)
                line->pop_back();
        } else if (!piece.empty()) {
            piece.remove_prefix(1);
        }
        if (joined)
            line->append(piece);
        softBreak = quotedPrintable && !piece.empty() && piece.back() == '=';
    }
    return true;
}
