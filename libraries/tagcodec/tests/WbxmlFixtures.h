#pragma once

// WBXML packages as phones send them, each byte worked out by hand from WBXML 1.3 and the code
// pages of the SyncML 1.1/1.2 representation, the Meta Information and the Device Information
// standards, with the converted text it stands for beside it. Tokens: bit 0x40 of a tag says it has
// content, 0x80 that attributes follow; 00 SWITCH_PAGE, 01 END, 02 ENTITY, 03 STR_I (text ended by a
// zero byte), 04 LITERAL, 40-42 EXT_I, 43 PI, 80-82 EXT_T, 83 STR_T, C0-C2 EXT, C3 OPAQUE (length,
// bytes). A header is: version, public id (0 then a string-table offset), charset (6A UTF-8),
// string-table length and the table.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tagcodec::test {

using Bytes = std::vector<uint8_t>;

// One entry of a byte table: a byte, or the characters of a text (without a zero byte, which the
// tables write where it belongs).
struct Piece {
    Bytes bytes;
    Piece(int byte)
        : bytes { static_cast<uint8_t>(byte) }
    {
    }
    Piece(const char* text)
        : bytes(text, text + std::char_traits<char>::length(text))
    {
    }
};

inline Bytes table(std::initializer_list<Piece> pieces)
{
    Bytes bytes;
    for (auto& piece : pieces)
        bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
    return bytes;
}

struct WbxmlFixture {
    const char* what;
    Bytes wbxml;
    std::string text;
};

inline std::vector<WbxmlFixture> wbxml_fixtures()
{
    std::vector<WbxmlFixture> fixtures;

    fixtures.push_back({ "a header with the maximum sizes, texts inline and opaque",
        table({
            0x02, 0x9F, 0x53, 0x6A, 0x00,                    // WBXML 1.2, SyncML 1.1 (0xFD3), UTF-8, no string table
            0x6D,                                            // <SyncML>
            0x6C,                                            //  <SyncHdr>
            0x71, 0xC3, 0x03, "1.1", 0x01,                   //   <VerDTD>1.1</VerDTD> (opaque)
            0x72, 0x03, "SyncML/1.1", 0x00, 0x01,            //   <VerProto>SyncML/1.1</VerProto> (inline)
            0x65, 0x03, "1", 0x00, 0x01,                     //   <SessionID>1</SessionID>
            0x5B, 0x03, "1", 0x00, 0x01,                     //   <MsgID>1</MsgID>
            0x6E, 0x57, 0x03, "IMEI:3540", 0x00, 0x01, 0x01, //   <Target><LocURI>IMEI:3540</LocURI></Target>
            0x67, 0x57, 0x03, "PC Suite", 0x00, 0x01, 0x01,  //   <Source><LocURI>PC Suite</LocURI></Source>
            0x5A,                                            //   <Meta>
            0x00, 0x01,                                      //    (MetInf page)
            0x4C, 0x03, "4000", 0x00, 0x01,                  //    <MaxMsgSize xmlns="syncml:metinf">4000</MaxMsgSize>
            0x55, 0x03, "65536", 0x00, 0x01,                 //    <MaxObjSize xmlns="syncml:metinf">65536</MaxObjSize>
            0x00, 0x00,                                      //    (SyncML page)
            0x01,                                            //   </Meta>
            0x01,                                            //  </SyncHdr>
            0x6B, 0x12, 0x01,                                //  <SyncBody><Final/></SyncBody>
            0x01,                                            // </SyncML>
        }),
        "<SyncML>\n"
        "<SyncHdr>\n"
        "<VerDTD>\n1.1\n</VerDTD>\n"
        "<VerProto>\nSyncML/1.1\n</VerProto>\n"
        "<SessionID>\n1\n</SessionID>\n"
        "<MsgID>\n1\n</MsgID>\n"
        "<Target>\n<LocURI>\nIMEI:3540\n</LocURI>\n</Target>\n"
        "<Source>\n<LocURI>\nPC Suite\n</LocURI>\n</Source>\n"
        "<Meta>\n"
        "<MaxMsgSize xmlns=\"syncml:metinf\">\n4000\n</MaxMsgSize>\n"
        "<MaxObjSize xmlns=\"syncml:metinf\">\n65536\n</MaxObjSize>\n"
        "</Meta>\n"
        "</SyncHdr>\n"
        "<SyncBody>\n<Final>\n</Final>\n</SyncBody>\n"
        "</SyncML>\n" });

    fixtures.push_back({ "a Status and an Alert with anchors, the Last one empty",
        table({
            0x02, 0x9F, 0x53, 0x6A, 0x00,                       // WBXML 1.2, SyncML 1.1
            0x6D, 0x6B,                                         // <SyncML><SyncBody>
            0x69,                                               //  <Status>
            0x4B, 0x03, "1", 0x00, 0x01,                        //   <CmdID>1</CmdID>
            0x5C, 0x03, "1", 0x00, 0x01,                        //   <MsgRef>1</MsgRef>
            0x4C, 0x03, "0", 0x00, 0x01,                        //   <CmdRef>0</CmdRef>
            0x4A, 0x03, "SyncHdr", 0x00, 0x01,                  //   <Cmd>SyncHdr</Cmd>
            0x6F, 0x03, "PC Suite", 0x00, 0x01,                 //   <TargetRef>PC Suite</TargetRef>
            0x68, 0x03, "IMEI:3540", 0x00, 0x01,                //   <SourceRef>IMEI:3540</SourceRef>
            0x4F, 0x03, "212", 0x00, 0x01,                      //   <Data>212</Data>
            0x01,                                               //  </Status>
            0x46,                                               //  <Alert>
            0x4B, 0x03, "2", 0x00, 0x01,                        //   <CmdID>2</CmdID>
            0x4F, 0x03, "200", 0x00, 0x01,                      //   <Data>200</Data>
            0x54,                                               //   <Item>
            0x6E, 0x57, 0x03, "contacts", 0x00, 0x01, 0x01,     //    <Target><LocURI>contacts</LocURI></Target>
            0x67, 0x57, 0x03, "./C/Contacts", 0x00, 0x01, 0x01, //    <Source><LocURI>./C/Contacts</LocURI></Source>
            0x5A, 0x00, 0x01,                                   //    <Meta> (MetInf page)
            0x45,                                               //     <Anchor xmlns="syncml:metinf">
            0x0A,                                               //      <Last/> (no content)
            0x4F, 0x03, "20090101T000000Z", 0x00, 0x01,         //      <Next>20090101T000000Z</Next>
            0x01,                                               //     </Anchor>
            0x00, 0x00, 0x01,                                   //    (SyncML page) </Meta>
            0x01, 0x01,                                         //   </Item></Alert>
            0x12,                                               //  <Final/>
            0x01, 0x01,                                         // </SyncBody></SyncML>
        }),
        "<SyncML>\n<SyncBody>\n"
        "<Status>\n"
        "<CmdID>\n1\n</CmdID>\n"
        "<MsgRef>\n1\n</MsgRef>\n"
        "<CmdRef>\n0\n</CmdRef>\n"
        "<Cmd>\nSyncHdr\n</Cmd>\n"
        "<TargetRef>\nPC Suite\n</TargetRef>\n"
        "<SourceRef>\nIMEI:3540\n</SourceRef>\n"
        "<Data>\n212\n</Data>\n"
        "</Status>\n"
        "<Alert>\n"
        "<CmdID>\n2\n</CmdID>\n"
        "<Data>\n200\n</Data>\n"
        "<Item>\n"
        "<Target>\n<LocURI>\ncontacts\n</LocURI>\n</Target>\n"
        "<Source>\n<LocURI>\n./C/Contacts\n</LocURI>\n</Source>\n"
        "<Meta>\n"
        "<Anchor xmlns=\"syncml:metinf\">\n"
        "<Last>\n</Last>\n"
        "<Next>\n20090101T000000Z\n</Next>\n"
        "</Anchor>\n"
        "</Meta>\n"
        "</Item>\n"
        "</Alert>\n"
        "<Final>\n</Final>\n"
        "</SyncBody>\n</SyncML>\n" });

    fixtures.push_back({ "a Sync with free memory and an Add of a vCard in three pieces, its Type from the string table",
        table({
            0x02, 0x9F, 0x53, 0x6A,                                     // WBXML 1.2, SyncML 1.1, UTF-8
            0x0D, "text/x-vcard", 0x00,                                 // string table of 13 bytes: "text/x-vcard" at 0
            0x6D, 0x6B,                                                 // <SyncML><SyncBody>
            0x6A,                                                       //  <Sync>
            0x4B, 0x03, "3", 0x00, 0x01,                                //   <CmdID>3</CmdID>
            0x6E, 0x57, 0x03, "./contacts", 0x00, 0x01, 0x01,           //   <Target><LocURI>./contacts</LocURI></Target>
            0x5A, 0x00, 0x01,                                           //   <Meta> (MetInf page)
            0x4D,                                                       //    <Mem xmlns="syncml:metinf">
            0x49, 0x03, "100000", 0x00, 0x01,                           //     <FreeMem>100000</FreeMem>
            0x48, 0x03, "250", 0x00, 0x01,                              //     <FreeID>250</FreeID>
            0x01,                                                       //    </Mem>
            0x00, 0x00, 0x01,                                           //   (SyncML page) </Meta>
            0x45,                                                       //   <Add>
            0x4B, 0x03, "4", 0x00, 0x01,                                //    <CmdID>4</CmdID>
            0x5A, 0x00, 0x01, 0x53, 0x83, 0x00, 0x01, 0x00, 0x00, 0x01, //    <Meta><Type xmlns=...>(table at 0)</Type></Meta>
            0x54,                                                       //    <Item>
            0x67, 0x57, 0x03, "12", 0x00, 0x01, 0x01,                   //     <Source><LocURI>12</LocURI></Source>
            0x4F,                                                       //     <Data>
            0xC3, 0x1D, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M",            //      29 opaque bytes
            0x02, 0x81, 0x7C,                                           //      entity 252, "ü" in UTF-8
            0x03, "ller\r\nEND:VCARD\r\n", 0x00,                        //      inline text
            0x01,                                                       //     </Data>
            0x01, 0x01, 0x01,                                           //    </Item></Add></Sync>
            0x01, 0x01,                                                 // </SyncBody></SyncML>
        }),
        "<SyncML>\n<SyncBody>\n"
        "<Sync>\n"
        "<CmdID>\n3\n</CmdID>\n"
        "<Target>\n<LocURI>\n./contacts\n</LocURI>\n</Target>\n"
        "<Meta>\n"
        "<Mem xmlns=\"syncml:metinf\">\n"
        "<FreeMem>\n100000\n</FreeMem>\n"
        "<FreeID>\n250\n</FreeID>\n"
        "</Mem>\n"
        "</Meta>\n"
        "<Add>\n"
        "<CmdID>\n4\n</CmdID>\n"
        "<Meta>\n<Type xmlns=\"syncml:metinf\">\ntext/x-vcard\n</Type>\n</Meta>\n"
        "<Item>\n"
        "<Source>\n<LocURI>\n12\n</LocURI>\n</Source>\n"
        "<Data>\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller\r\nEND:VCARD\r\n\n</Data>\n"
        "</Item>\n"
        "</Add>\n"
        "</Sync>\n"
        "</SyncBody>\n</SyncML>\n" });

    fixtures.push_back({ "Results carrying the phone's device information, decoded in place",
        table({
            0x02, 0x9F, 0x53, 0x6A, 0x00,                                   // WBXML 1.2, SyncML 1.1
            0x6D, 0x6B,                                                     // <SyncML><SyncBody>
            0x62,                                                           //  <Results>
            0x4B, 0x03, "5", 0x00, 0x01,                                    //   <CmdID>5</CmdID>
            0x5C, 0x03, "1", 0x00, 0x01,                                    //   <MsgRef>1</MsgRef>
            0x4C, 0x03, "3", 0x00, 0x01,                                    //   <CmdRef>3</CmdRef>
            0x5A, 0x00, 0x01,                                               //   <Meta> (MetInf page)
            0x53, 0x03, "application/vnd.syncml-devinf+wbxml", 0x00, 0x01,  //    <Type xmlns=...>...</Type>
            0x00, 0x00, 0x01,                                               //   (SyncML page) </Meta>
            0x54,                                                           //   <Item>
            0x67, 0x57, 0x03, "./devinf11", 0x00, 0x01, 0x01,               //    <Source><LocURI>./devinf11</LocURI></Source>
            0x4F, 0xC3, 0x78,                                               //    <Data>, 120 opaque bytes:
            0x02, 0x9F, 0x54, 0x6A, 0x00,                                   //     WBXML 1.2, DevInf 1.1 (0xFD4), UTF-8, no table
            0x4A,                                                           //     <DevInf xmlns="syncml:devinf">
            0x65, 0x03, "1.1", 0x00, 0x01,                                  //      <VerDTD>1.1</VerDTD>
            0x51, 0x03, "Nokia", 0x00, 0x01,                                //      <Man>Nokia</Man>
            0x55, 0x03, "6230", 0x00, 0x01,                                 //      <Mod>6230</Mod>
            0x49, 0x03, "IMEI:3540", 0x00, 0x01,                            //      <DevID>IMEI:3540</DevID>
            0x4B, 0x03, "phone", 0x00, 0x01,                                //      <DevTyp>phone</DevTyp>
            0x28, 0x2A,                                                     //      <UTC/><SupportLargeObjs/>
            0x47,                                                           //      <DataStore>
            0x5D, 0x03, "./C/Contacts", 0x00, 0x01,                         //       <SourceRef>./C/Contacts</SourceRef>
            0x4D, 0x53, 0x03, "1000", 0x00, 0x01, 0x01,                     //       <DSMem><MaxID>1000</MaxID></DSMem>
            0x5A,                                                           //       <Rx-Pref>
            0x46, 0x03, "text/x-vcard", 0x00, 0x01,                         //        <CTType>text/x-vcard</CTType>
            0x64, 0x03, "2.1", 0x00, 0x01,                                  //        <VerCT>2.1</VerCT>
            0x01,                                                           //       </Rx-Pref>
            0x5F, 0x60, 0x03, "1", 0x00, 0x01, 0x60, 0x03, "2", 0x00, 0x01, //       <SyncCap><SyncType>1</SyncType><SyncType>2</SyncType>
            0x01,                                                           //       </SyncCap>
            0x01, 0x01,                                                     //      </DataStore></DevInf>
            0x01,                                                           //    </Data>
            0x01, 0x01,                                                     //   </Item></Results>
            0x01, 0x01,                                                     // </SyncBody></SyncML>
        }),
        "<SyncML>\n<SyncBody>\n"
        "<Results>\n"
        "<CmdID>\n5\n</CmdID>\n"
        "<MsgRef>\n1\n</MsgRef>\n"
        "<CmdRef>\n3\n</CmdRef>\n"
        "<Meta>\n<Type xmlns=\"syncml:metinf\">\napplication/vnd.syncml-devinf+wbxml\n</Type>\n</Meta>\n"
        "<Item>\n"
        "<Source>\n<LocURI>\n./devinf11\n</LocURI>\n</Source>\n"
        "<Data>\n"
        "<DevInf xmlns=\"syncml:devinf\">\n"
        "<VerDTD>\n1.1\n</VerDTD>\n"
        "<Man>\nNokia\n</Man>\n"
        "<Mod>\n6230\n</Mod>\n"
        "<DevID>\nIMEI:3540\n</DevID>\n"
        "<DevTyp>\nphone\n</DevTyp>\n"
        "<UTC>\n</UTC>\n"
        "<SupportLargeObjs>\n</SupportLargeObjs>\n"
        "<DataStore>\n"
        "<SourceRef>\n./C/Contacts\n</SourceRef>\n"
        "<DSMem>\n<MaxID>\n1000\n</MaxID>\n</DSMem>\n"
        "<Rx-Pref>\n<CTType>\ntext/x-vcard\n</CTType>\n<VerCT>\n2.1\n</VerCT>\n</Rx-Pref>\n"
        "<SyncCap>\n<SyncType>\n1\n</SyncType>\n<SyncType>\n2\n</SyncType>\n</SyncCap>\n"
        "</DataStore>\n"
        "</DevInf>\n"
        "</Data>\n"
        "</Item>\n"
        "</Results>\n"
        "</SyncBody>\n</SyncML>\n" });

    // The public id named through the string table, and a Cred whose Format and Type carry
    // attributes that name the string table (LITERAL), as the session starts of the plug-ins write
    // them; attributes are passed over.
    fixtures.push_back({ "a public id and attributes in the string table",
        table({
            0x02, 0x00, 0x00, 0x6A,                 // WBXML 1.2, public id at table offset 0, UTF-8
            0x46,                                   // string table of 70 bytes:
            "-//SYNCML//DTD SyncML 1.1//EN", 0x00,  //  0: the formal public identifier
            "xmlns", 0x00, "syncml:metinf", 0x00,   //  30, 36
            "xmlns", 0x00, "syncml:metinf", 0x00,   //  50, 56
            0x6D, 0x6C,                             // <SyncML><SyncHdr>
            0x71, 0xC3, 0x03, "1.1", 0x01,          //  <VerDTD>1.1</VerDTD>
            0x4E,                                   //  <Cred>
            0x5A, 0x00, 0x01,                       //   <Meta> (MetInf page)
            0xC7, 0x04, 0x1E, 0x04, 0x24, 0x01,     //    <Format xmlns=...> with two attribute tokens, END
            0xC3, 0x03, "b64", 0x01,                //    b64</Format>
            0xD3, 0x04, 0x32, 0x04, 0x38, 0x01,     //    <Type xmlns=...> with two attribute tokens, END
            0xC3, 0x11, "syncml:auth-basic", 0x01,  //    syncml:auth-basic</Type>
            0x01, 0x00, 0x00,                       //   </Meta> (SyncML page)
            0x4F, 0xC3, 0x0C, "dXNlcjpwYXNz", 0x01, //   <Data>dXNlcjpwYXNz</Data>
            0x01,                                   //  </Cred>
            0x01,                                   // </SyncHdr>
            0x01,                                   // </SyncML>
        }),
        "<SyncML>\n<SyncHdr>\n"
        "<VerDTD>\n1.1\n</VerDTD>\n"
        "<Cred>\n"
        "<Meta>\n"
        "<Format xmlns=\"syncml:metinf\">\nb64\n</Format>\n"
        "<Type xmlns=\"syncml:metinf\">\nsyncml:auth-basic\n</Type>\n"
        "</Meta>\n"
        "<Data>\ndXNlcjpwYXNz\n</Data>\n"
        "</Cred>\n"
        "</SyncHdr>\n</SyncML>\n" });

    fixtures.push_back({ "a 1.2 tag in a 1.1 package, a tag named by the string table, extensions and a processing instruction",
        table({
            0x02, 0x9F, 0x53, 0x6A,                        // WBXML 1.2, SyncML 1.1, UTF-8
            0x09, "X-Vendor", 0x00,                        // string table of 9 bytes
            0x43, 0x05, 0x03, "x", 0x00, 0x01,             // a processing instruction before the root
            0x6D, 0x6B, 0x45, 0x54,                        // <SyncML><SyncBody><Add><Item>
            0x7A, 0x57, 0x03, "./Inbox", 0x00, 0x01, 0x01, //  <TargetParent><LocURI>./Inbox</LocURI></TargetParent>
            0x44, 0x00, 0x03, "v", 0x00, 0x01,             //  <X-Vendor>v</X-Vendor> (LITERAL_C at 0)
            0x4F,                                          //  <Data>
            0xC0, 0x80, 0x05, 0x41, "e", 0x00,             //   EXT_0, EXT_T_0 5, EXT_I_1 "e": passed over
            0x03, "x", 0x00,                               //   x
            0x01,                                          //  </Data>
            0x01, 0x01, 0x01, 0x01,                        // </Item></Add></SyncBody></SyncML>
        }),
        "<SyncML>\n<SyncBody>\n<Add>\n<Item>\n"
        "<TargetParent>\n<LocURI>\n./Inbox\n</LocURI>\n</TargetParent>\n"
        "<X-Vendor>\nv\n</X-Vendor>\n"
        "<Data>\nx\n</Data>\n"
        "</Item>\n</Add>\n</SyncBody>\n</SyncML>\n" });

    fixtures.push_back({ "device information 1.2 on its own",
        table({
            0x03, 0xA4, 0x03, 0x6A, 0x00,  // WBXML 1.3, DevInf 1.2 (0x1203), UTF-8, no table
            0x4A,                          // <DevInf>
            0x65, 0x03, "1.2", 0x00, 0x01, //  <VerDTD>1.2</VerDTD>
            0x45, 0x6B,                    //  <CTCap><Property>
            0x58, 0x03, "TEL", 0x00, 0x01, //   <PropName>TEL</PropName>
            0x5C, 0x03, "20", 0x00, 0x01,  //   <MaxSize>20</MaxSize>
            0x2E,                          //   <NoTruncate/>
            0x01, 0x01,                    //  </Property></CTCap>
            0x01,                          // </DevInf>
        }),
        "<DevInf>\n"
        "<VerDTD>\n1.2\n</VerDTD>\n"
        "<CTCap>\n<Property>\n"
        "<PropName>\nTEL\n</PropName>\n"
        "<MaxSize>\n20\n</MaxSize>\n"
        "<NoTruncate>\n</NoTruncate>\n"
        "</Property>\n</CTCap>\n"
        "</DevInf>\n" });

    return fixtures;
}

} // namespace tagcodec::test
