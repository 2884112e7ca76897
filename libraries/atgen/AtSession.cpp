#include "libraries/atgen/AtSession.h"

#include "libraries/atgen/ReplyText.h"
#include "platform/include/program_services.h"

namespace kivo::atgen {

namespace {

ProcessLocal<AtSession> s_session;

// Keeps the reply's text for the caller and judges it as the generic handler does.
int keep_reply(ReplyMessage reply)
{
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    AtSession& session = AtSession::current();
    session.m_reply = ReplyText(reply);
    return generic_result(classify_reply(session.m_reply));
}

// The word that names a command in its reply table: the command up to its "=", else whole.
std::string_view request_word(std::string_view text)
{
    size_t equals = text.find('=');
    return equals == std::string_view::npos ? text : text.substr(0, equals + 1);
}

} // namespace

AtSession& AtSession::current()
{
    return s_session.get();
}

int AtSession::command(SendFrameFn send, std::string_view text, int timeout, std::initializer_list<std::string_view> replyWords)
{
    return raw(send, std::string(text) + '\r', request_word(text), timeout, replyWords);
}

int AtSession::raw(SendFrameFn send, std::string_view bytes, std::string_view request, int timeout,
    std::initializer_list<std::string_view> replyWords)
{
    ReplyTable table = MakeAtReplyTable({ request });
    for (std::string_view word : replyWords) {
        ReplyTable more = MakeAtReplyTable({ word });
        if (table.count < REPLY_TABLE_MAX)
            table.entries[table.count++] = more.entries[0];
    }
    m_reply.clear();
    return send(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), FRAME_AT, timeout, FRAME_FLAG_AT, 0, &table,
        keep_reply);
}

void AtSession::reset()
{
    *this = AtSession {};
}

void AtSession::forget_entries()
{
    m_entries.clear();
    m_entriesRead = false;
}

} // namespace kivo::atgen
