#pragma once

#include "platform/bluetooth/SyncmlData.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The SyncML records of a phone's text form (docs/world/phones.md): "syncml-stores" with the four store
// names, "syncml" with one setting and its value, "syncml-clock" with the change counter,
// "syncml-item" with an item's kind, LUID and stamps, "syncml-deleted" with a deleted item's kind,
// LUID and stamp, and "syncml-anchor" with a server, a store, the anchor and its counter. A phone
// without them is one whose items all predate any sync.
class SyncmlDataText {
public:
    static bool is_record(std::string_view record);
    // Reads one line's tab-separated fields (the record word first) into the data; false when the
    // line is not understood, which then changes nothing.
    static bool read(const std::vector<std::string_view>& fields, PhoneSyncml&);
    // The lines of the data; settings only where they differ from a new phone's.
    static std::string write(const PhoneSyncml&);
    // Sets a setting by its name ("max-msg-size", "max-packet", "session-id", "capacity",
    // "forget-anchors", "never-final", "credential", "orbsync-z", "sms-utf16") from its text; false for an
    // unknown name or a value out of its range, which changes nothing.
    static bool set(SyncmlSettings&, std::string_view name, std::string_view value);
    static const char* kind_word(SyncmlKind);
};

} // namespace kivo
