// The handset's file-transfer command words, its file-transfer mode and the phonebook's character
// set.

#include "handsets/jexa/CJexaApp.h"
#include "handsets/jexa/JexaReplies.h"

#include <cstring>
#include <strings.h>

namespace {

// Takes a discovered word when it is not empty and fits a reply-table entry after "AT"; a word
// that does not leaves the previous one.
void TakeWord(char (&word)[JEXA_WORD_BYTES], std::string parameter)
{
    // Leading spaces go first; a parameter of nothing but spaces is erased whole and so ends up
    // empty. Only a leading quote lets a trailing quote be dropped, so ` "+SBEG"` becomes `+SBEG`,
    // while `+SBEG"` keeps its quote.
    size_t blanks = parameter.find_first_not_of(' ');
    parameter.erase(0, blanks == std::string::npos ? parameter.size() : blanks);
    if (!parameter.empty() && parameter.front() == '"') {
        parameter.erase(0, 1);
        if (!parameter.empty() && parameter.back() == '"')
            parameter.pop_back();
    }
    // The copy below takes the terminator too, so the word array needs JEXA_WORD_MAX plus one
    // bytes.
    if (parameter.empty() || parameter.size() > static_cast<size_t>(JEXA_WORD_MAX))
        return;
    std::memcpy(word, parameter.c_str(), parameter.size() + 1);
}

// Handler for "AT+DDLI=?": ERROR means the handset has no such command, and any other final line
// but OK is unknown. An OK without "+DDLI:" still yields DRV_UNKNOWN, and the words stay
// untouched.
int CommandInfoReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    std::string text(ReplyText(reply));
    ATGEN_ReplyStatus status = JexaClassify(text, &app->m_LineTable);
    if (status.kind == AT_REPLY_ERROR)
        return DRV_INVALID_LOCATION;
    if (status.kind != AT_REPLY_OK)
        return DRV_UNKNOWN_RESPONSE;
    size_t at = text.find("+DDLI:");
    if (at == std::string::npos)
        return DRV_UNKNOWN;
    const char* input = text.c_str() + at + 6;
    // The buffer is as long as the whole reply, so no single parameter can be cut short.
    std::vector<char> parameter(text.size() + 1);
    // Six parameters are read in turn. The first three are read only so that `input` moves past
    // them, and the fourth to sixth are the begin word, end word and charset word.
    for (int i = 1; i <= 6; ++i) {
        int consumed = ATGEN_ExtractOneParameter(input, parameter.data(), static_cast<int>(parameter.size()));
        if (i == 4)
            TakeWord(app->m_szBeginWord, parameter.data());
        else if (i == 5)
            TakeWord(app->m_szEndWord, parameter.data());
        else if (i == 6)
            TakeWord(app->m_szCharsetWord, parameter.data());
        input += consumed;
    }
    return DRV_OK;
}

// Copies at most JEXA_WORD_BYTES - 1 characters and always ends with a zero. A null destination
// lets a caller skip a word it does not want.
void CopyWord(char* destination, const char* word)
{
    if (!destination)
        return;
    size_t length = strnlen(word, JEXA_WORD_BYTES - 1);
    std::memcpy(destination, word, length);
    destination[length] = 0;
}

// The comparison runs over all six units of `model`, including its zero unit, so "KG290X" does not
// match while "kg290" does. Only ASCII lowercase is folded. The phone's model field must hold at
// least six units.
bool IsKG290(const PhoneInfoRecord* phone)
{
    if (!phone)
        return false;
    static constexpr char16_t model[] = u"KG290";
    for (size_t i = 0; i < std::size(model); ++i) {
        char16_t c = phone->model[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != model[i])
            return false;
    }
    return true;
}

// OK, CONNECT and ENTERED all mean the handset took the begin word.
int TransferModeReply(ReplyMessage reply)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    ATGEN_ReplyStatus status = JexaClassify(ReplyText(reply), &app->m_LineTable);
    switch (status.kind) {
    case AT_REPLY_OK:
    case AT_REPLY_CONNECT:
    case AT_REPLY_ENTERED:
        return DRV_OK;
    case AT_REPLY_ERROR:
        return DRV_UNKNOWN;
    case AT_REPLY_CMS_ERROR:
        return ATGEN_HandleCMSError(status);
    case AT_REPLY_CME_ERROR:
        // Code 48 is not in the +CME table, but ReadError still stores the number, so it can be
        // told apart here.
        return status.code == 48 ? DRV_DEVICE_BUSY : ATGEN_HandleCMEError(status);
    }
    return DRV_UNKNOWN_RESPONSE;
}

void Report(const CJexaApp& app, JexaCharsetState* state)
{
    if (!state)
        return;
    state->mode = app.m_nCharsetMode;
    state->configuredFailed = app.m_bConfiguredFailed;
    state->configuredLast = app.m_bConfiguredLast;
}

// Each charset attempt waits up to 6 and ends when the "AT+CSCS=" echo or a final line arrives.
int TryCharset(CJexaApp& app, const char* charset, SendFrameFn send)
{
    return app.SendAt(send, JexaFormat("AT+CSCS=\"%s\"\r", charset), 6, { "AT+CSCS=" }, ATGEN_GenericReply);
}

} // namespace

// Any failure other than a timeout is reported as DRV_OK, so callers go on with the words already
// stored on the app. Only a KG290 gets fixed words when the query fails.
int LG_GetCommandInfo(const PhoneInfoRecord* phone, char* begin, char* end, char* charset, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    int result = app->SendAt(send, "AT+DDLI=?\r", 8, { "AT+DDLI" }, CommandInfoReply);
    if (result != DRV_OK && IsKG290(phone)) {
        std::strcpy(app->m_szBeginWord, "+SBEG");
        std::strcpy(app->m_szEndWord, "+SEND");
        std::strcpy(app->m_szCharsetWord, "UTF-8");
    }
    // The words are handed out even after a failed query.
    CopyWord(begin, app->m_szBeginWord);
    CopyWord(end, app->m_szEndWord);
    CopyWord(charset, app->m_szCharsetWord);
    return result == DRV_TIMEOUT ? DRV_TIMEOUT : DRV_OK;
}

int LG_SetPBKCharset(int force, JexaCharsetState* state, char* charset, SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (app->m_nCharsetMode != JEXA_CHARSET_NONE) {
        // With `force`, the stored mode stands only if it is the configured word or that word has
        // already failed. Without `force`, every mode stands except a word mode that was not
        // reached by the last-resort attempt.
        bool settled = force ? (app->m_nCharsetMode == JEXA_CHARSET_WORD || app->m_bConfiguredFailed)
                             : !(app->m_nCharsetMode == JEXA_CHARSET_WORD && !app->m_bConfiguredLast);
        if (settled) {
            Report(*app, state);
            return DRV_OK;
        }
    }
    auto settle = [&](int mode) {
        app->m_nCharsetMode = mode;
        Report(*app, state);
        return DRV_OK;
    };
    // Forced order: the configured word, then UTF-8, then HEX and GSM. UTF-8 replaces the stored
    // word and the caller's copy before it is tried.
    if (force && !app->m_bConfiguredFailed) {
        if (TryCharset(*app, app->m_szCharsetWord, send) == DRV_OK)
            return settle(JEXA_CHARSET_WORD);
        std::strcpy(app->m_szCharsetWord, "UTF-8");
        CopyWord(charset, "UTF-8");
        if (TryCharset(*app, "UTF-8", send) == DRV_OK)
            return settle(JEXA_CHARSET_UTF8);
        // Once set, later calls never try the configured word again.
        app->m_bConfiguredFailed = 1;
    }
    if (TryCharset(*app, "HEX", send) == DRV_OK)
        return settle(JEXA_CHARSET_HEX);
    int result = TryCharset(*app, "GSM", send);
    if (result == DRV_OK)
        return settle(JEXA_CHARSET_GSM);
    // The configured word as a last resort; `m_bConfiguredLast` records that word mode came this
    // way.
    if (!app->m_bConfiguredFailed) {
        app->m_bConfiguredLast = 1;
        result = TryCharset(*app, app->m_szCharsetWord, send);
        if (result == DRV_OK)
            return settle(JEXA_CHARSET_WORD);
        app->m_bConfiguredFailed = 1;
    }
    // Everything failed: the result is GSM's, or the configured word's if that word was tried.
    Report(*app, state);
    return result;
}

// With `check`, a session already in transfer mode sends nothing. Otherwise it sends, for example,
// "AT+SBEG\r" and pauses 100 ms after the handset accepts it.
int LG_SetTxfMode(SendFrameFn send, int check)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (app->m_bTransferMode && check)
        return DRV_OK;
    std::string word = JexaFormat("AT%s", app->m_szBeginWord);
    int result = app->SendAt(send, word + "\r", 10, { word, "OK" }, TransferModeReply);
    if (result == DRV_OK) {
        app->m_bTransferMode = 1;
        Sleep(100);
        return DRV_OK;
    }
    // Only a silent handset is probed; an explicit error is returned as it stands.
    if (result != DRV_TIMEOUT)
        return result;
    // The handset that stays silent on the begin word but answers a plain "AT" is busy.
    result = app->SendAt(send, "AT\r", 4, { word, "OK", "AT\r" }, ATGEN_GenericReply);
    // Any outcome of the probe except a timeout, DRV_OK included, means the handset is there but
    // busy.
    return result == DRV_TIMEOUT ? DRV_TIMEOUT : DRV_DEVICE_BUSY;
}

// Sends the end word whatever the flag says. The flag is cleared only when the reply is OK.
int LG_EndTxfModeWithoutCheck(SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    std::string word = JexaFormat("AT%s", app->m_szEndWord);
    int result = app->SendAt(send, word + "\r", 8, { word, "OK", "ERROR", ">" }, ATGEN_GenericReply);
    if (result == DRV_OK)
        app->m_bTransferMode = 0;
    return result;
}

// Leaves a session that is not in transfer mode alone, whatever `send` is.
int LG_EndTxfMode(SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app)
        return DRV_UNKNOWN;
    return app->m_bTransferMode ? LG_EndTxfModeWithoutCheck(send) : DRV_OK;
}

int LG_EndTxfMode_MobileCancel(SendFrameFn send)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app || !send)
        return DRV_UNKNOWN;
    if (!app->m_bTransferMode)
        return DRV_OK;
    // Two escapes make the handset drop whatever it still takes for file data.
    std::string word = JexaFormat("AT%s", app->m_szEndWord);
    // The two escapes go in the same write as the end word, ahead of it.
    int result = app->SendAt(send, "\x1b\x1b" + word + "\r", 8, { word, "OK", ">" }, ATGEN_GenericReply);
    // A silent handset is asked again with a plain "AT", and up to 10 is allowed for the reply.
    if (result == DRV_TIMEOUT)
        result = app->SendAt(send, "AT\r", 10, { word, app->m_szEndWord }, ATGEN_GenericReply);
    if (result == DRV_OK)
        app->m_bTransferMode = 0;
    return result;
}

// Reports 0 when there is no current app.
int LG_CheckInFileTxfMode()
{
    CJexaApp* app = CJexaApp::Current();
    return app ? app->m_bTransferMode : 0;
}
