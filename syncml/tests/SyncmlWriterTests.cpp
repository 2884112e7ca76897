/*
 * Checks every SyncmlEncoder writer against hand-written golden bytes and against the phone
 * codec's parser. The first test runs a table of rows. Each row builds a fresh CPluvoApp or
 * COrbsyncApp, lets the row's setup fill app fields, binds a SyncmlEncoder to that app and runs
 * one writer. It then compares the bytes as hex text, wraps them according to the row's Frame, and
 * parses them with SyncmlWbxml::xml_of into XML that must match the row's text. The second test
 * checks which anchor fields the Alert writers leave in the app, and the third drives the exported
 * writers that append into a caller's buffer at a position they advance. Each test makes a test
 * device first, and item files are written under \Temp before any writer reads them.
 */
#include "platform/kernel/tests/TestDevice.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/SyncmlExportedEncoders.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Golden bytes written as hex pairs and 'quoted text'.
std::vector<BYTE> golden(std::string_view notation)
{
    // Reads the notation left to right: a quoted run is copied character by character, each hex
    // digit starts a two-digit byte, and anything else, such as the separating spaces, is skipped.
    // For example "4A C3 03 'Add' 01" gives 4A, C3, 03, the three bytes of Add, then 01.
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < notation.size();) {
        char c = notation[i];
        if (c == '\'') {
            // The text runs up to the next quote; the quote characters themselves are not output,
            // and i resumes just past the closing one.
            size_t end = notation.find('\'', i + 1);
            for (char t : notation.substr(i + 1, end - i - 1))
                bytes.push_back(static_cast<BYTE>(t));
            i = end + 1;
        } else if (isxdigit(static_cast<unsigned char>(c))) {
            // Two characters are read as one base-16 byte, so each byte is written with both
            // digits to keep the pairs aligned, as 0D for a carriage return.
            bytes.push_back(static_cast<BYTE>(std::stoi(std::string(notation.substr(i, 2)), nullptr, 16)));
            i += 2;
        } else {
            ++i;
        }
    }
    return bytes;
}

std::string hex(const std::vector<BYTE>& bytes)
{
    std::string text;
    // Each byte becomes two uppercase hex digits and a space; pair holds those three characters
    // plus snprintf's terminator.
    char pair[4];
    for (BYTE b : bytes) {
        // %02X keeps a leading zero, so a byte of 13 prints as 0D, the same form golden reads, and
        // a failed comparison lists the bytes readably.
        snprintf(pair, sizeof(pair), "%02X ", b);
        text += pair;
    }
    return text;
}

// The phone codec's XML on one line: the indentation and the line ends dropped.
std::string compact(const std::string& xml)
{
    std::string text;
    // line_start is true at the start and after each newline, so only the indentation spaces that
    // open a line are dropped; spaces after the first other character, as in the xmlns attributes,
    // stay. For example "<A>\n  <B/>\n</A>" becomes "<A><B/></A>".
    bool line_start = true;
    for (char c : xml) {
        // Line feeds vanish even inside text data, so in the expected XML the item file's CRLF
        // lines leave only the &#xD; escapes.
        if (c == '\n') {
            line_start = true;
            continue;
        }
        if (line_start && c == ' ')
            continue;
        line_start = false;
        text += c;
    }
    return text;
}

// The phone's model, as the manager's record gives it.
PhoneInfoRecord phone_of(std::u16string_view model)
{
    // Value-initialised, so every field other than the model stays zero; only the model is filled
    // in.
    PhoneInfoRecord phone {};
    WriteRecordText(phone.model, model);
    return phone;
}

// The array reference fixes the size at 260 characters, so this compiles only for fields of that
// size; snprintf truncates longer text and always ends it with a terminator, and the %s format
// keeps the text from being read as a format.
void set(char (&field)[260], const char* text)
{
    snprintf(field, sizeof(field), "%s", text);
}

// How a case becomes a document the phone's codec reads: a command goes inside a SyncML element, a
// head is closed at once, a whole package is read as it is.
enum class Frame {
    // The writer's output is a command alone: the loop puts the standard head's bytes before it
    // and one WBXML_END after it to close the SyncML element.
    Command,
    // The writer's output is a head that opens an element, SyncML or DevInf; the loop only appends
    // WBXML_END, which yields an empty element in the XML.
    Head,
    // The output already closes every element it opens, as Tail(true) does, so it is parsed with
    // nothing added.
    Package,
};

struct WriterCase {
    // Passed to SCOPED_TRACE so a failure names its row.
    const char* name;
    // True builds a CPluvoApp and false a COrbsyncApp; several rows differ only in this flag and
    // expect different bytes.
    bool pluvo;
    // Runs on the app before the encoder is constructed from it, to fill store names, anchors,
    // phone records or URIs.
    std::function<void(CSyncEngineApp&)> setup;
    // Calls the writer under test; an EXPECT inside it, as on EncodeChar's return, counts toward
    // the test.
    std::function<void(SyncmlEncoder&)> write;
    // Golden notation for exactly what the encoder holds afterwards, without the framing the loop
    // adds.
    const char* bytes;
    Frame frame;
    // Expected XML after compact, on one line; it is compared as a whole string.
    const char* xml;
};

} // namespace

// Both checks run for each row, exact bytes first and then the round trip through the phone codec,
// so a row can fail on its bytes yet still parse, or the reverse.
TEST(SyncmlWriter, EveryWriterGivesItsGoldenBytesAndThePhoneReadsThem)
{
    // The device is held for the whole test; the file calls and apps below are made while it
    // exists.
    auto device = kivo::test::make_test_device();
    // Creates \Temp and writes 7.vcf, whose three CRLF lines are the Data of the row that adds a
    // whole item file; the file's 13 + 5 + 11 = 29 bytes give the length 1D before that Data in
    // its golden bytes.
    CreateDirectory(u"\\Temp", nullptr);
    // If the file cannot be opened the test goes on, and that row would then see the empty Data
    // the missing-file row expects instead of its golden bytes.
    if (FILE* file = _wfopen(u"\\Temp\\7.vcf", u"wb")) {
        fputs("BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n", file);
        fclose(file);
    }
    // Static so the captureless setup lambdas can take its address and store it in m_phoneInfo: a
    // static local needs no capture, and its address stays valid for the whole run.
    static PhoneInfoRecord g608 = phone_of(u"SGH-G608");
    // A record with a model other than g608's, so the session Alert row using it shows the
    // ordinary form without Data.
    static PhoneInfoRecord other = phone_of(u"SGH-E900");
    // A setup that leaves the app as constructed.
    auto none = [](CSyncEngineApp&) {};
    auto stores = [](CSyncEngineApp& app) {
        set(app.m_contactsLocalStore, "PB");
        set(app.m_calendarLocalStore, "CAL");
        set(app.m_todoLocalStore, "TODO");
    };
    // A 24-character target URI, one over 23; its length appears as 18 hex before the text in the
    // golden bytes, and with the Pluvo app's five-character prefix it becomes 29, written 1D.
    auto long_uri = [](CSyncEngineApp& app) { set(app.m_targetLocUri, "356938012345678901234567"); };
    // Each row is independent: the loop makes a new app for it, so the only state rows share is
    // the static phone records and the \Temp files.
    const WriterCase cases[] = {
        { "standard head", false, none, [](SyncmlEncoder& e) { e.StandardHead(); }, "02 9F 53 6A 00 6D", Frame::Head, "<SyncML xmlns=\"SYNCML:SYNCML1.1\"/>" },
        { "string-table head with one xmlns pair", false, none, [](SyncmlEncoder& e) { e.StringTableHead(1); },
            "02 00 00 6A 32 '-//SYNCML//DTD SyncML 1.1//EN' 00 'xmlns' 00 'syncml:metinf' 00 6D", Frame::Head, "<SyncML xmlns=\"SYNCML:SYNCML1.1\"/>" },
        { "device-information head", false, none, [](SyncmlEncoder& e) { e.DevInfHead(); }, "02 9F 54 6A 00 4A", Frame::Head, "<DevInf xmlns=\"syncml:devinf\"/>" },
        { "a whole package: head, SyncHdr, SyncBody with a command, Final", false, none,
            [](SyncmlEncoder& e) {
                // Written in the order the package nests: head, SyncHdr, BodyStart, the commands,
                // then Tail.
                e.StandardHead();
                // MsgID 2 and a last argument of 0: unlike the 8192 row below, no Meta with
                // MaxMsgSize is written, and with no target URI set the Target's LocURI is empty.
                e.SyncHdr("1.1", "SyncML/1.1", 1, 2, 0);
                e.BodyStart();
                // Null TargetRef, SourceRef and anchors leave those elements out entirely, as the
                // XML shows.
                e.Status(1, 1, 0, "SyncHdr", nullptr, nullptr, 200, nullptr, nullptr);
                // Tail(true) writes Final and then closes SyncBody and SyncML, which is why this
                // row is framed as a Package and the loop adds no end.
                e.Tail(true);
            },
            "02 9F 53 6A 00 6D 6C 71 C3 03 '1.1' 01 72 C3 0A 'SyncML/1.1' 01 65 C3 01 '1' 01 5B C3 01 '2' 01 "
            "6E 57 C3 00 01 01 67 57 C3 08 'PC Suite' 01 01 01 6B "
            "69 4B C3 01 '1' 01 5C C3 01 '1' 01 4C C3 01 '0' 01 4A C3 07 'SyncHdr' 01 4F C3 03 '200' 01 01 12 01 01",
            Frame::Package,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID>"
            "<MsgID>2</MsgID><Target><LocURI></LocURI></Target><Source><LocURI>PC Suite</LocURI></Source></SyncHdr><SyncBody><Status>"
            "<CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>200</Data></Status><Final/></SyncBody></SyncML>" },
        { "empty text", false, none, [](SyncmlEncoder& e) { EXPECT_EQ(e.EncodeChar(SML_CMD, ""), 0); }, "4A C3 00 01", Frame::Command, "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Cmd></Cmd></SyncML>" },
        { "the number 128 and an OPAQUE length of 128", false, none,
            [](SyncmlEncoder& e) {
                // The number goes out as decimal text, '128', not as a binary value.
                e.EncodeInt(SML_CMDID, 128);
                e.Token(SML_DATA);
                // Writes only the OPAQUE token and its length; 128 needs two bytes in the WBXML
                // multi-byte form, 81 00, that is 1 × 128 + 0.
                e.EncodeOpaque(128);
                // The caller must append exactly as many bytes as declared, since the parser takes
                // the next 128 bytes as data whatever they are.
                e.Append(std::vector<BYTE>(128, 'x'));
                // Closes the Data element opened by Token above.
                e.End();
            },
            "4B C3 03 '128' 01 4F C3 81 00 "
            "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><CmdID>128</CmdID>"
            "<Data>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</Data>"
            "</SyncML>" },
        { "SyncHdr with MaxMsgSize and a phone LocURI longer than 23", false, long_uri,
            [](SyncmlEncoder& e) { e.SyncHdr("1.1", "SyncML/1.1", 1, 0, 8192); },
            "6C 71 C3 03 '1.1' 01 72 C3 0A 'SyncML/1.1' 01 65 C3 01 '1' 01 5B C3 01 '0' 01 "
            "6E 57 C3 18 '356938012345678901234567' 01 01 67 57 C3 08 'PC Suite' 01 01 "
            "5A 00 01 4C C3 04 '8192' 01 01 00 00 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID>"
            "<MsgID>0</MsgID><Target><LocURI>356938012345678901234567</LocURI></Target><Source><LocURI>PC Suite</LocURI></Source>"
            "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">8192</MaxMsgSize></Meta></SyncHdr></SyncML>" },
        { "Pluvo's SyncHdr without MaxMsgSize, its Target after IMEI:", true, long_uri,
            [](SyncmlEncoder& e) { e.SyncHdr("1.1", "SyncML/1.1", 12, 1, 0); },
            "6C 71 C3 03 '1.1' 01 72 C3 0A 'SyncML/1.1' 01 65 C3 02 '12' 01 5B C3 01 '1' 01 "
            "6E 57 C3 1D 'IMEI:356938012345678901234567' 01 01 67 57 C3 08 'PC Suite' 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>12</SessionID>"
            "<MsgID>1</MsgID><Target><LocURI>IMEI:356938012345678901234567</LocURI></Target><Source><LocURI>PC Suite</LocURI>"
            "</Source></SyncHdr></SyncML>" },
        { "single Alert with an empty Last and a Next", false, none,
            [](SyncmlEncoder& e) { e.Alert(2, 200, "PC", "PH", "text/x-vcard", "N1", ""); },
            "46 4B C3 01 '2' 01 4F C3 03 '200' 01 54 6E 57 C3 02 'PH' 01 01 67 57 C3 02 'PC' 01 01 "
            "5A 00 01 53 C3 0C 'text/x-vcard' 01 45 4A C3 00 01 4F C3 02 'N1' 01 01 01 00 00 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>2</CmdID><Data>200</Data><Item><Target><LocURI>PH</LocURI></Target>"
            "<Source><LocURI>PC</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
            "<Anchor xmlns=\"syncml:metinf\"><Last></Last><Next>N1</Next></Anchor></Meta></Item></Alert></SyncML>" },
        { "Pluvo's single Alert carries an empty Data", true, none,
            [](SyncmlEncoder& e) { e.Alert(2, 201, "PC", "", "text/x-vcard", nullptr, nullptr); },
            "46 4B C3 01 '2' 01 4F C3 03 '201' 01 54 67 57 C3 02 'PC' 01 01 "
            "5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>2</CmdID><Data>201</Data><Item><Source><LocURI>PC</LocURI></Source>"
            "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Data/></Item></Alert></SyncML>" },
        { "two Alerts: the store and the to-do store under one CmdID", false,
            [](CSyncEngineApp& app) {
                set(app.m_todoLocalStore, "TODO");
                set(app.m_todoPhoneLast, "L7");
                set(app.m_todoPhoneNext, "N8");
            },
            [](SyncmlEncoder& e) { e.AlertWithToDo(3, 200, "AGENDA", "CAL", "text/x-vcalendar", "N1", "L1"); },
            "46 4B C3 01 '3' 01 4F C3 03 '200' 01 54 6E 57 C3 03 'CAL' 01 01 67 57 C3 06 'AGENDA' 01 01 "
            "5A 00 01 53 C3 10 'text/x-vcalendar' 01 45 4A C3 02 'L1' 01 4F C3 02 'N1' 01 01 01 00 00 4F 01 01 01 "
            "46 4B C3 01 '3' 01 4F C3 03 '200' 01 54 6E 57 C3 04 'TODO' 01 01 67 57 C3 05 'TASKS' 01 01 "
            "5A 00 01 53 C3 10 'text/x-vcalendar' 01 45 4A C3 02 'L7' 01 4F C3 02 'N8' 01 01 01 00 00 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>3</CmdID><Data>200</Data><Item><Target><LocURI>CAL</LocURI></Target>"
            "<Source><LocURI>AGENDA</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type>"
            "<Anchor xmlns=\"syncml:metinf\"><Last>L1</Last><Next>N1</Next></Anchor></Meta><Data/></Item></Alert><Alert>"
            "<CmdID>3</CmdID><Data>200</Data><Item><Target><LocURI>TODO</LocURI></Target><Source><LocURI>TASKS</LocURI></Source>"
            "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type><Anchor xmlns=\"syncml:metinf\"><Last>L7</Last>"
            "<Next>N8</Next></Anchor></Meta><Data/></Item></Alert></SyncML>" },
        { "Status without anchors", false, none,
            [](SyncmlEncoder& e) { e.Status(5, 1, 0, "SyncHdr", "PC", "PH", 212, nullptr, nullptr); },
            "69 4B C3 01 '5' 01 5C C3 01 '1' 01 4C C3 01 '0' 01 4A C3 07 'SyncHdr' 01 "
            "6F C3 02 'PC' 01 68 C3 02 'PH' 01 4F C3 03 '212' 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Status><CmdID>5</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
            "<TargetRef>PC</TargetRef><SourceRef>PH</SourceRef><Data>212</Data></Status></SyncML>" },
        { "Status with a Next anchor only", false, none,
            [](SyncmlEncoder& e) { e.Status(6, 1, 2, "Alert", nullptr, nullptr, 200, nullptr, "N2"); },
            "69 4B C3 01 '6' 01 5C C3 01 '1' 01 4C C3 01 '2' 01 4A C3 05 'Alert' 01 4F C3 03 '200' 01 "
            "54 4F 00 01 45 4F C3 02 'N2' 01 01 00 00 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Status><CmdID>6</CmdID><MsgRef>1</MsgRef><CmdRef>2</CmdRef><Cmd>Alert</Cmd>"
            "<Data>200</Data><Item><Data><Anchor xmlns=\"syncml:metinf\"><Next>N2</Next></Anchor></Data></Item></Status></SyncML>" },
        { "Status with both anchors ends in the five bytes the answers rely on", false, none,
            [](SyncmlEncoder& e) { e.Status(6, 1, 2, "Alert", "CAL", "AGENDA", 508, "L1", "N2"); },
            "69 4B C3 01 '6' 01 5C C3 01 '1' 01 4C C3 01 '2' 01 4A C3 05 'Alert' 01 "
            "6F C3 03 'CAL' 01 68 C3 06 'AGENDA' 01 4F C3 03 '508' 01 "
            "54 4F 00 01 45 4A C3 02 'L1' 01 4F C3 02 'N2' 01 01 00 00 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Status><CmdID>6</CmdID><MsgRef>1</MsgRef><CmdRef>2</CmdRef><Cmd>Alert</Cmd>"
            "<TargetRef>CAL</TargetRef><SourceRef>AGENDA</SourceRef><Data>508</Data><Item><Data><Anchor xmlns=\"syncml:metinf\">"
            "<Last>L1</Last><Next>N2</Next></Anchor></Data></Item></Status></SyncML>" },
        { "Results with the device information of two stores", false,
            [](CSyncEngineApp& app) { app.m_sessionStores = SYNC_STORE_CONTACTS | SYNC_STORE_CALENDAR; },
            [](SyncmlEncoder& e) { e.ResultCmd(4, 1, 3, "application/vnd.syncml-devinf+wbxml", "./devinf11"); },
            "62 4B C3 01 '4' 01 5C C3 01 '1' 01 4C C3 01 '3' 01 "
            "5A 00 01 53 C3 23 'application/vnd.syncml-devinf+wbxml' 01 01 00 00 6F C3 0A './devinf11' 01 "
            "54 67 57 C3 0A './devinf11' 01 01 4F C3 81 74 "
            "02 9F 54 6A 00 4A 65 C3 03 '1.1' 01 49 C3 08 'PC Suite' 01 4B C3 06 'server' 01 28 2A 29 "
            "47 5D C3 08 'CONTACTS' 01 52 C3 01 '6' 01 5A 46 C3 0C 'text/x-vcard' 01 64 C3 03 '2.1' 01 01 "
            "62 46 C3 0C 'text/x-vcard' 01 64 C3 03 '2.1' 01 01 5F 60 C3 01 '1' 01 60 C3 01 '2' 01 60 C3 01 '7' 01 01 01 "
            "47 5D C3 06 'AGENDA' 01 52 C3 01 '6' 01 5A 46 C3 10 'text/x-vcalendar' 01 64 C3 03 '1.0' 01 01 "
            "62 46 C3 10 'text/x-vcalendar' 01 64 C3 03 '1.0' 01 01 5F 60 C3 01 '1' 01 60 C3 01 '2' 01 60 C3 01 '7' 01 01 01 "
            "4E 66 C3 15 'X-EPOCAGENDAENTRYTYPE' 01 01 01 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Results><CmdID>4</CmdID><MsgRef>1</MsgRef><CmdRef>3</CmdRef><Meta>"
            "<Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+wbxml</Type></Meta><TargetRef>./devinf11</TargetRef><Item>"
            "<Source><LocURI>./devinf11</LocURI></Source><Data><DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD>"
            "<DevID>PC Suite</DevID><DevTyp>server</DevTyp><UTC/><SupportLargeObjs/><SupportNumberOfChanges/><DataStore>"
            "<SourceRef>CONTACTS</SourceRef><MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT>"
            "</Rx-Pref><Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType>"
            "<SyncType>2</SyncType><SyncType>7</SyncType></SyncCap></DataStore><DataStore><SourceRef>AGENDA</SourceRef>"
            "<MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref><Tx-Pref>"
            "<CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType>"
            "<SyncType>7</SyncType></SyncCap></DataStore><Ext><XNam>X-EPOCAGENDAENTRYTYPE</XNam></Ext></DevInf></Data></Item>"
            "</Results></SyncML>" },
        { "Pluvo's Results add the SMS store", true,
            [](CSyncEngineApp& app) {
                // The SMS store bit adds a third DataStore, and m_localName becomes the DevID, so
                // the device information is longer than in the row above, which shows in its
                // different two-byte OPAQUE length.
                app.m_sessionStores = SYNC_STORE_CONTACTS | SYNC_STORE_CALENDAR | PLUVO_STORE_SMS;
                set(app.m_localName, "Pluvo PC");
            },
            [](SyncmlEncoder& e) { e.ResultCmd(4, 1, 3, "application/vnd.syncml-devinf+wbxml", "./devinf11"); },
            "62 4B C3 01 '4' 01 5C C3 01 '1' 01 4C C3 01 '3' 01 "
            "5A 00 01 53 C3 23 'application/vnd.syncml-devinf+wbxml' 01 01 00 00 6F C3 0A './devinf11' 01 "
            "54 67 57 C3 0A './devinf11' 01 01 4F C3 82 4D "
            "02 9F 54 6A 00 4A 65 C3 03 '1.1' 01 49 C3 08 'Pluvo PC' 01 4B C3 06 'server' 01 28 2A 29 "
            "47 5D C3 08 'Contacts' 01 52 C3 01 '6' 01 5A 46 C3 0C 'text/x-vcard' 01 64 C3 03 '2.1' 01 01 "
            "62 46 C3 0C 'text/x-vcard' 01 64 C3 03 '2.1' 01 01 5F 60 C3 01 '1' 01 60 C3 01 '2' 01 60 C3 01 '7' 01 01 01 "
            "47 5D C3 08 'Calendar' 01 52 C3 01 '6' 01 5A 46 C3 10 'text/x-vcalendar' 01 64 C3 03 '1.0' 01 01 "
            "62 46 C3 10 'text/x-vcalendar' 01 64 C3 03 '1.0' 01 01 5F 60 C3 01 '1' 01 60 C3 01 '2' 01 60 C3 01 '7' 01 01 01 "
            "47 5D C3 03 'sms' 01 52 C3 01 '6' 01 5A 46 C3 0F 'text/x-vMessage' 01 64 C3 03 '1.0' 01 01 "
            "62 46 C3 0F 'text/x-vMessage' 01 64 C3 03 '1.0' 01 01 5F 60 C3 01 '1' 01 60 C3 01 '2' 01 60 C3 01 '7' 01 01 01 "
            "4E 66 C3 15 'X-EPOCAGENDAENTRYTYPE' 01 01 01 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Results><CmdID>4</CmdID><MsgRef>1</MsgRef><CmdRef>3</CmdRef><Meta>"
            "<Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+wbxml</Type></Meta><TargetRef>./devinf11</TargetRef><Item>"
            "<Source><LocURI>./devinf11</LocURI></Source><Data><DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD>"
            "<DevID>Pluvo PC</DevID><DevTyp>server</DevTyp><UTC/><SupportLargeObjs/><SupportNumberOfChanges/><DataStore>"
            "<SourceRef>Contacts</SourceRef><MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT>"
            "</Rx-Pref><Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType>"
            "<SyncType>2</SyncType><SyncType>7</SyncType></SyncCap></DataStore><DataStore><SourceRef>Calendar</SourceRef>"
            "<MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref><Tx-Pref>"
            "<CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType>"
            "<SyncType>7</SyncType></SyncCap></DataStore><DataStore><SourceRef>sms</SourceRef><MaxGUIDSize>6</MaxGUIDSize><Rx-Pref>"
            "<CTType>text/x-vMessage</CTType><VerCT>1.0</VerCT></Rx-Pref><Tx-Pref><CTType>text/x-vMessage</CTType><VerCT>1.0</VerCT>"
            "</Tx-Pref><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType><SyncType>7</SyncType></SyncCap></DataStore><Ext>"
            "<XNam>X-EPOCAGENDAENTRYTYPE</XNam></Ext></DevInf></Data></Item></Results></SyncML>" },
        { "Get with the Item's Meta without a phone record", false, none,
            [](SyncmlEncoder& e) { e.Get(3, "text/x-vcard", "./contacts"); },
            "53 4B C3 01 '3' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 0A './contacts' 01 01 "
            "5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Get><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
            "<Item><Target><LocURI>./contacts</LocURI></Target><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Data/>"
            "</Item></Get></SyncML>" },
        { "Get without the Item's Meta for SGH-G608", false, [](CSyncEngineApp& app) { app.m_phoneInfo = &g608; },
            [](SyncmlEncoder& e) { e.Get(3, "text/x-vcard", "./contacts"); },
            "53 4B C3 01 '3' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 0A './contacts' 01 01 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Get><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
            "<Item><Target><LocURI>./contacts</LocURI></Target><Data/></Item></Get></SyncML>" },
        { "Pluvo's Get keeps the Item's Meta for SGH-G608", true, [](CSyncEngineApp& app) { app.m_phoneInfo = &g608; },
            [](SyncmlEncoder& e) { e.Get(3, "text/x-vcard", "./contacts"); },
            "53 4B C3 01 '3' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 0A './contacts' 01 01 "
            "5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Get><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
            "<Item><Target><LocURI>./contacts</LocURI></Target><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Data/>"
            "</Item></Get></SyncML>" },
        { "Delete", false, none, [](SyncmlEncoder& e) { e.DeleteCmd(9, "text/x-vcard", "1234"); },
            "50 4B C3 01 '9' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 04 '1234' 01 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\">"
            "<Delete><CmdID>9</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
            "<Item><Target><LocURI>1234</LocURI></Target></Item></Delete></SyncML>" },
        { "Add carrying a whole item file", false, none,
            [](SyncmlEncoder& e) { e.AddCmd(7, "text/x-vcard", u"Temp\\7.vcf", "PB", "7", 1); },
            "45 4B C3 01 '7' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 02 'PB' 01 01 67 57 C3 01 '7' 01 01 "
            "4F C3 1D 'BEGIN:VCARD' 0D 0A 'N:A' 0D 0A 'END:VCARD' 0D 0A 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Add><CmdID>7</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
            "<Item><Target><LocURI>PB</LocURI></Target><Source><LocURI>7</LocURI></Source>"
            "<Data>BEGIN:VCARD&#xD;N:A&#xD;END:VCARD&#xD;</Data></Item></Add></SyncML>" },
        { "Replace from a file that does not open has an empty Data", false, none,
            [](SyncmlEncoder& e) { e.AddCmd(8, "text/x-vcard", u"\\Temp\\missing.vcf", "PB", "8", 0); },
            "60 4B C3 01 '8' 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 54 6E 57 C3 02 'PB' 01 01 67 57 C3 01 '8' 01 01 "
            "4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Replace><CmdID>8</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
            "</Meta><Item><Target><LocURI>PB</LocURI></Target><Source><LocURI>8</LocURI></Source><Data/></Item></Replace></SyncML>" },
        { "string-table session Alert for contacts", false, stores, [](SyncmlEncoder& e) { e.MultiSyncAlert(1, SYNC_STORE_CONTACTS); },
            "46 4B C3 01 '1' 01 54 6E 57 C3 02 'PB' 01 01 67 57 C3 08 'CONTACTS' 01 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 01 "
            "01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>1</CmdID><Item><Target><LocURI>PB</LocURI></Target><Source>"
            "<LocURI>CONTACTS</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta></Item></Alert></SyncML>" },
        { "string-table session Alert for all stores ends with Data 206", false, stores,
            [](SyncmlEncoder& e) { e.MultiSyncAlert(1, SYNC_STORE_CONTACTS | SYNC_STORE_CALENDAR); },
            "46 4B C3 01 '1' 01 54 6E 57 C3 02 'PB' 01 01 67 57 C3 08 'CONTACTS' 01 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 01 "
            "54 6E 57 C3 03 'CAL' 01 01 67 57 C3 06 'AGENDA' 01 01 5A 00 01 53 C3 10 'text/x-vcalendar' 01 01 00 00 01 "
            "54 6E 57 C3 04 'TODO' 01 01 67 57 C3 05 'TASKS' 01 01 5A 00 01 53 C3 10 'text/x-vcalendar' 01 01 00 00 01 "
            "4F C3 03 '206' 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>1</CmdID><Item><Target><LocURI>PB</LocURI></Target><Source>"
            "<LocURI>CONTACTS</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta></Item><Item><Target>"
            "<LocURI>CAL</LocURI></Target><Source><LocURI>AGENDA</LocURI></Source><Meta>"
            "<Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type></Meta></Item><Item><Target><LocURI>TODO</LocURI></Target><Source>"
            "<LocURI>TASKS</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type></Meta></Item><Data>206</Data>"
            "</Alert></SyncML>" },
        { "credential start's Alert names each store of its bits, without Data", false, stores,
            [](SyncmlEncoder& e) { e.MultiSyncAlertEx(1, SYNC_STORE_CALENDAR | ORBSYNCZ_STORE_TODO); },
            "46 4B C3 01 '1' 01 "
            "54 6E 57 C3 03 'CAL' 01 01 67 57 C3 06 'AGENDA' 01 01 5A 00 01 53 C3 10 'text/x-vcalendar' 01 01 00 00 01 "
            "54 6E 57 C3 04 'TODO' 01 01 67 57 C3 05 'TASKS' 01 01 5A 00 01 53 C3 10 'text/x-vcalendar' 01 01 00 00 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>1</CmdID><Item><Target><LocURI>CAL</LocURI></Target><Source>"
            "<LocURI>AGENDA</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type></Meta></Item><Item><Target>"
            "<LocURI>TODO</LocURI></Target><Source><LocURI>TASKS</LocURI></Source><Meta>"
            "<Type xmlns=\"syncml:metinf\">text/x-vcalendar</Type></Meta></Item></Alert></SyncML>" },
        { "session Alert carries the code for SGH-G608", false,
            [&](CSyncEngineApp& app) {
                // Reaches stores through the [&] capture; the lambda is only called inside the
                // loop, while stores still exists.
                stores(app);
                // With g608's record the session Alert carries Data 200; the next row, with
                // another model, carries none.
                app.m_phoneInfo = &g608;
            },
            [](SyncmlEncoder& e) { e.SessionAlert(1, 200, SYNC_STORE_CONTACTS); },
            "46 4B C3 01 '1' 01 4F C3 03 '200' 01 "
            "54 6E 57 C3 02 'PB' 01 01 67 57 C3 08 'CONTACTS' 01 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>PB</LocURI></Target>"
            "<Source><LocURI>CONTACTS</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta></Item></Alert>"
            "</SyncML>" },
        { "session Alert without the code for other models", false, [&](CSyncEngineApp& app) {
                // Same stores as the row above, so the two rows differ only in the phone record.
                stores(app);
                app.m_phoneInfo = &other; },
            [](SyncmlEncoder& e) { e.SessionAlert(1, 200, SYNC_STORE_CONTACTS); },
            "46 4B C3 01 '1' 01 "
            "54 6E 57 C3 02 'PB' 01 01 67 57 C3 08 'CONTACTS' 01 01 5A 00 01 53 C3 0C 'text/x-vcard' 01 01 00 00 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Alert><CmdID>1</CmdID><Item><Target><LocURI>PB</LocURI></Target><Source>"
            "<LocURI>CONTACTS</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta></Item></Alert></SyncML>" },
        { "Pluvo's message Add with a ./ folder: folder in the Target and a Mark", true,
            [](CSyncEngineApp& app) {
                set(app.m_smsFolder, "./Inbox/");
                // With m_smsSent set the item gains a Meta with Mark send, and the folder starting
                // with ./ is joined to the LocURI, giving ./Inbox/12; the next row's plain folder
                // goes into TargetParent instead.
                app.m_smsSent = 1;
            },
            [](SyncmlEncoder& e) { e.AddCmd(2, "text/x-VMESSAGE", u"\\Temp\\missing.vSMS", "12", "12", 1); },
            "45 4B C3 01 '2' 01 5A 00 01 53 C3 0F 'text/x-VMESSAGE' 01 01 00 00 54 6E 57 C3 0A './Inbox/12' 01 01 "
            "67 57 C3 02 '12' 01 01 5A 00 01 4B C3 04 'send' 01 01 00 00 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Add><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-VMESSAGE</Type>"
            "</Meta><Item><Target><LocURI>./Inbox/12</LocURI></Target><Source><LocURI>12</LocURI></Source><Meta>"
            "<Mark xmlns=\"syncml:metinf\">send</Mark></Meta><Data/></Item></Add></SyncML>" },
        { "Pluvo's message Add with a plain folder: TargetParent", true, [](CSyncEngineApp& app) { set(app.m_smsFolder, "Inbox"); },
            [](SyncmlEncoder& e) { e.AddCmd(2, "text/x-vMessage", u"\\Temp\\missing.vSMS", "12", "12", 1); },
            "45 4B C3 01 '2' 01 5A 00 01 53 C3 0F 'text/x-vMessage' 01 01 00 00 54 6E 57 C3 02 '12' 01 01 "
            "67 57 C3 02 '12' 01 01 7A 57 C3 05 'Inbox' 01 01 4F 01 01 01",
            Frame::Command,
            "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><Add><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vMessage</Type>"
            "</Meta><Item><Target><LocURI>12</LocURI></Target><Source><LocURI>12</LocURI></Source><TargetParent>"
            "<LocURI>Inbox</LocURI></TargetParent><Data/></Item></Add></SyncML>" },
    };
    for (const WriterCase& c : cases) {
        // Names the row in every failure message from this iteration.
        SCOPED_TRACE(c.name);
        // A fresh app for each row, so one row's setup cannot change another's output.
        std::unique_ptr<CSyncEngineApp> app;
        if (c.pluvo)
            app = std::make_unique<CPluvoApp>();
        else
            app = std::make_unique<COrbsyncApp>();
        // Setup runs before the encoder is constructed from the app.
        c.setup(*app);
        SyncmlEncoder encoder(*app);
        c.write(encoder);
        // Compared as hex text, so a mismatch prints both byte lists, including any difference in
        // length.
        EXPECT_EQ(hex(encoder.Bytes()), hex(golden(c.bytes)));

        std::vector<BYTE> document;
        // A command alone is not a document: it goes after the same six bytes the standard-head
        // row expects, so the parser sees it inside a SyncML element.
        if (c.frame == Frame::Command)
            document = golden("02 9F 53 6A 00 6D");
        document.insert(document.end(), encoder.Bytes().begin(), encoder.Bytes().end());
        // Command and Head frames leave the outermost element open and one WBXML_END closes it; a
        // Package has already closed everything.
        if (c.frame != Frame::Package)
            document.push_back(WBXML_END);
        std::string error;
        // error receives the parser's message when no XML results, and is streamed into the
        // failure below.
        auto xml = kivo::SyncmlWbxml::xml_of(document, &error);
        // ASSERT ends the whole test on a parse failure, so the rows after it are not checked.
        ASSERT_TRUE(xml) << error;
        // Because compact removes line feeds, item text with CRLF appears only as &#xD; in the
        // expected strings.
        EXPECT_EQ(compact(*xml), c.xml);
    }
}

// Checks what the Alert writers leave in the app after writing.
TEST(SyncmlWriter, AlertsKeepTheAnchorsTheyWrote)
{
    auto device = kivo::test::make_test_device();
    // The to-do store name is not set; only its phone anchors are, and those are what the second
    // Alert carries.
    COrbsyncApp app;
    set(app.m_todoPhoneLast, "L7");
    set(app.m_todoPhoneNext, "N8");
    SyncmlEncoder encoder(app);
    // Passes Next N1 and Last L1 for the main store; the to-do Alert takes its anchors from the
    // app.
    encoder.AlertWithToDo(3, 200, "AGENDA", "CAL", "text/x-vcalendar", "N1", "L1");
    // The main store's Next is kept as the last alert anchor.
    EXPECT_STREQ(app.m_lastAlertAnchor, "N1");
    // The to-do store's phone Last is replaced by the Next it was written with, N8.
    EXPECT_STREQ(app.m_todoPhoneLast, "N8");
    // A Next given from the state's own anchor is written as it was.
    encoder.Alert(4, 200, "PC", "PH", "text/x-vcard", app.m_lastAlertAnchor, "");
    // Source and destination are the same buffer here, and it still holds N1 afterwards.
    EXPECT_STREQ(app.m_lastAlertAnchor, "N1");
}

// The exported form appends at the caller's position; an item file of any size goes whole, its
// OPAQUE length in as many bytes as it needs.
TEST(SyncmlWriter, ExportedWritersAppendAtThePositionAndCarryLargeItemsWhole)
{
    auto device = kivo::test::make_test_device();
    COrbsyncApp app;
    CreateDirectory(u"\\Temp", nullptr);
    // 300000 bytes is far above 128, so the OPAQUE length needs three bytes.
    const std::string photo(300000, 'P');
    FILE* file = _wfopen(u"\\Temp\\big.vcf", u"wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(photo.data(), 1, photo.size(), file), photo.size());
    ASSERT_EQ(fclose(file), 0);

    // Filled with 0xEE so bytes the writers did not touch can be recognised, both before the start
    // position and just past the end; 400000 leaves room for the item and the command around it.
    std::vector<BYTE> buffer(400000, 0xEE);
    // Starting at 2 means the two bytes before the position must stay EE.
    int position = 2;
    // Returns the text's length, 3 for Add, as the table's empty text returned 0; the position
    // moves by 7: the token, C3, the length byte, three characters and the end.
    EXPECT_EQ(SyncEncodeChar(buffer.data(), &position, SML_CMD, "Add"), 3);
    EXPECT_EQ(position, 2 + 7);
    // The last argument 1 chooses Add and 0 Replace, as the table's Add and Replace rows show.
    SyncEncodeAddCmd(buffer.data(), &position, 1, "text/x-vcard", u"\\Temp\\big.vcf", "", "1", 1);
    // The first 9 bytes are the two untouched EE bytes and the 7 from SyncEncodeChar, so the Add
    // command starts right after them.
    std::vector<BYTE> head(buffer.begin(), buffer.begin() + 9);
    EXPECT_EQ(hex(head), hex(golden("EE EE 4A C3 03 'Add' 01")));
    // 300000 = 0x493E0: 0x92 0xA7 0x60 in groups of seven bits.
    std::string written(reinterpret_cast<const char*>(buffer.data()) + 9, static_cast<size_t>(position - 9));
    // Data's token, OPAQUE and the three-byte length; finding them shows the length kept all its
    // bytes.
    size_t data = written.find("\x4F\xC3\x92\xA7\x60");
    ASSERT_NE(data, std::string::npos);
    // The whole file follows the length in one piece.
    EXPECT_EQ(written.substr(data + 5, photo.size()), photo);
    // Three ends close Data, Item and Add right after the item, as in the table's Add row.
    EXPECT_EQ(written.substr(data + 5 + photo.size()), "\x01\x01\x01");
    // The byte at the final position is still EE: the writer wrote nothing past where it left the
    // position.
    EXPECT_EQ(buffer[static_cast<size_t>(position)], 0xEE);

    int unchanged = 5;
    // With a null buffer the position stays at 5, so nothing counts as written.
    SyncEncodeInt(nullptr, &unchanged, SML_CMDID, 1);
    EXPECT_EQ(unchanged, 5);
}
