#pragma once

// The phone's reply that a fuzz target makes of its input, lent to the code under test through a
// block token as the manager lends a reply.

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/program_services.h"

#include <cstddef>
#include <string>
#include <string_view>

inline std::string& fuzz_reply()
{
    static std::string reply;
    return reply;
}

// Hands `handler` the reply as the manager does: a token of the bytes, revoked once it answers.
inline int hand_fuzz_reply(ReplyHandlerFn handler)
{
    std::string& text = fuzz_reply();
    kivo::ScopedBlockToken token(text.data(), text.size());
    ReplyMessage reply {};
    reply.length = static_cast<int>(text.size());
    reply.buffer = token.token();
    return handler(reply);
}

// The manager's send, answering every frame with the input as the phone's reply.
inline int answer_with_fuzz_reply(const BYTE*, int, int, int, int, int, const ReplyTable*, ReplyHandlerFn handler)
{
    return handler ? hand_fuzz_reply(handler) : DRV_OK;
}

// How many messages a reply lists ("+CMGL:" lines): no reading may give more records than that.
inline size_t listed_messages(std::string_view reply)
{
    size_t count = 0;
    for (size_t at = reply.find("+CMGL:"); at != std::string_view::npos; at = reply.find("+CMGL:", at + 1))
        ++count;
    return count;
}
