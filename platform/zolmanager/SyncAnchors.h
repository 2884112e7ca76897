#pragma once

#include <map>
#include <string>

namespace kivo {

// The manager's sync anchors, per phone (its IMEI) and store ("contacts", "calendar", "todo"): the
// last anchor of the session that ended well and the next one of the session under way. A new
// session's next anchor is the last one plus one. The file holds a line per phone and store,
// "IMEI STORE LAST NEXT"; it is written beside itself, each write and the close checked, and put in
// place in one step, so a failed write keeps the old anchors.
class SyncAnchors {
public:
    struct Anchor {
        std::string last;
        std::string next;
    };

    explicit SyncAnchors(std::u16string path);

    // The store's anchors with a fresh next anchor, kept in the file; none stored: an empty last.
    Anchor begin(const std::string& imei, const std::string& store);
    // The session ended well: the next anchor of each of the phone's stores becomes its last.
    bool commit(const std::string& imei);
    // No session came of the start: the phone's next anchors fall back to the last ones, so a later
    // end with nothing synchronised moves nothing on.
    bool abandon(const std::string& imei);

private:
    using Table = std::map<std::pair<std::string, std::string>, Anchor>;
    Table read() const;
    bool write(const Table&) const;

    std::u16string m_path;
};

} // namespace kivo
