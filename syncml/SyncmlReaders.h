#pragma once

// The two readers of the phone's package as XML text, in which each element's start tag, text
// and end tag stand on lines of their own. Both read no further than the given length.

// The room of a value the key reader copies out.
inline constexpr int kValueBytes = 260;

// The line after the first line holding "<name>" (the name may carry attributes), copied into
// `out` (kValueBytes: at most 259 bytes and a zero); 1, or 0 when no line holds the key.
int SyncGetKeyValue(const char* text, int length, const char* name, char* out);

// The first section from a line ending in "<name>" to the end of the first line after it holding
// "</name>": its start, its length and (when asked) its offset in the text; 1, or 0 when there is
// none. With `stopAtSyncmlEnd` a section still open at the line holding "</SyncML>" is not found.
int SyncGetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength, int* offset,
    bool stopAtSyncmlEnd);
