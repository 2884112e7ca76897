#include "handsets/jexa/CJexaApp.h"

#include "platform/include/program_services.h"

#include <cstring>

namespace {

struct JexaSlot {
    CJexaApp* app = nullptr;
};

// The object is made by the library's entry for each process; the exports find theirs here.
kivo::ProcessLocal<JexaSlot> s_slot;

void SetWord(char (&word)[JEXA_WORD_BYTES], const char* text)
{
    std::strncpy(word, text, JEXA_WORD_BYTES - 1);
    word[JEXA_WORD_BYTES - 1] = 0;
}

} // namespace

CJexaApp::CJexaApp()
{
    SetWord(m_szBeginWord, "+SBEG");
    SetWord(m_szEndWord, "+SENG");
    SetWord(m_szCharsetWord, "SYNC");
    s_slot->app = this;
}

CJexaApp::~CJexaApp()
{
    if (s_slot->app == this)
        s_slot->app = nullptr;
}

CJexaApp* CJexaApp::Current()
{
    return s_slot->app;
}

int CJexaApp::SendAt(SendFrameFn send, std::string_view frame, int timeout, std::initializer_list<std::string_view> words,
    ReplyHandlerFn handler)
{
    m_ReplyTable = MakeAtReplyTable(words);
    return send(reinterpret_cast<const BYTE*>(frame.data()), static_cast<int>(frame.size()), FRAME_AT, timeout, FRAME_FLAG_AT, 0,
        words.size() ? &m_ReplyTable : nullptr, handler);
}

void CJexaApp::Status(int a, int b, int c)
{
    if (m_pfnStatus)
        m_pfnStatus(a, b, c);
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    return AfxDllMain<CJexaApp>(hInstance, dwReason);
}

int LG_JexaInit(StatusCallbackFn status)
{
    CJexaApp* app = CJexaApp::Current();
    if (!app)
        return DRV_UNKNOWN;
    app->m_nCharsetMode = JEXA_CHARSET_NONE;
    app->m_bConfiguredFailed = 0;
    app->m_bConfiguredLast = 0;
    app->m_bTransferMode = 0;
    app->m_bWaitingForPrompt = 0;
    app->m_pfnStatus = status;
    return DRV_OK;
}
