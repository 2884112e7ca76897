// Any bytes as what an LG handset answers: the first byte picks the reader, the rest is the
// answer. The classifier, the command words, the downloads (both forms), the upload, the free space
// and the Base64 decoders stay within the answer, their records and their destinations.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzReply.h"
#include "handsets/jexa/CJexaApp.h"
#include "handsets/jexa/Jexa.h"
#include "kitbase/Kitbase.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The manager's send, answering every frame that waits with the input as the phone's reply.
int answer(const BYTE*, int, int, int timeout, int, int, const ReplyTable* table, ReplyHandlerFn handler)
{
    // A send with a zero timeout and no reply table gets no reply, and neither does one without a
    // handler; every other send is handed the whole input again.
    if ((timeout == 0 && !table) || !handler)
        return DRV_OK;
    return hand_fuzz_reply(handler);
}

void check_word(const char* word)
{
    // The length is bounded by the slot, so a length equal to JEXA_WORD_BYTES means no terminating
    // zero inside the slot, and a word longer than JEXA_WORD_MAX is refused as well.
    size_t length = strnlen(word, JEXA_WORD_BYTES);
    if (length == JEXA_WORD_BYTES || length > static_cast<size_t>(JEXA_WORD_MAX))
        std::abort();
}

void write_id(FileEntryEx& file, const char16_t* id)
{
    // Each UTF-16 unit is stored high byte first: '5' (0x0035) becomes 0x00, 0x35. No terminator
    // is written, so the callers' zero-initialised records supply it.
    auto bytes = reinterpret_cast<unsigned char*>(file.file.id);
    for (size_t i = 0; id[i]; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(id[i] >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(id[i]);
    }
}

// A download's record afterwards: its data whole within its buffer, or nothing.
void check_download(FileEntryEx& file, int result)
{
    // On failure the record must hold neither a data token nor a length.
    auto block = kivo::block_of_token(file.file.data);
    if (result != DRV_OK) {
        if (file.file.data || file.file.length)
            std::abort();
        return;
    }
    // On success the token's block must cover the length plus two bytes: a length of 10 needs a
    // block of at least 12.
    if (file.file.length < 0 || block.size() < static_cast<size_t>(file.file.length) + 2)
        std::abort();
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
    // The download's memory is freed through its mapping handle and name, so memory does not pile
    // up over many inputs.
    FreeMemory(block.data(), &mapping, file.mappingName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The library is loaded once per process, after the device exists. If that load fails, every
    // input does nothing; an input also needs two bytes before the reply starts.
    static HMODULE module = [] {
        fuzz_device();
        return LoadLibrary(JEXA_LIBRARY);
    }();
    if (!module || size < 2)
        return 0;
    CJexaApp* app = CJexaApp::Current();
    LG_JexaInit(nullptr);
    // The begin and end words are set after init, so every input starts with the same words.
    std::strcpy(app->m_szBeginWord, "+SBEG");
    std::strcpy(app->m_szEndWord, "+SEND");
    // For example, if small is 7, case 2 claims a size of 3,500, case 5 uploads 21 bytes, and case
    // 7 decodes into 7 bytes.
    int selector = data[0];
    int small = data[1];
    fuzz_reply().assign(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (selector % 8) {
    case 0: {
        ATGEN_ReplyStatus status {};
        ZolLineTable lines;
        ReplyMessage reply {};
        reply.length = static_cast<int>(fuzz_reply().size());
        // An empty reply is lent no token (0), because there are no bytes behind it.
        reply.buffer = fuzz_reply().empty() ? 0 : kivo::issue_block_token(fuzz_reply().data(), fuzz_reply().size());
        LG_GetReplyStatue(&reply, &status, &lines);
        if (reply.buffer)
            kivo::revoke_block_token(reply.buffer);
        // The status kind must lie from 1 to 9, and its text must end inside its slot.
        if (status.kind < 1 || status.kind > 9 || strnlen(status.text, sizeof(status.text)) == sizeof(status.text))
            std::abort();
        break;
    }
    case 1: {
        char begin[JEXA_WORD_BYTES], end[JEXA_WORD_BYTES], charset[JEXA_WORD_BYTES];
        PhoneInfoRecord phone {};
        LG_GetCommandInfo(&phone, begin, end, charset, answer);
        check_word(begin);
        check_word(end);
        check_word(charset);
        break;
    }
    case 2:
    case 3: {
        FileEntryEx file {};
        write_id(file, u"5,a.jpg");
        file.file.size = small * 500;
        check_download(file, LG_GetFilePart(&file, nullptr, selector % 8 == 3, answer));
        break;
    }
    case 4: {
        FileEntryEx file {};
        write_id(file, u"5,\"a.jpg\"");
        check_download(file, LGG7050_GetFilePart(&file, nullptr, small & 1, answer));
        break;
    }
    case 5: {
        std::vector<BYTE> bytes(static_cast<size_t>(small) * 3);
        FileEntryEx file {};
        write_id(file, u"a.jpg");
        file.file.length = static_cast<int32_t>(bytes.size());
        file.file.data = bytes.empty() ? 0 : kivo::issue_block_token(bytes.data(), bytes.size());
        LG_AddFilePart(&file, nullptr, nullptr, 1, small & 1, small & 2, answer);
        if (file.file.data)
            kivo::revoke_block_token(file.file.data);
        break;
    }
    case 6: {
        int free = -1;
        if (small & 1)
            LG_GetFreeSize7050(&free, answer);
        else
            LG_GetFreeSize(&free, answer);
        if (free < 0)
            std::abort();
        break;
    }
    case 7: {
        // A destination exactly as large as asked, so that a write past it is caught.
        std::vector<unsigned char> destination(static_cast<size_t>(small));
        std::string text = fuzz_reply();
        if (small & 1) {
            int count = LG_DecryptBuffer(text.c_str(), destination.data(), static_cast<int>(text.size()), small);
            // The returned count must lie from -1 up to the destination's size.
            if (count < -1 || count > small)
                std::abort();
        } else {
            LG_DecryptText(text.c_str(), destination.data(), small);
            // With a destination under two bytes, it is ended when it is empty or its first byte
            // is zero. A longer one needs a zero pair at an even offset: with small 4, bytes 0–1
            // or bytes 2–3.
            bool ended = small < 2 ? (small == 0 || destination[0] == 0) : false;
            for (int i = 0; i + 1 < small; i += 2)
                ended = ended || (destination[static_cast<size_t>(i)] == 0 && destination[static_cast<size_t>(i + 1)] == 0);
            if (!ended)
                std::abort();
        }
        break;
    }
    }
    return 0;
}
