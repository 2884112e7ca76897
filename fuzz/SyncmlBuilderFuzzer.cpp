// Any text as the phone's converted package, answered by the response builder of either build with
// either way of answering Alerts, for the model that wants its free memory echoed or another. The
// first byte chooses: bit 0 Pluvo, bit 1 the accepting Alert answer, bit 2 the model "SGH-G608",
// bit 3 the manager's anchors. Nothing is written for a package without MsgID; otherwise the answer
// is a run of commands the phone's own decoder reads, one per command id taken, and every flag is
// 0 or 1. The reply head either refuses the package or gives a MaxMsgSize above 100.
#include "fuzz/FuzzDevice.h"
#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check_flag(BYTE flag)
{
    if (flag > 1)
        std::abort();
}

// The commands written read back inside a SyncBody: as many as the ids taken.
void check_answer(const SyncmlEncoder& out, int taken)
{
    std::vector<BYTE> document = { 0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x6B };
    document.insert(document.end(), out.Bytes().begin(), out.Bytes().end());
    document.insert(document.end(), { 0x01, 0x01 });
    auto decoded = kivo::SyncmlWbxml::decode(document);
    if (!decoded || decoded->root.children.size() != 1)
        std::abort();
    if (static_cast<int>(decoded->root.children[0].children.size()) != taken)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    // Made once: the engine's state of each build.
    static CSyncEngineApp* orbsync = new COrbsyncApp();
    static CSyncEngineApp* pluvo = new CPluvoApp();
    static PhoneInfoRecord g608 = [] {
        PhoneInfoRecord phone {};
        WriteRecordText(phone.model, u"SGH-G608");
        return phone;
    }();
    if (size < 1)
        return 0;
    BYTE selector = data[0];
    CSyncEngineApp& app = selector & 1 ? *pluvo : *orbsync;
    app.m_useAlertVariant = selector & 2 ? 1 : 0;
    app.m_phoneInfo = selector & 4 ? &g608 : nullptr;
    app.m_calendarPhoneLast[0] = 0;
    // The text alone on the heap, exactly its length, so a read past it is caught.
    std::vector<char> text(data + 1, data + size);
    std::string_view package(text.data(), text.size());

    BYTE contactsFlag = 7, calendarFlag = 7, smsFlag = 7;
    SyncAlertAnchors anchors;
    if (selector & 8)
        anchors = { "1", "2", &contactsFlag, &calendarFlag, "3", &smsFlag };

    SyncmlEncoder out(app);
    int nextCmdId = 1;
    int result = AnswerPackage(app, out, nextCmdId, package, anchors);
    if (result == DRV_UNKNOWN_RESPONSE) {
        if (out.Size() != 0 || nextCmdId != 1 || contactsFlag != 7 || calendarFlag != 7 || smsFlag != 7)
            std::abort();
    } else if (result == DRV_OK) {
        check_answer(out, nextCmdId - 1);
        if (selector & 8) {
            check_flag(contactsFlag);
            check_flag(calendarFlag);
            check_flag(smsFlag);
        }
    } else {
        std::abort();
    }

    SyncmlEncoder syncs(app);
    int syncId = 1;
    if (EncodeSyncResponse(app, syncs, syncId, package, 1) != DRV_OK)
        std::abort();
    check_answer(syncs, syncId - 1);

    SyncReplyHead head;
    if (ReadReplyHead(package, head) == DRV_OK && (head.maxMsgSize <= 100 || head.sessionId.empty()))
        std::abort();
    return 0;
}
