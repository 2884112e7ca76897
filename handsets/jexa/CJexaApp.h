#pragma once

// The library's application object, one for each process that loads it. It keeps what the
// exports share from call to call: the handset's command words, the charset state, whether the
// handset is in file-transfer mode, the record a transfer handler fills, the status callback and
// the one reply table, rewritten before each send.

#include "handsets/jexa/Jexa.h"
#include "platform/include/platform.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CJexaApp : public CWinApp {
public:
    CJexaApp();
    ~CJexaApp() override;

    // The object of the calling process; null when the process has not loaded the library.
    static CJexaApp* Current();

    // Sends an AT frame (type 0, flag 0) with the table of the words, or with no table when there
    // are none.
    int SendAt(SendFrameFn send, std::string_view frame, int timeout, std::initializer_list<std::string_view> words,
        ReplyHandlerFn handler);
    // Calls the status callback when there is one.
    void Status(int a, int b, int c);

    // The command words: what enters and leaves file-transfer mode, and the handset's charset.
    char m_szBeginWord[JEXA_WORD_BYTES];
    char m_szEndWord[JEXA_WORD_BYTES];
    char m_szCharsetWord[JEXA_WORD_BYTES];
    // The lines of the last reply classified.
    ZolLineTable m_LineTable {};

    int m_nCharsetMode = JEXA_CHARSET_NONE;
    BYTE m_bConfiguredFailed = 0;
    BYTE m_bConfiguredLast = 0;
    BYTE m_bTransferMode = 0;
    BYTE m_bWaitingForPrompt = 0;
    int m_nFreeSize = 0;

    // What the download handlers append to while a download runs.
    std::vector<BYTE>* m_pCollection = nullptr;
    StatusCallbackFn m_pfnStatus = nullptr;

private:
    ReplyTable m_ReplyTable {};
};
