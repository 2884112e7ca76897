/*
 * Round-trips a phone's SyncML records through PhoneTextForm write and read, and feeds single
 * malformed lines to check they are skipped. read returns how many lines it skipped, so each check
 * pairs that count with the SyncML state left behind.
 */
#include "world/phones/PhoneTextForm.h"
#include "world/phones/data/HandsetModels.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(SyncmlDataText, TheSyncmlRecordsReadBackAndAPhoneWithoutThemKeepsItsDefaults)
{
    auto phone = *HandsetModels::phone_of({ u"Sync phone", 0x001A2B3C4D5E, u"SGH-G608", {}, {} });
    auto& syncml = phone.syncml;
    syncml.settings = { 1500, 512, "0001", 40, true, true, "a2l2bzpzeW5j", true, true };
    syncml.clock = 17;
    // A change a server made names it; the handset's own names none.
    syncml.stamps = { { SyncmlKind::Contact, "1", 3, 9, "PC Suite" }, { SyncmlKind::Todo, "tab\there", 0, 17 } };
    syncml.deletions = { { SyncmlKind::Sms, "4", 12 }, { SyncmlKind::Contact, "2", 13, "PC\tSuite" } };
    syncml.anchors = { { "PC Suite", "Contacts", "20261213T100000Z", 11 }, { "Teleca Desktop Synchronisation Server", "Agenda", "", 2 } };
    PhoneData read;
    EXPECT_EQ(PhoneTextForm::read(PhoneTextForm::write(phone), read), 0u);
    EXPECT_EQ(read.syncml, syncml);
    // The store names come from the handset model, not from this test, and they read back too.
    EXPECT_EQ(read.syncml.stores.todos, "Tasks");

    PhoneData plain;
    // A file with no SyncML lines leaves the default record.
    EXPECT_EQ(PhoneTextForm::read("name\tOld phone\nmodule\tPluvo.dll\n", plain), 0u);
    EXPECT_EQ(plain.syncml, PhoneSyncml {});
}

TEST(SyncmlDataText, LinesOutOfRangeAreSkippedAndChangeNothing)
{
    const char* lines[] {
        "syncml\tmax-msg-size\t100",
        "syncml\tmax-packet\t70000",
        "syncml\tnever-final\tmaybe",
        "syncml\tcolour\tblue",
        "syncml-item\tnote\t1\t0\t0",
        "syncml-item\tcontact\t\t0\t0",
        "syncml-deleted\tcontact\t1\t-2",
        "syncml-item\tcontact\t1\t1\t1\t",
        "syncml-deleted\tcontact\t1\t2\tPC Suite\tmore",
        "syncml-anchor\t\tContacts\tx\t1",
        "syncml-stores\tContacts\tAgenda",
        "syncml-clock\tsoon",
    };
    for (auto* line : lines) {
        PhoneData phone;
        // Each line is skipped whole: the count is one and no SyncML field changes.
        EXPECT_EQ(PhoneTextForm::read(line, phone), 1u) << line;
        EXPECT_EQ(phone.syncml, PhoneSyncml {}) << line;
    }
}
