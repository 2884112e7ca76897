// Voice calls: dialling, tones, answering and ending, call waiting and the current call.

#include "libraries/atgen/AtSession.h"
#include "libraries/atgen/ReplyText.h"

#include <cstring>
#include <string>

using namespace kivo::atgen;

namespace {

// The characters of a dial string (3GPP TS 27.007 6.2, ITU-T V.250 6.3.1); anything else in a
// number could end the command and start another.
bool is_dial_string(std::string_view number)
{
    // The number is capped at 80 characters, and an empty number fails too, so a bare "ATD;" is
    // never sent; a quote, semicolon or carriage return is refused.
    return !number.empty() && number.size() <= 80
        && number.find_first_not_of("0123456789*#+ABCDabcd,TPtpW!@") == std::string_view::npos;
}

bool is_tone(char c)
{
    // The check on zero is needed because strchr also finds the string's terminating zero, which
    // would let a zero character pass as a tone.
    return c != 0 && std::strchr("0123456789*#ABCD", c);
}

} // namespace

int ATGEN_DialVoice(const char* number, SendFrameFn send, int)
{
    if (!number || !is_dial_string(number))
        return DRV_BAD_ARGUMENT;
    // The semicolon makes it a voice call.
    return AtSession::current().command(send, std::string("ATD") + number + ";", AT_TIMEOUT_CALL);
}

int ATGEN_DialDTMF(const char* tones, SendFrameFn send, int)
{
    if (!tones || !*tones)
        return DRV_BAD_ARGUMENT;
    // Every tone is checked before any is sent, so "12X" sends nothing rather than two tones.
    for (const char* tone = tones; *tone; ++tone) {
        if (!is_tone(*tone))
            return DRV_BAD_ARGUMENT;
    }
    // Each tone goes as its own +VTS command. The first failure stops the rest, and tones already
    // sent have been played.
    for (const char* tone = tones; *tone; ++tone) {
        int result = AtSession::current().command(send, std::string("AT+VTS=") + *tone, AT_TIMEOUT_QUERY);
        if (result != DRV_OK)
            return result;
    }
    return DRV_OK;
}

int ATGEN_MemoryDial(int location, SendFrameFn send, int)
{
    if (location < 1)
        return DRV_BAD_ARGUMENT;
    // Location 5 gives "ATD>5;", dialling phonebook location 5 as a voice call; locations below 1
    // are refused before anything is sent.
    return AtSession::current().command(send, "ATD>" + std::to_string(location) + ";", AT_TIMEOUT_CALL);
}

int ATGEN_CallWaiting(int enable, SendFrameFn send, int)
{
    return AtSession::current().command(send, enable ? "AT+CCWA=1,1" : "AT+CCWA=1,0", AT_TIMEOUT_NETWORK);
}

int ATGEN_CancelCall(SendFrameFn send, int)
{
    return AtSession::current().command(send, "AT+CHUP", AT_TIMEOUT_CALL);
}

int ATGEN_AnswerCall(SendFrameFn send, int)
{
    return AtSession::current().command(send, "ATA", AT_TIMEOUT_CALL);
}

int ATGEN_ReDial(SendFrameFn send, int)
{
    return AtSession::current().command(send, "ATDL;", AT_TIMEOUT_CALL);
}

int ATGEN_QueryCurrentCall(int* count, int* state, int* direction, char* callNumber, SendFrameFn send, int)
{
    *count = 0;
    *state = -1;
    *direction = 0;
    // The outputs are cleared first, so a failed or empty query leaves count 0, state -1,
    // direction 0 and an empty number.
    callNumber[0] = 0;
    AtSession& session = AtSession::current();
    int result = session.command(send, "AT+CLCC", AT_TIMEOUT_QUERY);
    if (result != DRV_OK)
        return result;
    // "+CLCC: <id>,<dir>,<stat>,<mode>,<mpty>[,<number>,<type>]" per call.
    auto calls = responses(session.m_reply, "+CLCC:");
    *count = static_cast<int>(calls.size());
    if (calls.empty())
        return DRV_OK;
    // The count covers every +CLCC line, but only the first call's direction, state and number are
    // given back.
    auto values = parameters(calls.front());
    auto dir = values.size() >= 3 ? number(values[1]) : std::nullopt;
    auto stat = values.size() >= 3 ? number(values[2]) : std::nullopt;
    if (!dir || !stat)
        return DRV_UNKNOWN;
    *direction = *dir;
    *state = *stat;
    // The number is the sixth parameter; a call line without it leaves the number empty.
    if (values.size() >= 6)
        copy_text(callNumber, AT_TEXT_ROOM, unquote(values[5]));
    return DRV_OK;
}
