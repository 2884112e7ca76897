#pragma once

// A send callback that answers from a script, as the manager would: each frame that waits for a
// reply takes the next answer, which reaches the handler as a ReplyMessage whose buffer is a block
// token issued for the answer (none for an empty one) and revoked after the handler. Every frame is
// recorded. The handset libraries' tests share it.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace handset::test {

struct Answer {
    std::string reply; // AT: the reply text; OBEX: the headers after the response header
    BYTE code = 0;     // OBEX: the response code
    bool silent = false;
};

// An answer of no reply at all: the send times out.
inline Answer silence()
{
    return Answer { {}, 0, true };
}

struct SentFrame {
    std::string bytes;
    int type = 0;
    int timeout = 0;
    int flag = 0;
    int reserved = 0;
    // The table's words; an OBEX table's response codes, one byte each.
    std::vector<std::string> table;
    bool has_handler = false;
};

class ScriptedSend {
public:
    static void script(std::vector<Answer> answers)
    {
        s_answers.assign(answers.begin(), answers.end());
        s_sent.clear();
    }

    static const std::vector<SentFrame>& sent() { return s_sent; }

    static std::vector<std::string> sent_bytes()
    {
        std::vector<std::string> bytes;
        for (auto& frame : s_sent)
            bytes.push_back(frame.bytes);
        return bytes;
    }

    // Answers not taken by the frames sent so far.
    static size_t unanswered() { return s_answers.size(); }

    static int send(const BYTE* data, int length, int frameType, int timeout, int flag, int reserved, const ReplyTable* table,
        ReplyHandlerFn handler)
    {
        SentFrame frame { std::string(reinterpret_cast<const char*>(data), data && length > 0 ? static_cast<size_t>(length) : 0), frameType, timeout, flag,
            reserved, {}, handler != nullptr };
        for (int i = 0; table && i < table->count && i < REPLY_TABLE_MAX; ++i)
            frame.table.emplace_back(table->entries[i].type, strnlen(table->entries[i].type, sizeof(table->entries[i].type)));
        s_sent.push_back(frame);
        if (timeout == 0 && !table)
            return DRV_OK;
        if (s_answers.empty() || s_answers.front().silent || !handler) {
            if (!s_answers.empty())
                s_answers.pop_front();
            return DRV_TIMEOUT;
        }
        Answer answer = s_answers.front();
        s_answers.pop_front();
        ReplyMessage reply {};
        reply.length = static_cast<int>(answer.reply.size());
        reply.frameType = frameType;
        reply.type = answer.code;
        reply.buffer = answer.reply.empty() ? 0 : kivo::issue_block_token(answer.reply.data(), answer.reply.size());
        int result = handler(reply);
        if (reply.buffer)
            kivo::revoke_block_token(reply.buffer);
        return result;
    }

private:
    static inline std::deque<Answer> s_answers;
    static inline std::vector<SentFrame> s_sent;
};

} // namespace handset::test
