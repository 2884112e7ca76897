#pragma once

// The two vCard dialects of Sharp handsets, both directions. The older models write
// "TEL;HOME;CELL;VOICE", "EMAIL;WORK;INTERNET" and a work address in parts; the newer ones (the
// model's capability 1) write "TEL;TYPE=CELL,VOICE", and type their e-mails and addresses by
// icon lines that follow them in order. Field text is ZolCommon's Unicode text.

#include "libraries/phonedriver/PhoneDriver.h"

#include <string>

struct SharpVCardDialect {
    bool newer = false;           // capability 1
    bool fullNameOnly = false;    // capability 5: a name gives the full name alone
    bool addressOneField = false; // capability 0: the work address is one field
};

// Reads the next vCard of the text (`length` bytes) from `*position` into the entry, which the
// caller has cleared; the position is left after it. 1 when the vCard gave a field; 22 for a vCard
// without one or at the end of the text. Never reads past the text.
DriverResult SharpReadVCard(const char* text, int length, int* position, PhonebookEntry* entry, const SharpVCardDialect& dialect);

// The entry as one vCard, BEGIN and END included; the entry stays as it is. 1, or 26 when a value
// does not fit the writer's room.
DriverResult SharpWriteVCard(const PhonebookEntry& entry, const SharpVCardDialect& dialect, std::string* vcard);
