#include "syncml/SyncPhoneAnchors.h"

#include "syncml/SyncPackageText.h"

#include <algorithm>
#include <strings.h>

namespace {

// The trail's slot of a store bit or of a kind; -1 for the SMS store, which no change read takes.
int TrailOfStore(int store)
{
    if (store == SYNC_STORE_CONTACTS)
        return 0;
    if (store == SYNC_STORE_CALENDAR)
        return 1;
    return -1;
}

int TrailOfKind(int kind)
{
    switch (kind) {
    case SYNC_KIND_CONTACTS:
        return 0;
    case SYNC_KIND_CALENDAR:
    case SYNC_KIND_TODO:
        return 1;
    default:
        return -1;
    }
}

std::string AnchorText(const char (&field)[260])
{
    return std::string(field, strnlen(field, sizeof(field)));
}

// The phone's Last and Next of the trail's store, as the response builder kept them from its Alert.
SyncExpectedCommit Expected(const CSyncEngineApp& app, int trail, SyncExpectedCommit::Kind kind)
{
    SyncExpectedCommit expected;
    expected.kind = kind;
    expected.last = AnchorText(trail == 0 ? app.m_contactsPhoneLast : app.m_calendarPhoneLast);
    expected.next = AnchorText(trail == 0 ? app.m_contactsPhoneNext : app.m_calendarPhoneNext);
    return expected;
}

void ExpectForStores(CSyncEngineApp& app, int stores, SyncExpectedCommit::Kind kind)
{
    for (int store : { SYNC_STORE_CONTACTS, SYNC_STORE_CALENDAR }) {
        if (stores & store)
            app.m_expectedCommits[TrailOfStore(store)] = Expected(app, TrailOfStore(store), kind);
    }
}

bool SameAnchor(const std::string& a, std::string_view b)
{
    return !a.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The open single-item session, once committed, leaves the trails where they were.
void KeepTrailsAtCommit(CSyncEngineApp& app)
{
    for (auto& expected : app.m_expectedCommits) {
        if (expected.kind == SyncExpectedCommit::Kind::ItemSession)
            expected.keepsTrail = true;
    }
}

} // namespace

void ExpectWholeReadCommit(CSyncEngineApp& app, int kind)
{
    int trail = TrailOfKind(kind);
    if (trail >= 0)
        app.m_expectedCommits[trail] = Expected(app, trail, SyncExpectedCommit::Kind::WholeRead);
}

void ExpectChangeReadCommit(CSyncEngineApp& app, int stores)
{
    ExpectForStores(app, stores, SyncExpectedCommit::Kind::ChangeRead);
}

void ExpectItemSessionCommit(CSyncEngineApp& app, int stores, bool refreshed)
{
    ExpectForStores(app, stores, SyncExpectedCommit::Kind::ItemSession);
    // Answered 508, the phone sends its whole store, in which no deletion shows.
    if (refreshed)
        KeepTrailsAtCommit(app);
}

void NoteOwnItem(CSyncEngineApp& app, std::string_view luid)
{
    if (luid.empty())
        return;
    for (auto& expected : app.m_expectedCommits) {
        if (expected.kind == SyncExpectedCommit::Kind::ItemSession)
            expected.ownItems.emplace_back(luid);
    }
}

void NotePhonePackage(CSyncEngineApp& app, std::string_view package)
{
    bool itemSession = std::any_of(app.m_expectedCommits, app.m_expectedCommits + kSyncAnchorStores,
        [](const SyncExpectedCommit& expected) { return expected.kind == SyncExpectedCommit::Kind::ItemSession; });
    if (!itemSession)
        return;
    auto own = [&](const std::string& luid) {
        return std::any_of(app.m_expectedCommits, app.m_expectedCommits + kSyncAnchorStores, [&](const SyncExpectedCommit& expected) {
            return std::any_of(expected.ownItems.begin(), expected.ownItems.end(), [&](const std::string& item) { return SameAnchor(item, luid); });
        });
    };
    // Any item of the phone's own: an edit made on the handset, which the phone counts as sent.
    bool phones = false;
    ForEachPackageSection(app, package, "Sync", [&](std::string_view sync) {
        for (const char* name : { "Add", "Replace", "Delete" }) {
            ForEachPackageSection(app, sync, name, [&](std::string_view command) {
                ForEachPackageSection(app, command, "Item", [&](std::string_view item) {
                    auto source = PackageSection(app, item, "Source");
                    auto target = PackageSection(app, item, "Target");
                    std::string luid = PackageValue(source ? *source : target ? *target
                                                                              : std::string_view {},
                        "LocURI");
                    phones = phones || !own(luid);
                    return !phones;
                });
                return !phones;
            });
        }
        return !phones;
    });
    if (phones)
        KeepTrailsAtCommit(app);
}

void PhoneCommitted(CSyncEngineApp& app)
{
    for (int trail = 0; trail < kSyncAnchorStores; ++trail) {
        const SyncExpectedCommit& expected = app.m_expectedCommits[trail];
        SyncAnchorTrail& kept = app.m_anchorTrails[trail];
        using Kind = SyncExpectedCommit::Kind;
        if (expected.kind == Kind::None)
            continue;
        if (expected.next.empty()) {
            // A Next the phone never gave cannot be followed: the next change read decides alone.
            kept = {};
            continue;
        }
        switch (expected.kind) {
        case Kind::WholeRead:
            kept = { true, { expected.next } };
            break;
        case Kind::ChangeRead:
            kept = { false, { expected.next } };
            break;
        case Kind::ItemSession:
            if (expected.keepsTrail)
                break;
            // The phone went from its Last to its Next with the manager's write alone: from the end
            // of the trail when the session began there, else from the Last the manager may hold.
            if (kept.anchors.empty() || !SameAnchor(kept.anchors.back(), expected.last)) {
                kept = {};
                if (!expected.last.empty())
                    kept.anchors.push_back(expected.last);
            }
            if (!kept.anchors.empty())
                kept.anchors.push_back(expected.next);
            break;
        case Kind::None:
            break;
        }
    }
    ForgetExpectedCommits(app);
}

void ForgetExpectedCommits(CSyncEngineApp& app)
{
    for (auto& expected : app.m_expectedCommits)
        expected = {};
}

void ForgetAnchorTrails(CSyncEngineApp& app)
{
    for (auto& trail : app.m_anchorTrails)
        trail = {};
    ForgetExpectedCommits(app);
}

std::string ChangeReadAnchor(const CSyncEngineApp& app, int store, std::string_view managerAnchor)
{
    int slot = TrailOfStore(store);
    if (slot < 0)
        return std::string(managerAnchor);
    const SyncAnchorTrail& trail = app.m_anchorTrails[slot];
    if (trail.anchors.empty())
        return std::string(managerAnchor);
    bool onTrail = trail.afterWholeRead
        || std::any_of(trail.anchors.begin(), trail.anchors.end(), [&](const std::string& anchor) { return SameAnchor(anchor, managerAnchor); });
    return onTrail ? trail.anchors.back() : std::string(managerAnchor);
}

std::string ItemSessionAnchor(const CSyncEngineApp& app, int store, std::string_view sessionAnchor)
{
    int slot = TrailOfStore(store);
    if (slot < 0 || app.m_anchorTrails[slot].anchors.empty())
        return std::string(sessionAnchor);
    return app.m_anchorTrails[slot].anchors.back();
}
