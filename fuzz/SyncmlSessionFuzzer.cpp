// Any text as the phone's first package of a session, read as a start reads it: its Source LocURI,
// the MaxIDs of its device information and, for the "SGH-G608", the free ids of its Alerts. The
// first byte chooses: bit 0 the OrbsyncZ start (no Source, a to-do MaxID), bit 1 the model
// "SGH-G608". The phone's LocURI stays a terminated text of its field, and an out stays untouched
// unless a store of that name is in the package.
#include "fuzz/FuzzDevice.h"
#include "syncml/SyncSession.h"
#include "syncml/orbsync/COrbsyncApp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    static CSyncEngineApp* orbsync = new COrbsyncApp();
    static PhoneInfoRecord g608 = [] {
        PhoneInfoRecord phone {};
        WriteRecordText(phone.model, u"SGH-G608");
        return phone;
    }();
    if (size < 1)
        return 0;
    BYTE selector = data[0];
    CSyncEngineApp& app = *orbsync;
    app.m_phoneInfo = selector & 2 ? &g608 : nullptr;
    // The text alone on the heap, exactly its length, so a read past it is caught.
    std::vector<char> text(data + 1, data + size);
    std::string_view package(text.data(), text.size());
    constexpr int untouched = -7;
    int maxIds[3] = { untouched, untouched, untouched };
    TakeStartAnswer(app, package, !(selector & 1), &maxIds[0], &maxIds[1], &maxIds[2]);
    if (strnlen(app.m_targetLocUri, sizeof(app.m_targetLocUri)) >= sizeof(app.m_targetLocUri))
        std::abort();
    // A MaxID comes only from a store the package names (in any case).
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string lowered = lower(package);
    const char* names[3] = { app.m_contactsRemoteStore, app.m_calendarRemoteStore, app.m_todoRemoteStore };
    for (int i = 0; i < 3; ++i) {
        if (maxIds[i] != untouched && lowered.find(lower(names[i])) == std::string::npos)
            std::abort();
    }
    if (!(selector & 1) && maxIds[2] != untouched)
        std::abort();
    return 0;
}
