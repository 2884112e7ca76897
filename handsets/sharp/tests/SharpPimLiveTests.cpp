// The plug-in's phonebook and calendar as the manager drives them on simulated Sharp handsets:
// phone memory and the calendar through the object store in each model's vCard dialect, the
// other memories and the AT-phonebook model through ATgen, and the phone link's contacts and call
// lists through ZOL_GetContactsEx. Every byte goes through the manager's send callback, on the
// device's clock.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "handsets/sharp/tests/SharpLiveHandsets.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// With connect_phone's split this address gives 0xE3000031 as the low word and 0x0017 as the high
// word.
constexpr PhoneAddress gx31 = 0x0017E3000031ull;

// Fixture for the PIM tests: drives operations on the live session and module exports, then
// compares what the module wrote with the simulated phone's data and the frames it sent.
class SharpPimLiveTest : public ManagerTest {
protected:
    void add_phone(PhoneAddress address, std::u16string_view model)
    {
        ASSERT_EQ(phones().add_phone({ u"Sharp", address, std::u16string(model), {}, {} }), PhoneError::None);
        ASSERT_EQ(phones().pair(address), PhoneError::None);
    }

    static void connect_phone(Manager& manager, PhoneAddress address)
    {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
    }

    // The manager's current session for the connected phone; holder() must be set, which
    // connect_phone ensures.
    HandsetSession& session()
    {
        auto holder = device->component<HandsetSessions>().holder();
        EXPECT_TRUE(holder);
        return *holder;
    }

    // The operation's result and the items it wrote ("handset: | ITEM").
    std::pair<std::optional<int>, std::vector<std::string>> operation(const std::string& name, const std::vector<std::string>& arguments)
    {
        // The log is counted first, so only the lines this operation adds are searched; substr(11)
        // drops the 11 characters of "handset: | ", leaving items such as "5 | 15:... | 3:... |
        // 14:#0".
        size_t before = debug_lines(*device).size();
        auto result = session().operation(name, arguments);
        std::vector<std::string> items;
        auto lines = debug_lines(*device);
        for (size_t i = before; i < lines.size(); ++i) {
            if (lines[i].starts_with("handset: | "))
                items.push_back(lines[i].substr(11));
        }
        return { result, items };
    }

    // Runs the work with the module's export of that name on the manager's thread, as the
    // manager calls it.
    template<typename Function>
    int with_export(const char16_t* name, const std::function<int(Function)>& work)
    {
        // run() executes the lambda on the manager's thread. LoadLibrary adds a reference to the
        // module that is already loaded and FreeLibrary drops it again; an export that is not
        // found gives DRV_NOT_SUPPORTED without calling work.
        return session().run([&](SendFrameFn, int) {
            // The manager's process holds the module: this finds the same one.
            HMODULE module = LoadLibrary(u"\\NAND\\App\\BT\\Sharp.dll");
            auto function = reinterpret_cast<Function>(GetProcAddress(module, name));
            EXPECT_TRUE(function) << to_utf8(name);
            int result = function ? work(function) : DRV_NOT_SUPPORTED;
            FreeLibrary(module);
            return result;
        });
    }

    // Texts of the frames from index from onward, so a test can look only at what one step sent.
    std::vector<std::string> sent_texts(size_t from = 0)
    {
        std::vector<std::string> texts;
        auto frames = record().frames();
        for (size_t i = from; i < frames.size(); ++i)
            texts.emplace_back(frames[i].sent.begin(), frames[i].sent.end());
        return texts;
    }

    static size_t count_of(const std::vector<std::string>& texts, std::string_view text)
    {
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }

    static size_t count_containing(const std::vector<std::string>& texts, std::string_view text)
    {
        // Counts frames that hold text anywhere, for commands whose arguments vary, such as a
        // vCard body or an AT+XLNK with parameters.
        return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& sent) { return sent.find(text) != std::string::npos; }));
    }

    // Only contacts with memory_type 1 are searched; the phone is read again on each call, so the
    // result reflects any add or delete made before it.
    std::optional<PhoneContact> contact_at(PhoneAddress address, const std::string& location)
    {
        auto phone = phones().phone(address);
        for (auto& contact : phone->contacts) {
            if (contact.memory_type == 1 && contact.location == location)
                return contact;
        }
        return std::nullopt;
    }
};

// Formats a PhoneTime the way the calendar items print it, e.g. 2026-12-24 18:00:00 gives
// "20261224T180000".
std::string event_time(const PhoneTime& time)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day, time.hour, time.minute, time.second);
    return text;
}

} // namespace

TEST_F(SharpPimLiveTest, AGxt300sPhonebookReadsWritesInBatchesAndDeletesByTheHandsetsIds)
{
    add_phone(gxt300, u"GXT300");
    auto phone = phones().phone(gxt300);
    ASSERT_TRUE(phone);
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        // Frames are counted from here, so the counts below cover only this read.
        size_t start = record().frames().size();
        auto [read, items] = operation("contacts", { "ME" });
        ASSERT_EQ(read, DRV_OK);
        // Each contact under the handset's id with its numbers; the name as the vCard's "N" gives it,
        // given name first, full-width text as the handset wrote it.
        size_t in_phone = 0;
        for (auto& contact : phone->contacts) {
            if (contact.memory_type != 1)
                continue;
            ++in_phone;
            // Items begin with the handset's location followed by " |"; each memory_type 1 contact
            // must have one.
            auto item = std::find_if(items.begin(), items.end(), [&](const std::string& text) { return text.starts_with(contact.location + " |"); });
            ASSERT_NE(item, items.end()) << contact.location;
            for (auto& field : contact.fields) {
                // Field types 2 to 5 are numbers; each must appear in the item as "type:text".
                if (field.type >= 2 && field.type <= 5) {
                    EXPECT_NE(item->find(std::to_string(field.type) + ":" + to_utf8(field.text)), std::string::npos) << *item;
                }
            }
        }
        EXPECT_NE(std::find(items.begin(), items.end(), "5 | 15:Ｋｅｎ ＴＡＫＡＨＡＳＨＩ | 3:03-5555-0101 | 14:#0"), items.end());
        // The item count equals the memory_type 1 contacts, so the "ME" read brings nothing else.
        EXPECT_EQ(items.size(), in_phone);
        // One memory-status query per read of the phonebook.
        EXPECT_EQ(count_of(sent_texts(start), "AT+CPBS?\r"), 1u);
        // The phone's "+CPBS" counts: used as the entries downloaded, free the rest of its 500.
        PhonebookStatus status { -1, 1, -1 };
        using InitPHKGetEx_t = int (*)(PhonebookStatus*, ProgressCallbackFn);
        // No progress callback is passed; the counts come from the "+CPBS" reply the read already
        // received.
        EXPECT_EQ(with_export<InitPHKGetEx_t>(u"InitPHKGetEx", [&](InitPHKGetEx_t init) { return init(&status, nullptr); }), DRV_OK);
        EXPECT_EQ(status.used, static_cast<int>(in_phone));
        EXPECT_EQ(status.free, 500 - static_cast<int>(in_phone));

        // Three adds are one batch: one switch to OBEX, three puts, one return to AT.
        start = record().frames().size();
        // Arguments after "add" come in pairs of name and number, so this adds three contacts.
        auto [added, ids] = operation("contact", { "add", "Ａｋｉ　Ｓａｔｏ", "090-1", "Bo", "090-2", "山本", "090-3" });
        ASSERT_EQ(added, DRV_OK);
        ASSERT_EQ(ids.size(), 3u);
        auto texts = sent_texts(start);
        // A single AT+XLNK for all three adds, and the link is back in AT mode afterwards.
        EXPECT_EQ(count_containing(texts, "AT+XLNK"), 1u);
        EXPECT_EQ(count_containing(texts, "BEGIN:VCARD"), 3u);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        std::sort(ids.begin(), ids.end());
        // unique returns end only when no two sorted ids are equal, so each contact got its own
        // id.
        EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
        // Full-width Latin goes to the handset as ASCII.
        auto aki = contact_at(gxt300, ids[0]);
        ASSERT_TRUE(aki);
        EXPECT_TRUE(aki->has_number(u"090-1"));
        auto names = [](const PhoneContact& contact) {
            std::vector<std::u16string> texts;
            for (auto& field : contact.fields)
                texts.push_back(field.text);
            return texts;
        };
        bool found_ascii = false;
        for (auto& id : ids) {
            auto contact = contact_at(gxt300, id);
            ASSERT_TRUE(contact) << id;
            auto texts = names(*contact);
            found_ascii = found_ascii || std::find(texts.begin(), texts.end(), u"Aki\u3000Sato") != texts.end();
        }
        EXPECT_TRUE(found_ascii);

        // Deletion by the handset's id removes that contact alone; ids[0] is still there
        // afterwards.
        auto [deleted, none] = operation("contact", { "delete", ids[1] });
        EXPECT_EQ(deleted, DRV_OK);
        EXPECT_FALSE(contact_at(gxt300, ids[1]));
        EXPECT_TRUE(contact_at(gxt300, ids[0]));
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
}

TEST_F(SharpPimLiveTest, AGxt15sOlderDialectRoundTripsThroughTheHandset)
{
    add_phone(gxt15, u"GXT15");
    run([&](Manager& manager) {
        connect_phone(manager, gxt15);
        // The name holds a semicolon, which the older dialect has to escape and read back whole.
        auto [added, ids] = operation("contact", { "add", "Kim;Lee", "+82 10 5555" });
        ASSERT_EQ(added, DRV_OK);
        ASSERT_EQ(ids.size(), 1u);
        // The id comes from the handset, and "0" is not accepted as one.
        ASSERT_NE(ids[0], "0");
        auto stored = contact_at(gxt15, ids[0]);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->has_number(u"+82 10 5555"));
        auto [read, items] = operation("contacts", {});
        ASSERT_EQ(read, DRV_OK);
        // Read back in the older dialect: the escaped semicolon stays in the name.
        auto mine = std::find_if(items.begin(), items.end(), [&](const std::string& item) { return item.starts_with(ids[0] + " |"); });
        ASSERT_NE(mine, items.end());
        EXPECT_NE(mine->find("15:Kim;Lee"), std::string::npos) << *mine;
        EXPECT_NE(mine->find("2:+82 10 5555"), std::string::npos) << *mine;
        // The sample contact with a work address in parts and its ids.
        auto tomas = std::find_if(items.begin(), items.end(), [](const std::string& item) { return item.starts_with("2 |"); });
        ASSERT_NE(tomas, items.end());
        // The model keeps a work address in one field.
        for (const char* part : { "9:;Calle Mayor 5;Madrid;;28013;Spain", "14:#1", "49:t.ortega@example.org", "8:Meets on Thursdays; bring the plans" })
            EXPECT_NE(tomas->find(part), std::string::npos) << part << " in " << *tomas;
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
}

TEST_F(SharpPimLiveTest, AGx31sPhonebookGoesThroughAtWithItsNumberKinds)
{
    add_phone(gx31, u"GX31");
    run([&](Manager& manager) {
        connect_phone(manager, gx31);
        size_t start = record().frames().size();
        auto [added, ids] = operation("contact", { "add", "Ann", "555" });
        ASSERT_EQ(added, DRV_OK);
        auto texts = sent_texts(start);
        // GX31 never switches to OBEX: no AT+XLNK is sent either for the add or for the read.
        EXPECT_EQ(count_containing(texts, "AT+XLNK"), 0u);
        // On the wire the number carries a "/M" suffix, "555" becoming "555/M"; the read gives it
        // back without the suffix.
        EXPECT_EQ(count_containing(texts, "\"555/M\""), 1u);
        auto [read, items] = operation("contacts", { "ME" });
        ASSERT_EQ(read, DRV_OK);
        auto ann = std::find_if(items.begin(), items.end(), [](const std::string& item) { return item.find("Ann") != std::string::npos; });
        ASSERT_NE(ann, items.end());
        EXPECT_NE(ann->find("2:555"), std::string::npos) << *ann;
        EXPECT_EQ(ann->find("/M"), std::string::npos) << *ann;
        EXPECT_EQ(count_containing(sent_texts(start), "AT+XLNK"), 0u);
        // The suffix goes on a copy: the caller's entry stays as given, and writing it again sends
        // the same number.
        auto entry = std::make_unique<PhonebookEntry>();
        entry->memoryType = 1;
        entry->fieldCount = 1;
        entry->fields[0].type = 2;
        auto* text = reinterpret_cast<uint8_t*>(entry->fields[0].text);
        // Bytes 1, 3 and 5 of the field text are set, and the module reads this as "777", as the
        // sent frames checked below show.
        text[1] = text[3] = text[5] = '7';
        // A copy of the entry as given, to check after each write that the module left its fields
        // untouched.
        auto before = *entry;
        start = record().frames().size();
        using SetMemory_t = int (*)(PhonebookEntry*, int);
        for (int phase : { BATCH_FIRST, BATCH_NEXT }) {
            // The location is cleared before each write, so both phases start from an entry with
            // no location.
            std::memset(entry->location, 0, sizeof(entry->location));
            EXPECT_EQ(with_export<SetMemory_t>(u"SetMemory", [&](SetMemory_t set) { return set(entry.get(), phase); }), DRV_OK);
            EXPECT_EQ(std::memcmp(entry->fields, before.fields, sizeof(entry->fields)), 0);
        }
        // Both writes send "777/M" and neither sends "/M/M", so the suffix was added to a copy and
        // not to the caller's entry.
        EXPECT_EQ(count_containing(sent_texts(start), ",\"777/M\","), 2u);
        EXPECT_EQ(count_containing(sent_texts(start), "/M/M"), 0u);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
}

TEST_F(SharpPimLiveTest, TheCalendarKeepsEveryEventAroundToDosInThePhonesZoneAndAddsAndDeletesByIds)
{
    add_phone(gxt300, u"GXT300");
    auto phone = phones().phone(gxt300);
    ASSERT_TRUE(phone);
    // The phone holds to-dos, so the calendar read must pass over them; expected lists events
    // only.
    ASSERT_FALSE(phone->todos.empty());
    std::vector<std::string> expected;
    // Each expected item is "id | start | end | description | location", in the phone's order of
    // events.
    for (auto& event : phone->events)
        expected.push_back(event.id + " | " + event_time(event.start) + " | " + event_time(event.end) + " | " + to_utf8(event.description) + " | " + to_utf8(event.location));
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        // The phone's clock in each zone: its events keep their own times.
        for (const char* zone : { "+32", "-20" }) {
            // The zone in AT+CCLK counts quarter hours: +32 is eight hours east of UTC and -20
            // five hours west; the items must match expected under both zones.
            ASSERT_EQ(operation("at", { "AT+CCLK=\"26/12/13,10:00:00" + std::string(zone) + "\"" }).first, DRV_OK);
            auto [read, items] = operation("calendar", {});
            ASSERT_EQ(read, DRV_OK);
            EXPECT_EQ(items, expected) << zone;
        }
        // After the last event: 22 and no fields.
        using GetNextCalendar_t = int (*)(CalendarEntry*, int);
        auto entry = std::make_unique<CalendarEntry>();
        // fieldCount is preset to 5, so its reset to 0 shows that the call wrote the entry.
        entry->fieldCount = 5;
        EXPECT_EQ(with_export<GetNextCalendar_t>(u"GetNextCalendar", [&](GetNextCalendar_t next) { return next(entry.get(), 0); }), DRV_EMPTY);
        EXPECT_EQ(entry->fieldCount, 0);
        // Arguments after "add" are start, end, description and location.
        auto [added, ids] = operation("event", { "add", "20261224T180000", "20261224T200000", "Carols", "Church" });
        ASSERT_EQ(added, DRV_OK);
        ASSERT_EQ(ids.size(), 1u);
        auto after = phones().phone(gxt300);
        auto carols = std::find_if(after->events.begin(), after->events.end(), [&](const PhoneEvent& event) { return event.id == ids[0]; });
        ASSERT_NE(carols, after->events.end());
        EXPECT_EQ(carols->description, u"Carols");
        EXPECT_EQ(carols->location, u"Church");
        EXPECT_EQ(event_time(carols->start), "20261224T180000");
        EXPECT_EQ(operation("event", { "delete", ids[0] }).first, DRV_OK);
        after = phones().phone(gxt300);
        // After the delete, the phone has as many events as before the add.
        EXPECT_EQ(after->events.size(), phone->events.size());
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
}

TEST_F(SharpPimLiveTest, GetContactsGivesAGxt300sContactsAndCallListsInHostOrder)
{
    add_phone(gxt300, u"GXT300");
    auto phone = phones().phone(gxt300);
    ASSERT_TRUE(phone);
    phones().set_link_log(true);
    std::vector<std::pair<int, std::vector<std::u16string>>> contacts;
    std::vector<std::u16string> dialled;
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        BYTE* entries = nullptr;
        int count = 0;
        // "MT" gives a packed buffer: each entry is a PackedPhonebookEntry header followed by its
        // fieldCount PhonebookField records, one after another.
        ASSERT_EQ(manager.GetContactsEx("MT", &entries, &count, nullptr), MANAGER_OK);
        const BYTE* at = entries;
        for (int i = 0; i < count; ++i) {
            PackedPhonebookEntry head;
            // memcpy reads the header from the packed bytes without needing any alignment, then
            // the cursor moves past it.
            std::memcpy(&head, at, sizeof(head));
            at += sizeof(head);
            std::vector<std::u16string> texts;
            for (int f = 0; f < head.fieldCount; ++f) {
                PhonebookField field;
                std::memcpy(&field, at, sizeof(field));
                at += sizeof(field);
                texts.push_back(ReadRecordText(field.text));
            }
            contacts.emplace_back(head.memoryType, texts);
        }
        manager.ReleaseMemory(entries);
        // "DC" gives the dialled-call list in the same packed form; only field types 1 to 7, the
        // number types, are collected.
        ASSERT_EQ(manager.GetContactsEx("DC", &entries, &count, nullptr), MANAGER_OK);
        at = entries;
        for (int i = 0; i < count; ++i) {
            PackedPhonebookEntry head;
            std::memcpy(&head, at, sizeof(head));
            at += sizeof(head);
            for (int f = 0; f < head.fieldCount; ++f) {
                PhonebookField field;
                std::memcpy(&field, at, sizeof(field));
                at += sizeof(field);
                if (field.type >= 1 && field.type <= 7)
                    dialled.push_back(ReadRecordText(field.text));
            }
        }
        manager.ReleaseMemory(entries);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
    // Phone memory first, then the SIM, each text in host order.
    size_t in_phone = static_cast<size_t>(std::count_if(phone->contacts.begin(), phone->contacts.end(), [](auto& contact) { return contact.memory_type == 1; }));
    // Every phone-memory contact and every SIM entry arrives, the first of memory type 1 and the
    // last of type 2.
    ASSERT_EQ(contacts.size(), in_phone + phone->sim.size());
    EXPECT_EQ(contacts.front().first, 1);
    EXPECT_EQ(contacts.back().first, 2);
    auto has = [&](std::u16string_view text) {
        return std::any_of(contacts.begin(), contacts.end(), [&](auto& contact) { return std::find(contact.second.begin(), contact.second.end(), text) != contact.second.end(); });
    };
    EXPECT_TRUE(has(u"小明 王"));
    EXPECT_TRUE(has(u"Voicemail"));
    std::vector<std::u16string> expected;
    for (auto& call : phone->calls) {
        if (call.list == CallList::Dialled)
            expected.push_back(call.number);
    }
    // The numbers must equal the phone's dialled calls, in the same order.
    EXPECT_EQ(dialled, expected);
    // The phonebook came through the module's OBEX GET.
    auto frames = record().frames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const ZolFrame& frame) { return frame.type == FRAME_GET_FINAL; }));
}
