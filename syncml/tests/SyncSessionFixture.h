#pragma once

// The session tests' fixture: the manager stand-in with a plug-in bound for a simulated SyncML
// handset, the packages the phone received read back from the manager's frames, and an engine of
// either build run on the manager's thread with its transport initialised as the plug-in's is.

#include "libraries/zolmanager/tests/ManagerFixture.h"
#include "syncml/tests/SyncTestFiles.h"

#include "libraries/zolmanager/HandsetSessions.h"
#include "libraries/zolmanager/SyncAnchors.h"
#include "platform/storage/Volumes.h"
#include "syncml/ObexTransport.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/SyncSession.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <algorithm>
#include <cstring>

namespace kivo::test {

inline constexpr PhoneAddress samsung = 0x0012FB000077ull;
inline constexpr PhoneAddress nokia = 0x0012FB000088ull;

class SyncSessionTest : public ManagerTest {
protected:
    // Adds, pairs and connects a phone of the model; the manager binds its plug-in. `prepare` sets
    // the phone up before it pairs.
    void connect_phone(const std::u16string& model, PhoneAddress address, const std::function<void(Manager&)>& body,
        const std::function<void()>& prepare = {})
    {
        ASSERT_EQ(phones().add_phone({ u"Sync", address, model, {}, u"353000000000009" }), PhoneError::None);
        if (prepare)
            prepare();
        ASSERT_EQ(phones().pair(address), PhoneError::None);
        m_phone = address;
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            body(manager);
        });
    }

    std::shared_ptr<HandsetSession> session() { return device->component<HandsetSessions>().holder(); }

    std::optional<int> operation(std::string_view name, std::vector<std::string> arguments = {})
    {
        auto held = session();
        return held ? held->operation(name, arguments) : std::nullopt;
    }

    // The packages the phone received whole since the mark, decoded.
    std::vector<WbxmlDocument> packages_put(size_t from = 0)
    {
        std::vector<WbxmlDocument> packages;
        for (auto& bytes : raw_packages_put(from)) {
            auto document = SyncmlWbxml::decode(bytes);
            EXPECT_TRUE(document) << "a package the phone could not read";
            if (document)
                packages.push_back(*document);
        }
        return packages;
    }

    // The bodies of each PUT sequence since the mark.
    std::vector<std::vector<uint8_t>> raw_packages_put(size_t from = 0)
    {
        std::vector<std::vector<uint8_t>> packages;
        std::vector<uint8_t> body;
        auto frames = record().frames();
        for (size_t i = from; i < frames.size(); ++i) {
            auto& frame = frames[i];
            if (frame.flag != FRAME_FLAG_OBEX || (frame.type != FRAME_PUT && frame.type != FRAME_PUT_FINAL))
                continue;
            const auto& bytes = frame.sent;
            for (size_t at = 3; at < bytes.size();) {
                uint8_t id = bytes[at];
                size_t length = (id >> 6) == 2 ? 2 : (id >> 6) == 3 ? 5
                                                                    : (at + 2 < bytes.size() ? (bytes[at + 1] << 8 | bytes[at + 2]) : 0);
                if (length < 2 || at + length > bytes.size())
                    break;
                if (id == 0x48 || id == 0x49)
                    body.insert(body.end(), bytes.begin() + static_cast<ptrdiff_t>(at + 3), bytes.begin() + static_cast<ptrdiff_t>(at + length));
                at += length;
            }
            if (frame.type == FRAME_PUT_FINAL) {
                packages.push_back(body);
                body.clear();
            }
        }
        return packages;
    }

    size_t mark() { return record().frames().size(); }

    std::vector<std::string> lines_with(std::string_view text)
    {
        std::vector<std::string> found;
        for (auto& line : debug_lines(*device)) {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    // Runs the work on the manager's thread with an engine of the build of its own, its transport
    // initialised on the connection as the plug-in's is, for a phone of the model.
    void with_engine(bool pluvo, const std::function<void(CSyncEngineApp&)>& work, std::u16string_view model = u"SGH-G608")
    {
        PhoneInfoRecord phone {};
        WriteRecordText(phone.model, model);
        auto held = session();
        ASSERT_TRUE(held);
        held->run([&](SendFrameFn send, int log) {
            std::unique_ptr<CSyncEngineApp> app;
            if (pluvo)
                app = std::make_unique<CPluvoApp>();
            else
                app = std::make_unique<COrbsyncApp>();
            EXPECT_EQ(TransportInitialise(*app, "IMEI:353000000000009", "PC Suite", send, log, &phone), DRV_OK);
            work(*app);
            ReleasePackage(&app->m_phoneXml);
            return DRV_OK;
        });
    }

    std::vector<std::u16string> temp_files()
    {
        std::vector<std::u16string> names;
        WIN32_FIND_DATA found {};
        HANDLE search = FindFirstFile(u"\\Temp\\zol*.tmp", &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            names.emplace_back(found.cFileName);
        while (FindNextFile(search, &found));
        FindClose(search);
        return names;
    }

    PhoneAddress m_phone = 0;
};

// A contact's vCard in an item file of the temp folder; answers its path.
inline std::u16string vcard_file(int number, size_t note_bytes = 0)
{
    std::u16string path = u"\\Temp\\item" + to_utf16(std::to_string(number)) + u".vcf";
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person" + std::to_string(number) + ";Added\r\nTEL;CELL:+4912345" + std::to_string(number)
        + "\r\n" + (note_bytes ? "NOTE:" + std::string(note_bytes, 'x') + "\r\n" : "") + "END:VCARD\r\n";
    write_file(path, text);
    return path;
}

inline size_t adds_in(const WbxmlDocument& package)
{
    const WbxmlElement* sync = package.root.find("SyncBody/Sync");
    if (!sync)
        return 0;
    return static_cast<size_t>(std::count_if(sync->children.begin(), sync->children.end(), [](auto& child) { return child.name == "Add"; }));
}

} // namespace kivo::test
