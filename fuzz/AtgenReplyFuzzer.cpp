// Any bytes as the reply to an AT command: the classifier, ZolCommon's line helpers over it and
// ATgen's reading of every kind of answer stay within the reply and their outputs.
#include "fuzz/FuzzReply.h"
#include "fuzz/FuzzStartUp.h"
#include "libraries/atgen/ATgen.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs three line readers over the reply and aborts on any index, length or output that leaves its
// bounds.
void check_lines(const std::string& text)
{
    int length = static_cast<int>(text.size());
    // The byte past ZOL_LINE_BYTES holds '#' as a guard; a line written beyond its limit would
    // change it.
    std::vector<char> line(ZOL_LINE_BYTES + 1, '#');
    int position = 0;
    // steps caps the loop: more than length + 1 steps means the position is not advancing.
    for (int steps = 0; position < length; ++steps) {
        int before = position;
        int read = MyGetLine(text.data(), &position, line.data(), length);
        if (read < 0 || read >= ZOL_LINE_BYTES || line[ZOL_LINE_BYTES] != '#' || position < before || position > length || steps > length + 1)
            std::abort();
        // An empty line may leave the position on its line end; the readers step over it.
        if (position == before)
            ++position;
    }
    ZolLineTable table;
    SplitLines(text.data(), length, &table, "\r\n");
    int count = NumberOfLines(&table);
    for (int i = 0; i < count; ++i) {
        // The table holds the start and end of line i at 2i and 2i + 1. Each line must be
        // non-empty and end within the text.
        int start = table.numbers[2 * i];
        int end = table.numbers[2 * i + 1];
        if (start < 0 || end <= start || end > length)
            std::abort();
        // GetLineString numbers lines from 1, hence i + 1.
        const char* copy = GetLineString(text.data(), &table, i + 1);
        if (std::strlen(copy) >= static_cast<size_t>(ZOL_LINE_BYTES))
            std::abort();
    }
    char parameter[64];
    for (size_t at = 0; at < text.size();) {
        int consumed = ATGEN_ExtractOneParameter(text.c_str() + at, parameter, sizeof(parameter));
        // The parameter must end within its 64 bytes, and the consumed count must stay within the
        // text.
        if (consumed < 0 || at + static_cast<size_t>(consumed) > text.size() || std::strlen(parameter) >= sizeof(parameter))
            std::abort();
        // A zero count still moves one byte, so the loop always ends.
        at += consumed > 0 ? static_cast<size_t>(consumed) : 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    // An empty input has no byte to pick a command with.
    if (size == 0)
        return 0;
    // The first byte picks the command whose answer the rest is.
    int pick = data[0];
    fuzz_reply().assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string terminated = fuzz_reply();
    check_lines(terminated);

    ReplyMessage reply {};
    reply.length = static_cast<int>(fuzz_reply().size());
    // The readers reach the reply through a token over fuzz_reply()'s bytes; it is revoked once
    // all three are done.
    reply.buffer = kivo::issue_block_token(fuzz_reply().data(), fuzz_reply().size());
    ATGEN_ReplyStatus status {};
    ATGEN_GetReplyStatue(&reply, &status);
    // A status text filling its whole array without a NUL aborts.
    if (strnlen(status.text, sizeof(status.text)) == sizeof(status.text))
        std::abort();
    ATGEN_GenericReply(reply);
    ATGEN_ReplyIncomingCall(reply);
    ATGEN_ReplyIncomingSMS(reply);
    kivo::revoke_block_token(reply.buffer);

    char text[260];
    PhoneDateTime date {};
    NetworkInfoRecord network {};
    SignalQualityRecord signal {};
    BatteryChargeRecord battery {};
    int count = 0, state = 0, direction = 0;
    auto entry = std::make_unique<PhonebookEntry>();
    // Odd picks give memory type 2, even picks type 1.
    entry->memoryType = 1 + pick % 2;
    std::strcpy(entry->location, "1");
    PhonebookStatus book { 0, 1, 0 };
    // The low three bits pick the command. For example, pick 23 gives case 7, with charset 23 / 8
    // % 5 = 2.
    switch (pick % 8) {
    case 0:
        ATGEN_GetModel(text, answer_with_fuzz_reply, 0);
        if (strnlen(text, sizeof(text)) == sizeof(text))
            std::abort();
        break;
    case 1:
        ATGEN_GetDateTime(&date, answer_with_fuzz_reply, 0);
        break;
    case 2:
        ATGEN_GetNetworkInfo(&network, answer_with_fuzz_reply, 0);
        if (strnlen(network.operatorName, sizeof(network.operatorName)) == sizeof(network.operatorName))
            std::abort();
        break;
    case 3:
        ATGEN_GetSignalQuality(&signal, answer_with_fuzz_reply, 0);
        ATGEN_GetBatteryCharge(&battery, answer_with_fuzz_reply, 0);
        break;
    case 4:
        ATGEN_QueryCurrentCall(&count, &state, &direction, text, answer_with_fuzz_reply, 0);
        break;
    case 5:
        ATGEN_Terminate(answer_with_fuzz_reply, 0);
        ATGEN_GetMemory(entry.get(), answer_with_fuzz_reply, 0);
        // The field count must lie within 0 to PHONEBOOK_MAX_FIELDS whatever the reply.
        if (entry->fieldCount < 0 || entry->fieldCount > PHONEBOOK_MAX_FIELDS)
            std::abort();
        break;
    case 6:
        ATGEN_InitPBKGetEx(&book, nullptr, answer_with_fuzz_reply, 0);
        ATGEN_GetMemory(entry.get(), answer_with_fuzz_reply, 0);
        break;
    case 7: {
        int charset = pick / 8 % 5;
        ATGEN_SetPBKUCS2Charset(&charset, answer_with_fuzz_reply, 0);
        ATGEN_GetMemory(entry.get(), answer_with_fuzz_reply, 0);
        break;
    }
    }
    return 0;
}
