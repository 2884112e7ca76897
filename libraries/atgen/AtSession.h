#pragma once

// What ATgen keeps for one process, and the one way it sends a command: the command with its
// carriage return, a reply table naming it (and any further reply words that end the wait), and
// a handler that keeps the reply's text for the caller to read once the send has returned.

#include "libraries/atgen/ATgen.h"

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace kivo::atgen {

// One phonebook entry as the phone gave it, kept by a full read.
struct CachedEntry {
    std::string number;
    int type = 129;
    std::u16string text;
};

class AtSession {
public:
    // The calling process's session.
    static AtSession& current();

    int m_log = 0;
    // The character set the phone was last left in (+CSCS), as ATgen knows it.
    int m_charset = ATGEN_CHARSET_UNKNOWN;
    // The phonebook memory last selected (+CPBS), 0 when not known.
    int m_memory = 0;
    // The locations of the selected memory (+CPBR=?); none known when the last is 0.
    int m_firstLocation = 1;
    int m_lastLocation = 0;
    // The entries of the last full read of m_memory, by location; empty when none is kept.
    std::map<int, CachedEntry> m_entries;
    bool m_entriesRead = false;
    bool m_takeCalls = true;
    bool m_takeMessages = true;
    // The last indications taken: the caller's number and the new message's store and index.
    std::string m_lastCaller;
    std::string m_lastMessageStore;
    int m_lastMessageIndex = -1;
    // The text of the last reply a command got (empty after a time-out).
    std::string m_reply;

    // Sends the command (without its carriage return) and answers the send's result: the generic
    // reply's result when the phone answered in time.
    int command(SendFrameFn send, std::string_view text, int timeout, std::initializer_list<std::string_view> replyWords = {});
    // Sends bytes as they are, with a table naming the request.
    int raw(SendFrameFn send, std::string_view bytes, std::string_view request, int timeout,
        std::initializer_list<std::string_view> replyWords = {});

    // Forgets what was known of the phone, for a new connection.
    void reset();
    // Forgets the kept entries, after a change of memory or of its contents.
    void forget_entries();
};

// Time-outs in seconds of the manager's clock.
inline constexpr int AT_TIMEOUT_QUERY = 4;
inline constexpr int AT_TIMEOUT_PHONEBOOK = 8;
inline constexpr int AT_TIMEOUT_CALL = 10;
inline constexpr int AT_TIMEOUT_NETWORK = 30;

} // namespace kivo::atgen
