// The sync sessions as the manager runs them: the plug-in bound at connect, its session exports
// called through the manager's 'handset' operations and directly on the manager's thread, against
// a simulated handset whose SyncML service answers; the packages read back as the phone received
// them from the frames the manager wrote.

#include "syncml/tests/SyncSessionFixture.h"

#include "platform/storage/FileMappings.h"

using namespace kivo;
using namespace kivo::test;

// Runs an Orbsync start for two models and checks its first package twice, as raw bytes and
// decoded. The Cred must appear only in the SGH-G608 case, and the other model's MaxIDs must come
// from its device information. The end then sends one Final package and fetches nothing.
TEST_F(SyncSessionTest, OrbsyncOpensWithMsgIdZeroSessionOneAndTheCredOnlyForTheG608)
{
    // One case per model. `cred` says whether the start's first package must carry the Cred.
    struct Case {
        const char* what;
        std::u16string model;
        bool cred;
    };
    // Both models are given the Orbsync module below, so the model string is the only thing that
    // tells the two cases apart.
    const Case cases[] = { { "SGH-G608", u"SGH-G608", true }, { "another model on Orbsync", u"5500", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new test device and a fresh SetUp, so the phone list, the frame
        // record and the debug lines keep nothing of the previous case. The mark and lines_with
        // counts below depend on that.
        device.reset();
        device = make_test_device();
        SetUp();
        ASSERT_EQ(phones().add_phone({ u"Sync", samsung, c.model, {}, u"353000000000009" }), PhoneError::None);
        // The module is set between adding and pairing, so the manager binds Orbsync at connect
        // whatever the model is.
        ASSERT_EQ(phones().set_module(samsung, u"Orbsync.dll", false), PhoneError::None);
        ASSERT_EQ(phones().pair(samsung), PhoneError::None);
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            // Frames recorded from here on are the ones this start writes.
            size_t from = mark();
            // A contacts start made through the manager's handset operation, not on the engine
            // directly.
            EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
            // The Cred in place of the SyncHdr's end, its texts inline strings.
            std::string cred_text = std::string("\x4E\x5A\x00\x01\x47\x03", 6) + "b64" + std::string("\x00\x01\x53\x03", 4) + "syncml:auth-basic"
                + std::string("\x00\x01\x01\x00\x00\x4F\x03", 7) + "a2l2bzpzeW5j" + std::string("\x00\x01\x01\x01\x6B", 5);
            // Copied into bytes so std::search can match it against the raw package body.
            std::vector<uint8_t> cred(cred_text.begin(), cred_text.end());
            auto raw = raw_packages_put(from);
            ASSERT_GE(raw.size(), 1u);
            // Matched on the raw bytes rather than the decoded tree, because only the raw form
            // shows how the Cred was encoded. Finding it must equal the case's flag, so its
            // absence is checked as well as its presence.
            EXPECT_EQ(std::search(raw[0].begin(), raw[0].end(), cred.begin(), cred.end()) != raw[0].end(), c.cred);
            auto packages = packages_put(from);
            ASSERT_GE(packages.size(), 1u);
            const WbxmlElement& root = packages[0].root;
            EXPECT_EQ(root.text_at("SyncHdr/MsgID"), "0");
            EXPECT_EQ(root.text_at("SyncHdr/SessionID"), "1");
            EXPECT_EQ(root.text_at("SyncHdr/Target/LocURI"), "IMEI:353000000000009");
            EXPECT_EQ(root.text_at("SyncHdr/Source/LocURI"), "PC Suite");
            EXPECT_EQ(root.find("SyncHdr/Cred") != nullptr, c.cred);
            if (c.cred) {
                EXPECT_EQ(root.text_at("SyncHdr/Cred/Meta/Type"), "syncml:auth-basic");
                EXPECT_EQ(root.text_at("SyncHdr/Cred/Data"), "a2l2bzpzeW5j");
            }
            // Without free ids the MaxIDs are those of the phone's device information, for every store
            // it names by the engine's store names.
            if (!c.cred) {
                // The capacity the simulated phone reports. With no free ids given, both numbers
                // in the logged line must be this capacity.
                std::string capacity = std::to_string(phones().phone(samsung)->syncml.settings.capacity);
                auto started = lines_with("handset: Orbsync_InitSyncPIM");
                // Exactly one InitSyncPIM line is expected in this device's debug output, and its
                // whole text is compared.
                ASSERT_EQ(started.size(), 1u);
                EXPECT_EQ(started[0], "handset: Orbsync_InitSyncPIM = 1 maxid " + capacity + " " + capacity);
            }
            // The session ends with one package answering the phone's, with Final; nothing is fetched.
            size_t before_end = mark();
            EXPECT_EQ(operation("sync-end"), DRV_OK);
            auto ending = packages_put(before_end);
            ASSERT_EQ(ending.size(), 1u);
            // The start's package had MsgID 0, so the end's single package carries 1.
            EXPECT_EQ(ending[0].root.text_at("SyncHdr/MsgID"), "1");
            EXPECT_NE(ending[0].root.find("SyncBody/Final"), nullptr);
            auto frames = record().frames();
            // Only frames after before_end are scanned, so a GET from the start could not hide one
            // from the end.
            EXPECT_TRUE(std::none_of(frames.begin() + static_cast<ptrdiff_t>(before_end), frames.end(),
                [](auto& frame) { return frame.type == FRAME_GET || frame.type == FRAME_GET_FINAL; }));
        });
    }
}

// Runs one start and end through the manager, then checks that the logged contacts MaxID equals
// the phone's capacity less the contacts it holds.
TEST_F(SyncSessionTest, TheG608sStartTakesItsFreeIdsAsMaxIds)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        EXPECT_EQ(operation("sync-start"), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
    });
    // Read after connect_phone has returned, so the session has already ended.
    auto phone = phones().phone(samsung);
    ASSERT_TRUE(phone);
    int capacity = static_cast<int>(phone->syncml.settings.capacity);
    int contacts = static_cast<int>(phone->contacts.size());
    // The phone's free ids in its Alerts stand for the stores' MaxIDs.
    auto lines = lines_with("handset: Orbsync_InitSyncPIM = 1 maxid ");
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 is a starts-with test. Only the first number, the contacts store's, is
    // checked, and the trailing space keeps a longer number from matching. For example, a capacity
    // of 500 with 20 contacts must give a line that begins "... maxid 480 ".
    EXPECT_EQ(lines[0].rfind("handset: Orbsync_InitSyncPIM = 1 maxid " + std::to_string(capacity - contacts) + " ", 0), 0u) << lines[0];
}

// Checks the header and the command order of Pluvo's first start package, then that the start and
// terminate exports each logged their result once.
TEST_F(SyncSessionTest, PluvoStartsWithMsgIdOneImeiTargetsAnAlertPerStoreAndTheDevInfGet)
{
    // The 5500 model with no module set gets the Pluvo plug-in here, as the PLUVO log lines
    // checked after the run show.
    connect_phone(u"5500", nokia, [&](Manager&) {
        size_t from = mark();
        EXPECT_EQ(operation("sync-start"), DRV_OK);
        auto packages = packages_put(from);
        ASSERT_GE(packages.size(), 1u);
        const WbxmlElement& root = packages[0].root;
        EXPECT_EQ(root.text_at("SyncHdr/MsgID"), "1");
        EXPECT_EQ(root.text_at("SyncHdr/Target/LocURI"), "IMEI:353000000000009");
        EXPECT_EQ(root.find("SyncHdr/Cred"), nullptr);
        std::vector<std::string> commands;
        // Each command is written as its name plus the LocURI of its item, Source or Target,
        // whichever it has. Final has neither, which is why its entry ends in a space.
        for (auto& child : root.find("SyncBody")->children)
            commands.push_back(child.name + " " + child.text_at("Item/Source/LocURI") + child.text_at("Item/Target/LocURI"));
        EXPECT_EQ(commands, (std::vector<std::string> { "Alert Contacts", "Alert Calendar", "Get ./devinf11", "Final " }));
        EXPECT_EQ(operation("sync-end"), DRV_OK);
    });
    // Counted after the run, on the device's debug lines.
    EXPECT_EQ(lines_with("handset: PLUVO_InitSyncPIM = 1").size(), 1u);
    EXPECT_EQ(lines_with("handset: PLUVO_TerminateSession = 1").size(), 1u);
}

// A sync-end with no session open must still answer DRV_OK.
TEST_F(SyncSessionTest, TerminateWithoutASessionSendsNothingAndGivesOne)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        size_t from = mark();
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        // Comparing the whole frame count, not decoded packages, shows that no frame of any kind
        // went out, not only that no package was completed.
        EXPECT_EQ(mark(), from);
    });
}

// Hands the engine a SyncML text package whose header lacks MaxMsgSize. Both the reply and the
// slow-sync Alert must refuse it with DRV_BAD_PACKAGE before writing anything.
TEST_F(SyncSessionTest, AReplyToAPackageWithoutMaxMsgSizeIs17WithNothingSentAndTheMsgIdKept)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        with_engine(false, [&](CSyncEngineApp& app) {
            // Plain XML text holding only SessionID and MsgID, so neither sender learns how large
            // a message it may send.
            std::string text = "<SyncML>\n<SyncHdr>\n<SessionID>\n1\n</SessionID>\n<MsgID>\n1\n</MsgID>\n</SyncHdr>\n</SyncML>\n";
            MessageRecord xml {};
            xml.file.length = static_cast<int32_t>(text.size());
            // The text is lent to the engine as a block token over this local string. It must be
            // revoked before the string goes out of scope, as the last step does.
            xml.file.data = issue_block_token(text.data(), text.size());
            size_t from = mark();
            // Taken before the calls so the test can show that a refused reply uses up no message
            // id.
            int msgId = app.m_msgId;
            MessageRecord answer {};
            EXPECT_EQ(SendReplyPackage(app, xml, &answer, true), DRV_BAD_PACKAGE);
            EXPECT_EQ(SendSlowSyncAlert(app, xml, &answer, SYNC_KIND_CONTACTS), DRV_BAD_PACKAGE);
            EXPECT_EQ(app.m_msgId, msgId);
            EXPECT_EQ(mark(), from);
            // Neither refused call leaves a zol*.tmp file in the temp folder.
            EXPECT_TRUE(temp_files().empty());
            revoke_block_token(xml.file.data);
        });
    });
}

// Sends three contacts through SendAddCmd under three message sizes. It checks where each call
// splits, that the next call resumes at the first item left out, and that the last call gives
// DRV_EMPTY.
TEST_F(SyncSessionTest, TheAddSenderSplitsAtTheMessageSizeResumesAtTheDroppedItemAndEndsWith22)
{
    // Three items of 281 bytes as Adds after the answer to the phone's first package: before the
    // second the package holds 631 bytes, before the third 912, so the three reach 1,193. The budget
    // is the message size less 100, and reaching it counts as too much.
    struct Case {
        const char* max_msg_size;
        std::vector<int> results;
        std::vector<size_t> adds;
    };
    // The budget is the size less 100. With 1000 the budget is 900: a second item would make 912,
    // so the first call sends one Add and the second call sends the rest. With 1293 the budget is
    // 1193, which three items reach exactly, so the calls send 2 and then 1. With 1294 the budget
    // is 1194, and all three fit at 1,193 in one call ending DRV_EMPTY.
    const Case cases[] = {
        { "1000", { DRV_OK, DRV_EMPTY }, { 1, 2 } },
        { "1293", { DRV_OK, DRV_EMPTY }, { 2, 1 } },
        { "1294", { DRV_EMPTY }, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_msg_size);
        device.reset();
        device = make_test_device();
        SetUp();
        ASSERT_EQ(phones().add_phone({ u"Sync", samsung, u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().set_syncml(samsung, "max-msg-size", c.max_msg_size), PhoneError::None);
        // Counted before the session so the end can check that the phone stored exactly the three
        // Adds.
        size_t contacts_before = phones().phone(samsung)->contacts.size();
        ASSERT_EQ(phones().pair(samsung), PhoneError::None);
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            with_engine(false, [&](CSyncEngineApp& app) {
                StoreInfoRecord contacts {};
                // Only the contacts record is passed. The other stores and the MaxID outputs are
                // given as null.
                ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
                SentItem items[3] {};
                SentItemNode nodes[3] {};
                for (int i = 0; i < 3; ++i) {
                    // Each vCard carries a 150-byte NOTE, which sizes the items in the figures
                    // above.
                    std::u16string path = vcard_file(i + 1, 150);
                    // The path field was value-initialised, so copying the characters without a
                    // terminator still leaves the path terminated.
                    std::copy(path.begin(), path.end(), items[i].path);
                    items[i].number = i + 1;
                    nodes[i].data = &items[i];
                    // Links the three nodes into a singly linked list that ends in null.
                    nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
                }
                SentItemList list { &nodes[0] };
                // Null asks the sender to start at the list's head. After a split it points at the
                // first node not yet sent.
                SentItemNode* position = nullptr;
                std::vector<int> results;
                std::vector<size_t> adds;
                // At most four calls, more than any case needs, so a sender that never finishes
                // cannot loop the test forever.
                for (int call = 0; call < 4; ++call) {
                    size_t from = mark();
                    MessageRecord answer {};
                    int result = SendAddCmd(app, app.m_phoneXml, &answer, &list, &position, SYNC_KIND_CONTACTS);
                    results.push_back(result);
                    auto put = packages_put(from);
                    EXPECT_EQ(put.size(), 1u);
                    adds.push_back(put.empty() ? 0 : adds_in(put[0]));
                    // The phone's answer to this call replaces the engine's current phone package,
                    // so the next call replies to it rather than to the one before.
                    ReleasePackage(&app.m_phoneXml);
                    EXPECT_TRUE(ConvertPackage(answer, app.m_phoneXml));
                    ReleasePackage(&answer);
                    // Any result other than DRV_OK ends the sending, so the position check below
                    // runs only after a split.
                    if (result != DRV_OK)
                        break;
                    // Resumed at the item left out.
                    EXPECT_EQ(position, &nodes[c.adds[0]]);
                }
                EXPECT_EQ(results, c.results);
                EXPECT_EQ(adds, c.adds);
                // Once every item is sent the position is back to null.
                EXPECT_EQ(position, nullptr);
                EXPECT_EQ(TerminateSession(app), DRV_OK);
                EXPECT_TRUE(temp_files().empty());
                // No file mapping opened for the items or the packages is still open.
                EXPECT_EQ(device->component<FileMappings>().view_count(), 0u);
            });
        });
        // Checked after run returns: the phone's contact list grew by exactly three, so no item
        // was lost or sent twice across the split.
        EXPECT_EQ(phones().phone(samsung)->contacts.size(), contacts_before + 3);
    }
}

// With a message size of 1000, checks the sender's two edges: a list with nothing to send, and an
// item larger than any message.
TEST_F(SyncSessionTest, TheAddSenderWithAnEmptyListOrAnItemThatNeverFits)
{
    ASSERT_EQ(phones().add_phone({ u"Sync", samsung, u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
    ASSERT_EQ(phones().set_syncml(samsung, "max-msg-size", "1000"), PhoneError::None);
    ASSERT_EQ(phones().pair(samsung), PhoneError::None);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        with_engine(false, [&](CSyncEngineApp& app) {
            StoreInfoRecord contacts {};
            ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
            // Sends once and makes the phone's answer the current package, as the split test's
            // loop does. It returns the result and the one package put, or an empty document if
            // none was put.
            auto send = [&](const SentItemList& list, SentItemNode*& position) {
                size_t from = mark();
                MessageRecord answer {};
                int result = SendAddCmd(app, app.m_phoneXml, &answer, &list, &position, SYNC_KIND_CONTACTS);
                auto put = packages_put(from);
                EXPECT_EQ(put.size(), 1u);
                ReleasePackage(&app.m_phoneXml);
                EXPECT_TRUE(ConvertPackage(answer, app.m_phoneXml));
                ReleasePackage(&answer);
                return std::make_pair(result, put.empty() ? WbxmlDocument {} : put[0]);
            };
            // An empty list: a Sync with NumberOfChanges 0, answered, then 22.
            SentItemList empty { nullptr };
            SentItemNode* position = nullptr;
            auto [result, package] = send(empty, position);
            EXPECT_EQ(result, DRV_EMPTY);
            // The empty list still yields a Sync command, with a change count of zero.
            EXPECT_EQ(package.root.text_at("SyncBody/Sync/NumberOfChanges"), "0");
            // An item larger than any message: the owed answer still goes, and 26 ends the call.
            SentItem big {};
            // A 2000-byte NOTE makes this item larger than the 900-byte budget of a 1000-byte
            // message size.
            std::u16string path = vcard_file(9, 2000);
            std::copy(path.begin(), path.end(), big.path);
            big.number = 9;
            SentItemNode node { nullptr, &big };
            SentItemList list { &node };
            position = nullptr;
            auto [full, oversize] = send(list, position);
            EXPECT_EQ(full, DRV_FULL);
            // The position stays on the item that did not fit, so the caller can see which item
            // was refused.
            EXPECT_EQ(position, &node);
            EXPECT_EQ(adds_in(oversize), 0u);
            // With no Add written, the package has no NumberOfChanges, unlike the Sync sent for
            // the empty list.
            EXPECT_EQ(oversize.root.find("SyncBody/Sync/NumberOfChanges"), nullptr);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    });
}

// Finishes twice on the phone's first answer. With the flag false nothing is sent; with it true
// exactly one package is sent and nothing is fetched.
TEST_F(SyncSessionTest, FinishSendsNothingForAFinalPackageWithoutAnswerFinalAndOnePackageWithIt)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        with_engine(false, [&](CSyncEngineApp& app) {
            StoreInfoRecord contacts {};
            ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
            // The phone's first answer carries Final.
            MessageRecord copy {};
            ASSERT_GT(app.m_phoneXml.file.length, 0);
            // PackageText exposes the phone's package as text, so the test can check that it
            // carries Final and make its own copy.
            std::string text(PackageText(app.m_phoneXml));
            ASSERT_NE(text.find("<Final>"), std::string::npos);
            copy.file.length = static_cast<int32_t>(text.size());
            // The copy is a separate block token that the test owns and revokes itself after the
            // first finish.
            copy.file.data = issue_block_token(text.data(), text.size());
            size_t from = mark();
            // With the flag false, a phone package that already carries Final gets no answer at
            // all.
            EXPECT_EQ(FinishSync(app, &copy, false), DRV_OK);
            EXPECT_EQ(mark(), from);
            revoke_block_token(copy.file.data);
            EXPECT_EQ(FinishSync(app, &app.m_phoneXml, true), DRV_OK);
            // Counted from the mark taken before both finishes, so a single package also proves
            // that the first finish wrote none.
            EXPECT_EQ(packages_put(from).size(), 1u);
            auto frames = record().frames();
            EXPECT_TRUE(std::none_of(frames.begin() + static_cast<ptrdiff_t>(from), frames.end(),
                [](auto& frame) { return frame.type == FRAME_GET || frame.type == FRAME_GET_FINAL; }));
            // The package is its caller's to let go (the export does); no answer outlives the finish.
            ReleasePackage(&app.m_phoneXml);
            // Once the test releases the phone's package, no mapped view remains, so neither
            // finish kept an answer open.
            EXPECT_EQ(device->component<FileMappings>().view_count(), 0u);
        });
    });
}

// Makes the phone leave Final off its change packages and checks that the finish stops after
// kMaxFinishPackages packages with DRV_UNKNOWN_RESPONSE.
TEST_F(SyncSessionTest, APhoneThatNeverSendsFinalEndsTheFinishWith16)
{
    ASSERT_EQ(phones().add_phone({ u"Sync", samsung, u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
    // The never-final setting is made before pairing and governs every package the simulated phone
    // sends afterwards.
    ASSERT_EQ(phones().set_syncml(samsung, "never-final", "yes"), PhoneError::None);
    ASSERT_EQ(phones().pair(samsung), PhoneError::None);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        with_engine(false, [&](CSyncEngineApp& app) {
            StoreInfoRecord contacts {};
            ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
            // The phone's answer to the start has Final; its changes then come without.
            MessageRecord answer {};
            // The reply with Final draws the phone's changes, which then arrive without Final.
            ASSERT_EQ(SendReplyPackage(app, app.m_phoneXml, &answer, true), DRV_OK);
            ReleasePackage(&app.m_phoneXml);
            ASSERT_TRUE(ConvertPackage(answer, app.m_phoneXml));
            ReleasePackage(&answer);
            // Taken just before the finish so the difference counts only the finish's packages.
            int msgId = app.m_msgId;
            EXPECT_EQ(FinishSync(app, &app.m_phoneXml, true), DRV_UNKNOWN_RESPONSE);
            // Each package sent uses one message id, so the finish sent exactly kMaxFinishPackages
            // packages before it gave up.
            EXPECT_EQ(app.m_msgId - msgId, kMaxFinishPackages);
            EXPECT_TRUE(temp_files().empty());
        });
    });
}

TEST_F(SyncSessionTest, PluvosS40TerminateLetsThePhoneCommitItsAnchorsThePlainOneDoesNot)
{
    // Runs the Pluvo end once plain and once with the s40 argument, each on a fresh device, and
    // compares the anchors the phone has committed.
    for (bool s40 : { false, true }) {
        SCOPED_TRACE(s40 ? "s40" : "plain");
        device.reset();
        device = make_test_device();
        SetUp();
        connect_phone(u"5500", nokia, [&](Manager&) {
            EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
            // The s40 argument selects the S40 terminate; without it the plain terminate runs.
            EXPECT_EQ(operation("sync-end", s40 ? std::vector<std::string> { "s40" } : std::vector<std::string> {}), DRV_OK);
        });
        auto phone = phones().phone(nokia);
        ASSERT_TRUE(phone);
        // The phone's committed anchors are non-empty only after the S40 end.
        EXPECT_EQ(!phone->syncml.anchors.empty(), s40);
    }
    // A phone that stops answering: the S40 end still reports 1, and the phone commits nothing.
    device.reset();
    device = make_test_device();
    SetUp();
    connect_phone(u"5500", nokia, [&](Manager&) {
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        // Silenced after the start, so only the end meets a phone that does not answer.
        ASSERT_EQ(phones().set_silent(nokia, 1), PhoneError::None);
        EXPECT_EQ(operation("sync-end", { "s40" }), DRV_OK);
        // Checked inside the run, while the phone is still silent.
        EXPECT_TRUE(phones().phone(nokia)->syncml.anchors.empty());
        // The package it could not answer is kept: the plain end answers it once the phone is back.
        size_t from = mark();
        // The plain end run afterwards puts one package: the one left unanswered by the S40 end.
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        EXPECT_EQ(packages_put(from).size(), 1u);
    });
    // Only this last device's log is searched. The earlier cases' lines went away with their
    // devices.
    EXPECT_EQ(lines_with("handset: PLUVO_TerminateSessionS40 = 1").size(), 1u);
}

// Calls InitSyncPIM directly with every output requested, then checks the target LocURI, the
// session's stores and store names, and the MaxIDs derived from the phone's free ids.
TEST_F(SyncSessionTest, TheStartTakesThePhonesLocUriAndTheMaxIdsOfItsDeviceInformation)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        with_engine(false, [&](CSyncEngineApp& app) {
            // Set without the prefix, so the test sees InitSyncPIM add "IMEI:" itself.
            std::strcpy(app.m_targetLocUri, "353000000000009");
            StoreInfoRecord contacts {};
            StoreInfoRecord calendar {};
            StoreInfoRecord todo {};
            // -1 marks both outputs as unwritten until InitSyncPIM fills them.
            int contacts_max = -1;
            int calendar_max = -1;
            ASSERT_EQ(InitSyncPIM(app, &contacts, &calendar, &todo, &contacts_max, &calendar_max), DRV_OK);
            EXPECT_STREQ(app.m_targetLocUri, "IMEI:353000000000009");
            // Only contacts and calendar are session stores, even though a to-do record was passed
            // too.
            EXPECT_EQ(app.m_sessionStores, SYNC_STORE_CONTACTS | SYNC_STORE_CALENDAR);
            EXPECT_EQ(app.m_currentStore, SYNC_KIND_CONTACTS);
            EXPECT_STREQ(app.m_contactsRemoteStore, "CONTACTS");
            EXPECT_STREQ(app.m_todoLocalStore, "TASKS");
            auto phone = phones().phone(samsung);
            ASSERT_TRUE(phone);
            int capacity = static_cast<int>(phone->syncml.settings.capacity);
            // The G608's free ids stand for the MaxIDs of the stores its Alerts name.
            EXPECT_EQ(contacts_max, capacity - static_cast<int>(phone->contacts.size()));
            EXPECT_EQ(calendar_max, capacity - static_cast<int>(phone->events.size()));
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    });
}

// Lowers the temp volume's free space below what the reply needs. The reply must answer DRV_FULL
// and leave no frame, message id, answer or temp file behind.
TEST_F(SyncSessionTest, TooLittleFreeSpaceForThePackageGives26AndLeavesNoTempFile)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        with_engine(false, [&](CSyncEngineApp& app) {
            StoreInfoRecord contacts {};
            ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
            // Both sizes are too small, and each must fail in the same way.
            for (uint64_t free : { 20u, 120u }) {
                SCOPED_TRACE(free);
                // Only the Temp volume's free space is lowered, so it is room for the reply's
                // package there that runs out.
                device->component<Volumes>().set_free_bytes(VolumeId::Temp, free);
                size_t from = mark();
                int msgId = app.m_msgId;
                MessageRecord answer {};
                EXPECT_EQ(SendReplyPackage(app, app.m_phoneXml, &answer, true), DRV_FULL);
                EXPECT_EQ(mark(), from);
                // A reply refused for space uses no message id and leaves the answer empty.
                EXPECT_EQ(app.m_msgId, msgId);
                EXPECT_EQ(answer.file.length, 0);
                EXPECT_TRUE(temp_files().empty());
            }
            // Free space is restored before terminating, so the terminate's own package is not
            // refused for the same reason.
            device->component<Volumes>().set_free_bytes(VolumeId::Temp, 1u << 20);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    });
}

// Checks the Z start's raw header, its literal Cred and its decoded header. It then runs the
// phone-calendar start directly for two anchor lengths and compares the string table's length
// bytes.
TEST_F(SyncSessionTest, TheOrbsyncZStartsCarryTheirStringTablesAndTheLiteralAttributeCred)
{
    using Bytes = std::vector<uint8_t>;
    // text turns characters into bytes and join concatenates byte runs, so the expected Cred can
    // be written as literal bytes and inline strings in their order.
    auto text = [](std::string_view characters) { return Bytes(characters.begin(), characters.end()); };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // The exact byte run expected in the Z start, searched for verbatim in the raw package rather
    // than in the decoded tree.
    const Bytes cred = join({ { 0x4E, 0x5A, 0x00, 0x01, 0xC7, 0x04, 30, 0x04, 36, 0x01, 0xC3, 3 }, text("b64"),
        { 0x01, 0xD3, 0x04, 50, 0x04, 56, 0x01, 0xC3, 17 }, text("syncml:auth-basic"), { 0x01, 0x01, 0x00, 0x00, 0x4F, 0xC3, 12 },
        text("a2l2bzpzeW5j"), { 0x01, 0x01, 0x01 } });
    ASSERT_EQ(phones().add_phone({ u"Sync", samsung, u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
    // Unlike the first test, the module is set here with true, and the start that follows is
    // checked against the byte layout above.
    ASSERT_EQ(phones().set_module(samsung, u"Orbsync.dll", true), PhoneError::None);
    ASSERT_EQ(phones().pair(samsung), PhoneError::None);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        size_t from = mark();
        EXPECT_EQ(operation("sync-start", { "calendar" }), DRV_OK);
        auto raw = raw_packages_put(from);
        ASSERT_GE(raw.size(), 1u);
        // Version, public id in the table, charset, table length 90 (three xmlns pairs).
        EXPECT_EQ(Bytes(raw[0].begin(), raw[0].begin() + 5), (Bytes { 0x02, 0x00, 0x00, 0x6A, 90 }));
        EXPECT_NE(std::search(raw[0].begin(), raw[0].end(), cred.begin(), cred.end()), raw[0].end());
        auto package = SyncmlWbxml::decode(raw[0]);
        ASSERT_TRUE(package);
        // The SessionID here is 0, where the Orbsync start in the first test gives 1.
        EXPECT_EQ(package->root.text_at("SyncHdr/SessionID"), "0");
        EXPECT_EQ(package->root.text_at("SyncHdr/Source/LocURI"), "Teleca Desktop Synchronisation Server");
        // The manager's session is ended before the direct engine runs below.
        EXPECT_EQ(operation("sync-end"), DRV_OK);

        // The phone-calendar start: no Cred, two pairs, one more for "zolsoft" in the contacts next
        // anchor and two more for it in the calendar's.
        struct Case {
            const char* contacts_next;
            const char* calendar_next;
            // The table's length as a multi-byte integer.
            Bytes table;
        };
        // Short anchors keep the table's length within one byte. The zolsoft anchors make it long
        // enough to need two, the first with its high bit set to mark that another byte follows.
        for (const Case& c : { Case { "1", "2", { 70 } }, Case { "zolsoft1", "zolsoft2", { 0x81, 0x02 } } }) {
            SCOPED_TRACE(c.contacts_next);
            with_engine(false, [&](CSyncEngineApp& app) {
                StoreInfoRecord contacts {};
                StoreInfoRecord calendar {};
                std::strcpy(contacts.nextAnchor, c.contacts_next);
                std::strcpy(calendar.nextAnchor, c.calendar_next);
                size_t before = mark();
                // Called directly on a fresh engine. Its result is not checked, only the bytes it
                // put.
                InitSyncPhoneCalendar(app, &contacts, &calendar, nullptr);
                auto started = raw_packages_put(before);
                ASSERT_GE(started.size(), 1u);
                // Only the header is compared: the four fixed leading bytes followed by the case's
                // length bytes.
                EXPECT_EQ(Bytes(started[0].begin(), started[0].begin() + 4 + static_cast<ptrdiff_t>(c.table.size())),
                    join({ { 0x02, 0x00, 0x00, 0x6A }, c.table }));
                // Searches for the Cred's first two bytes alone. Finding none shows that no Cred
                // begins anywhere in the package.
                EXPECT_EQ(std::search(started[0].begin(), started[0].end(), cred.begin(), cred.begin() + 2), started[0].end());
                auto decoded = SyncmlWbxml::decode(started[0]);
                ASSERT_TRUE(decoded);
                EXPECT_EQ(decoded->root.text_at("SyncBody/Alert/Data"), "206");
                // Ended so the next case's engine does not start inside this session. Its result
                // is not checked.
                TerminateSession(app);
            });
        }
    });
}

// Runs a good session, one left open and one the phone never answered. It then reads the anchors
// file back to show that only the good session moved the contacts anchor and that a commit
// persists.
TEST_F(SyncSessionTest, TheManagersAnchorsMoveOnOnlyWithASessionThatEndedWellAndOutlastTheManager)
{
    // The manager's anchors file, read back after the run by fresh SyncAnchors objects.
    constexpr const char16_t* anchors_file = u"\\NAND\\App\\BT\\sync_anchors.txt";
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        // This first session ends well, so its anchors are committed.
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        // A start whose session never ends leaves the last anchor where it was.
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        // So does a start the phone never answered, though the end after it answers 1.
        ASSERT_EQ(phones().set_silent(samsung, 1000), PhoneError::None);
        // The silenced phone makes this start fail, yet the end below still answers DRV_OK.
        EXPECT_NE(operation("sync-start", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
    });
    // Opened after the run, so it reads what the manager left in the file.
    SyncAnchors anchors(anchors_file);
    SyncAnchors::Anchor contacts = anchors.begin("353000000000009", "contacts");
    // The one session that ended well committed 1, so begin offers 1 as last and 2 as next.
    EXPECT_EQ(contacts.last, "1");
    EXPECT_EQ(contacts.next, "2");
    // A store never synchronised gives the phone no last anchor.
    SyncAnchors::Anchor calendar = anchors.begin("353000000000009", "calendar");
    EXPECT_EQ(calendar.last, "");
    // With no last anchor, begin starts the calendar's next at 1.
    EXPECT_EQ(calendar.next, "1");
    EXPECT_TRUE(anchors.commit("353000000000009"));
    // A fresh reader sees the calendar's committed next as its last, so the commit reached the
    // file.
    EXPECT_EQ(SyncAnchors(anchors_file).begin("353000000000009", "calendar").last, "1");
    // No .part file is left beside the anchors file after the commit.
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\App\\BT\\sync_anchors.txt.part"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SyncSessionTest, TheManagerKeepsThePhonesAnchorThroughSessionsThatSentThePhoneNothingToCommit)
{
    // Built before the sessions. phone_anchor is read from it while the manager is still running.
    SyncAnchors anchors(u"\\NAND\\App\\BT\\sync_anchors.txt");
    // Returns the last anchor the phone committed for its Contacts store, or an empty string when
    // it has none.
    auto phone_committed = [&] {
        auto phone = phones().phone(nokia);
        for (auto& anchor : phone->syncml.anchors) {
            if (anchor.store == "Contacts")
                return anchor.last;
        }
        return std::string();
    };
    // The prepare step sets the Orbsync module before pairing; the model stays 5500.
    connect_phone(
        u"5500", nokia, [&](Manager&) {
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("changes", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        std::string kept = anchors.phone_anchor("353000000000009", "contacts");
        // A session with a change read must leave the manager holding a phone anchor.
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept, phone_committed());
        // A session without a change read, and an add in a session of its own: the phone moved
        // its anchor for neither, and the manager keeps it.
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        EXPECT_EQ(anchors.phone_anchor("353000000000009", "contacts"), kept);
        EXPECT_EQ(operation("contact", { "add", "Given Here", "5550123" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        EXPECT_EQ(anchors.phone_anchor("353000000000009", "contacts"), kept);
        EXPECT_EQ(phone_committed(), kept);
        // The next change read moves both on together.
        // Anchors are seconds: the next session falls in another.
        Sleep(2000);
        EXPECT_EQ(operation("sync-start", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("changes", { "contacts" }), DRV_OK);
        EXPECT_EQ(operation("sync-end"), DRV_OK);
        EXPECT_NE(phone_committed(), kept);
        // The manager's copy follows the phone's newly committed anchor.
        EXPECT_EQ(anchors.phone_anchor("353000000000009", "contacts"), phone_committed()); }, [&] { ASSERT_EQ(phones().set_module(nokia, u"Orbsync.dll", false), PhoneError::None); });
}

// For each sender, checks the commands it writes after its answer and whether it ends with Final.
// CmdIDs must run on from the answer's without a gap.
TEST_F(SyncSessionTest, EachExchangeWritesItsOwnCommandsAfterTheAnswerWithCommandIdsRunningOn)
{
    struct Case {
        const char* what;
        bool pluvo;
        std::function<int(CSyncEngineApp&, MessageRecord*)> exchange;
        // The commands after the Statuses: name, alert code (Alerts) or Target (Get).
        std::vector<std::string> commands;
        bool final;
    };
    // Handed to Pluvo's get-data reply as the contacts and calendar flags, 1 and 0. The lambda
    // captures them by reference, so the builder writes these variables.
    BYTE slow = 1;
    BYTE kept = 0;
    const Case cases[] = {
        { "reply without Final", false, [](CSyncEngineApp& app, MessageRecord* answer) { return SendReplyPackage(app, app.m_phoneXml, answer, false); },
            {}, false },
        { "reply with the device information", false,
            [](CSyncEngineApp& app, MessageRecord* answer) { return SendReplyWithDevInfo(app, app.m_phoneXml, answer, true); },
            { "Alert 200", "Get ./devinf11" }, true },
        { "slow-sync Alert", false,
            [](CSyncEngineApp& app, MessageRecord* answer) { return SendSlowSyncAlert(app, app.m_phoneXml, answer, SYNC_KIND_CONTACTS); },
            { "Alert 201", "Alert 201", "Get ./devinf11" }, true },
        { "store Alert", false,
            [](CSyncEngineApp& app, MessageRecord* answer) { return SendStoreAlert(app, app.m_phoneXml, answer, 206, "1", "2", SYNC_KIND_CALENDAR); },
            // Without Final: the phone keeps its changes, and its anchors, for a change read.
            { "Alert 206", "Alert 206" }, false },
        { "the G608's get-data reply", false,
            [](CSyncEngineApp& app, MessageRecord* answer) { return SendGetDataReply(app, app.m_phoneXml, answer, 0, {}); },
            { "Alert 201", "Get ./devinf11" }, true },
        { "Pluvo's get-data reply", true,
            [&](CSyncEngineApp& app, MessageRecord* answer) {
                SyncAlertAnchors anchors;
                anchors.contactsFlag = &slow;
                anchors.calendarFlag = &kept;
                return SendGetDataReply(app, app.m_phoneXml, answer, SYNC_STORE_CONTACTS | SYNC_STORE_CALENDAR, anchors);
            },
            // The builder sets each flag and clears it where the anchors matched: here neither did.
            { "Alert 201", "Alert 201" }, true },
        { "Pluvo's store Alert", true,
            [](CSyncEngineApp& app, MessageRecord* answer) { return SendStoreAlert(app, app.m_phoneXml, answer, 201, nullptr, "2", SYNC_KIND_SMS); },
            { "Alert 201" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.reset();
        device = make_test_device();
        SetUp();
        connect_phone(c.pluvo ? u"5500" : u"SGH-G608", c.pluvo ? nokia : samsung, [&](Manager&) {
            with_engine(c.pluvo, [&](CSyncEngineApp& app) {
                StoreInfoRecord contacts {};
                StoreInfoRecord calendar {};
                // Each build has its own start. Orbsync's is given the calendar record for the
                // to-do store as well.
                if (c.pluvo)
                    ASSERT_EQ(PluvoInitSyncPIM(app, &contacts, &calendar, nullptr), DRV_OK);
                else
                    ASSERT_EQ(InitSyncPIM(app, &contacts, &calendar, &calendar, nullptr, nullptr), DRV_OK);
                size_t from = mark();
                MessageRecord answer {};
                // Every exchange must succeed and return a non-empty answer. The answer is
                // released at once, since only the package put is examined.
                EXPECT_EQ(c.exchange(app, &answer), DRV_OK);
                EXPECT_GT(answer.file.length, 0);
                ReleasePackage(&answer);
                auto put = packages_put(from);
                ASSERT_EQ(put.size(), 1u);
                const WbxmlElement* body = put[0].root.find("SyncBody");
                ASSERT_NE(body, nullptr);
                std::vector<std::string> commands;
                bool final = false;
                // CmdIDs start at 1 and rise by one over every command in the body, the answer's
                // Statuses included; only the to-do Alert is exempt.
                int expected_id = 1;
                std::string previous;
                for (auto& command : body->children) {
                    if (command.name == "Final") {
                        final = true;
                        continue;
                    }
                    // Orbsync's store Alert is followed by the to-do store's under the same id.
                    bool todo_alert = command.name == "Alert" && previous == "Alert" && command.text_at("CmdID") == std::to_string(expected_id - 1);
                    if (!todo_alert) {
                        EXPECT_EQ(command.text_at("CmdID"), std::to_string(expected_id++)) << command.name;
                    }
                    previous = command.name;
                    // Only Alerts and Gets are listed. Statuses and Results take part only in the
                    // id check.
                    if (command.name == "Alert")
                        commands.push_back("Alert " + command.text_at("Data"));
                    else if (command.name == "Get")
                        commands.push_back("Get " + command.text_at("Item/Target/LocURI"));
                }
                EXPECT_EQ(commands, c.commands);
                EXPECT_EQ(final, c.final);
                EXPECT_TRUE(temp_files().empty());
                TerminateSession(app);
            });
        });
    }
}

// Loads both plug-ins and checks that each exports its own session names and none of the other's.
// It also checks the exported terminates and finish with no session and with bad records.
TEST_F(SyncSessionTest, ThePlugInsExportTheirSessionSetsAndNotTheOthers)
{
    const std::vector<const char*> orbsync_names { "Orbsync_InitSyncPIM", "Orbsync_ContinueSyncPIM", "Orbsync_FinishSync",
        "Orbsync_TerminateSession", "Orbsync_SendAddCmd", "OrbsyncZ_InitSyncPIM", "OrbsyncZ_ContinueSyncPIM", "OrbsyncZ_InitSyncPhoneCalendar",
        "OrbsyncZ_InitSyncSessionPhoneCalendar" };
    const std::vector<const char*> pluvo_names { "PLUVO_InitSyncPIM", "PLUVO_TerminateSession", "PLUVO_TerminateSessionS40" };
    // Runs inside the test program with frames being recorded, so the last check can show that
    // none of these calls sent anything.
    ASSERT_TRUE(run_program(program, [&] {
        HMODULE orbsync = LoadLibrary(u"\\NAND\\App\\BT\\Orbsync.dll");
        HMODULE pluvo = LoadLibrary(u"\\NAND\\App\\BT\\Pluvo.dll");
        ASSERT_TRUE(orbsync && pluvo);
        // Each Orbsync name must resolve in Orbsync and not in Pluvo, and each Pluvo name the
        // other way round.
        for (const char* name : orbsync_names) {
            EXPECT_TRUE(GetProcAddress(orbsync, name)) << name;
            EXPECT_FALSE(GetProcAddress(pluvo, name)) << name;
        }
        for (const char* name : pluvo_names) {
            EXPECT_TRUE(GetProcAddress(pluvo, name)) << name;
            EXPECT_FALSE(GetProcAddress(orbsync, name)) << name;
        }
        // Without a session the terminates answer 1 and send nothing.
        EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(orbsync, "Orbsync_TerminateSession"))(), DRV_OK);
        EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(pluvo, "PLUVO_TerminateSessionS40"))(), DRV_OK);
        // The exported finish wants a record; an empty one is no package of the phone's.
        auto finish = reinterpret_cast<int (*)(FileEntryEx*, BYTE)>(GetProcAddress(orbsync, "Orbsync_FinishSync"));
        // A null record is refused as an argument.
        EXPECT_EQ(finish(nullptr, 1), DRV_BAD_ARGUMENT);
        FileEntryEx empty {};
        // A zero-initialised record holds no package and is refused as one.
        EXPECT_EQ(finish(&empty, 1), DRV_BAD_PACKAGE);
        FreeLibrary(pluvo);
        FreeLibrary(orbsync);
    }));
    // Checked after the program ran: no call made a frame.
    EXPECT_TRUE(record().frames().empty());
}

// Runs sync-continue and checks the engine's own commands in the second package put, its MsgID,
// and that the export logged its result with the maxid values once.
TEST_F(SyncSessionTest, ContinueAnswersThePhonesFirstPackageAtOnceTheG608sWithTheDeviceInformation)
{
    connect_phone(u"SGH-G608", samsung, [&](Manager&) {
        size_t from = mark();
        EXPECT_EQ(operation("sync-continue", { "contacts" }), DRV_OK);
        auto packages = packages_put(from);
        // The continue puts two packages, and the second is the one examined.
        ASSERT_EQ(packages.size(), 2u);
        std::vector<std::string> own;
        // Statuses and Results are skipped, so only the engine's own commands remain in their
        // order.
        for (auto& command : packages[1].root.find("SyncBody")->children) {
            if (command.name != "Status" && command.name != "Results")
                own.push_back(command.name);
        }
        EXPECT_EQ(own, (std::vector<std::string> { "Alert", "Get", "Final" }));
        EXPECT_EQ(packages[1].root.text_at("SyncHdr/MsgID"), "1");
        EXPECT_EQ(operation("sync-end"), DRV_OK);
    });
    EXPECT_EQ(lines_with("handset: Orbsync_ContinueSyncPIM = 1 maxid").size(), 1u);
}
