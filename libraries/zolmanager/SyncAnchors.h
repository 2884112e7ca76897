#pragma once

#include <map>
#include <string>

namespace kivo {

// The manager's sync anchors, per phone (its IMEI) and store ("contacts", "calendar", "todo"): the
// last anchor of the session that ended well and the next one of the session under way. A new
// session's next anchor is the last one plus one. Beside them it keeps the phone's own anchor of
// the store (the Next the phone gave in a change read), which the next change read hands back so
// that the phone's Last matches and it sends only what changed since. The file holds a line per
// phone and store, "IMEI STORE LAST NEXT [PHONELAST PHONENEXT]" ("-" for a phone anchor not known
// and for the IMEI of a phone that gave none); it is written beside itself, each write and the
// close checked, and put in place in one step, so a failed write keeps the old anchors.
class SyncAnchors {
public:
    struct Anchor {
        std::string last;
        std::string next;
        std::string phone_last;
        std::string phone_next;
    };

    explicit SyncAnchors(std::u16string path);

    // The store's anchors with a fresh next anchor, kept in the file; none stored: an empty last.
    Anchor begin(const std::string& imei, const std::string& store);
    // The session ended well: the next anchor of each of the phone's stores becomes its last, and
    // the phone's own anchor the one its change read gave (kept as it was without a change read).
    bool commit(const std::string& imei);
    // No session came of the start: the phone's next anchors fall back to the last ones, so a later
    // end with nothing synchronised moves nothing on.
    bool abandon(const std::string& imei);

    // The phone's anchor of the store as the last session that ended well left it; empty when none.
    std::string phone_anchor(const std::string& imei, const std::string& store) const;
    // The phone's Next anchor of the session under way, kept until its end commits it. An anchor
    // that cannot stand as one word of the file (empty, with blanks or control characters, longer
    // than a record's anchor) is kept as none, so the next change read is a slow one.
    bool phone_next(const std::string& imei, const std::string& store, const std::string& anchor);

private:
    using Table = std::map<std::pair<std::string, std::string>, Anchor>;
    Table read() const;
    bool write(const Table&) const;

    std::u16string m_path;
};

} // namespace kivo
