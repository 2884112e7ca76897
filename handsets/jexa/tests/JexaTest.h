#pragma once

// The library loaded by name into the test's process, as the manager loads it, with the scripted
// send of the handset tests and a recorder of the status callback.

#include "handsets/jexa/CJexaApp.h"
#include "handsets/jexa/Jexa.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace jexa::test {

using namespace handset::test;

inline std::vector<std::array<int, 3>> g_status;

inline void record_status(int a, int b, int c)
{
    g_status.push_back({ a, b, c });
}

class JexaTest : public ::testing::Test {
protected:
    JexaTest()
    {
        module = LoadLibrary(JEXA_LIBRARY);
        EXPECT_NE(module, nullptr);
        app = CJexaApp::Current();
        EXPECT_NE(app, nullptr);
        g_status.clear();
        EXPECT_EQ(LG_JexaInit(record_status), DRV_OK);
    }
    ~JexaTest() override { FreeLibrary(module); }

    // The handset's words as AT+DDLI gives them on most models.
    void words(const char* begin = "+SBEG", const char* end = "+SEND", const char* charset = "UTF-8")
    {
        std::strcpy(app->m_szBeginWord, begin);
        std::strcpy(app->m_szEndWord, end);
        std::strcpy(app->m_szCharsetWord, charset);
    }

    static Answer ok() { return { "\r\nOK\r\n" }; }
    static Answer prompt() { return { "\r\n> " }; }
    static Answer error() { return { "\r\nERROR\r\n" }; }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    HMODULE module = nullptr;
    CJexaApp* app = nullptr;
};

} // namespace jexa::test
