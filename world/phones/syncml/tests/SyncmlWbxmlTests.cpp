/*
 * Exercises SyncmlWbxml, which turns WBXML bytes into a WbxmlDocument tree (decode), renders bytes
 * as indented XML (xml_of) and writes a tree back to bytes (encode). The builder helpers assemble
 * the input and expected bytes token by token, so each test states exactly which tokens, page
 * switches and string-table offsets are in play. The decoding tests check the tree, the XML and
 * the DTD picked by public id. The round-trip tests require the decoded bytes of an encoded tree
 * to equal the tree. The failure tests require a false result and an error text holding a given
 * reason.
 */
#include "world/phones/syncml/SyncmlWbxml.h"
#include "world/phones/tests/TestBytes.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;
using test::ascii;

// Small builders for typing WBXML: they keep the byte sequences of the tests readable without
// writing any token the test does not name.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// STR_I: the text and its zero.
Bytes str_i(std::string_view text)
{
    // 0x03 is the inline-string token; the text must not hold a zero byte, since that zero ends
    // the string.
    return cat({ { 0x03 }, ascii(text), { 0x00 } });
}

// OPAQUE with a one-byte length.
Bytes opaque(const Bytes& bytes)
{
    // 0xC3 is OPAQUE, and its length is a multi-byte integer, so one byte gives the right value
    // only for sizes below 128; every use here stays under that, the largest being the 48-byte
    // DevInf payload.
    return cat({ { 0xC3, static_cast<uint8_t>(bytes.size()) }, bytes });
}

// An element with content: the token with the content bit, the content, END.
Bytes elem(uint8_t token, const Bytes& content)
{
    // Bit 0x40 marks the tag as having content, which the END token 0x01 closes; the attribute bit
    // 0x80 is never set here, so elements with attributes are typed out by hand.
    return cat({ { static_cast<uint8_t>(token | 0x40) }, content, { 0x01 } });
}

// Version 0x02, then the public id as a multi-byte integer, 0x9F 0x53 = 0x1F*128 + 0x53 = 4051,
// then charset 0x6A (106, the UTF-8 MIBenum), then a string table of length 0.
const Bytes syncml11_head { 0x02, 0x9F, 0x53, 0x6A, 0x00 };
// The same header with public id 0x1F*128 + 0x54 = 4052, which the decoder takes as DevInf 1.1.
const Bytes devinf11_head { 0x02, 0x9F, 0x54, 0x6A, 0x00 };
// SWITCH_PAGE (0x00) to page 1, which decodes as the MetInf page; to_syncml switches back to page
// 0.
const Bytes to_metinf { 0x00, 0x01 };
const Bytes to_syncml { 0x00, 0x00 };

std::string xml_or_error(const Bytes& bytes)
{
    std::string error;
    auto xml = SyncmlWbxml::xml_of(bytes, &error);
    // On failure the reason goes into the returned string, so an EXPECT_EQ mismatch shows why
    // decoding failed instead of dereferencing an empty result.
    return xml ? *xml : "error: " + error;
}

TEST(SyncmlWbxml, DecodesAPackageTypedFromTheCodePages)
{
    // A server's first package: inline strings, an opaque SessionID, a MetInf Meta entered and
    // left by page switches, an entity (é) in a LocURI, and Final without content.
    auto package = cat({ syncml11_head,
        elem(0x2D,
            cat({ elem(0x2C,
                      cat({ elem(0x31, str_i("1.1")), elem(0x32, str_i("SyncML/1.1")), elem(0x25, opaque(ascii("1"))), elem(0x1B, str_i("2")),
                          elem(0x2E, elem(0x17, cat({ str_i("Caf"), { 0x02, 0x81, 0x69 } }))), elem(0x27, elem(0x17, str_i("PC Suite"))),
                          elem(0x1A, cat({ to_metinf, elem(0x0C, str_i("10000")), to_syncml })) })),
                elem(0x2B,
                    cat({ elem(0x06,
                              cat({ elem(0x0B, str_i("1")), elem(0x0F, str_i("200")),
                                  elem(0x14,
                                      cat({ elem(0x2E, elem(0x17, str_i("./contacts"))),
                                          elem(0x1A, cat({ to_metinf, elem(0x05, cat({ elem(0x0A, str_i("1")), elem(0x0F, str_i("2")) })), to_syncml })) })) })),
                        { 0x12 } })) })) });

    // Each element and each text sits on its own line, two spaces deeper per level. MaxMsgSize and
    // Anchor, the first MetInf elements under SyncML ones, carry the metinf namespace, but Last
    // and Next beneath Anchor do not. The content-less Final prints as <Final/>. ENTITY 0x81 0x69
    // is 128 + 105 = 233 = U+00E9, written as UTF-8 C3 A9.
    EXPECT_EQ(xml_or_error(package),
        "<SyncML xmlns=\"SYNCML:SYNCML1.1\">\n"
        "  <SyncHdr>\n"
        "    <VerDTD>\n      1.1\n    </VerDTD>\n"
        "    <VerProto>\n      SyncML/1.1\n    </VerProto>\n"
        "    <SessionID>\n      1\n    </SessionID>\n"
        "    <MsgID>\n      2\n    </MsgID>\n"
        "    <Target>\n      <LocURI>\n        Caf\xC3\xA9\n      </LocURI>\n    </Target>\n"
        "    <Source>\n      <LocURI>\n        PC Suite\n      </LocURI>\n    </Source>\n"
        "    <Meta>\n      <MaxMsgSize xmlns=\"syncml:metinf\">\n        10000\n      </MaxMsgSize>\n    </Meta>\n"
        "  </SyncHdr>\n"
        "  <SyncBody>\n"
        "    <Alert>\n"
        "      <CmdID>\n        1\n      </CmdID>\n"
        "      <Data>\n        200\n      </Data>\n"
        "      <Item>\n"
        "        <Target>\n          <LocURI>\n            ./contacts\n          </LocURI>\n        </Target>\n"
        "        <Meta>\n"
        "          <Anchor xmlns=\"syncml:metinf\">\n"
        "            <Last>\n              1\n            </Last>\n"
        "            <Next>\n              2\n            </Next>\n"
        "          </Anchor>\n"
        "        </Meta>\n"
        "      </Item>\n"
        "    </Alert>\n"
        "    <Final/>\n"
        "  </SyncBody>\n"
        "</SyncML>\n");

    auto document = SyncmlWbxml::decode(package);
    ASSERT_TRUE(document);
    // The node keeps its Opaque kind even though the XML shows the bytes as plain text.
    EXPECT_EQ(document->root.find("SyncHdr/SessionID")->content, WbxmlContent::Opaque);
    EXPECT_EQ(document->root.text_at("SyncBody/Alert/Item/Meta/Anchor/Next"), "2");
    // The node records the page it was read on; switching back to SyncML before Meta's END does
    // not change Anchor's page.
    EXPECT_EQ(document->root.find("SyncBody/Alert/Item/Meta/Anchor")->page, WbxmlPage::MetInf);
}

TEST(SyncmlWbxml, EncodesATreeAndReadsItBack)
{
    WbxmlDocument document;
    // add returns a reference to the new child, so the tree is built depth first through these
    // references.
    auto& header = document.root.add(WbxmlPage::SyncML, "SyncHdr");
    document.root.name = "SyncML";
    header.add_text(WbxmlPage::SyncML, "VerDTD", "1.1");
    header.add(WbxmlPage::SyncML, "Meta").add_text(WbxmlPage::MetInf, "MaxMsgSize", "4000");
    auto& body = document.root.add(WbxmlPage::SyncML, "SyncBody");
    auto& status = body.add(WbxmlPage::SyncML, "Status");
    status.add_text(WbxmlPage::SyncML, "CmdID", "1");
    auto& data = status.add(WbxmlPage::SyncML, "Data");
    // Marking Data as Opaque makes the encoder write its text as OPAQUE rather than an inline
    // string, as the expected bytes show.
    data.content = WbxmlContent::Opaque;
    data.text = "200";
    // A text holding a zero byte cannot go as one inline string.
    status.add_text(WbxmlPage::SyncML, "SourceRef", std::string("a\0b", 3));
    body.add(WbxmlPage::SyncML, "Final");

    auto bytes = SyncmlWbxml::encode(document);
    ASSERT_TRUE(bytes);
    // The encoder switches page only when the next tag needs it. Page 1, entered for MaxMsgSize,
    // stays in force through the ENDs of Meta and SyncHdr, and page 0 returns just before
    // SyncBody. The zero byte in SourceRef goes out as ENTITY 0 (0x02 0x00) between two inline
    // strings.
    EXPECT_EQ(*bytes,
        cat({ syncml11_head,
            elem(0x2D,
                cat({ elem(0x2C, cat({ elem(0x31, str_i("1.1")), elem(0x1A, cat({ to_metinf, elem(0x0C, str_i("4000")) })) })), to_syncml,
                    elem(0x2B,
                        cat({ elem(0x29, cat({ elem(0x0B, str_i("1")), elem(0x0F, opaque(ascii("200"))), elem(0x28, cat({ str_i("a"), { 0x02, 0x00 }, str_i("b") })) })),
                            { 0x12 } })) })) }));
    auto again = SyncmlWbxml::decode(*bytes);
    ASSERT_TRUE(again);
    // Equality covers pages, content kinds and text. Decoding must therefore turn ENTITY 0 back
    // into the zero byte and give the OPAQUE Data its Opaque kind.
    EXPECT_EQ(*again, document);
}

TEST(SyncmlWbxml, WritesNamesOutsideTheCodePagesThroughTheStringTable)
{
    WbxmlDocument document;
    document.root.name = "SyncML";
    // X-Extra has no token on the page, so it is written as a LITERAL naming a string-table entry.
    auto& extra = document.root.add_text(WbxmlPage::SyncML, "X-Extra", "v");
    // An empty value is written as an empty string, so that the next name is not taken for it.
    extra.attributes = { { "a", "" }, { "b", "c" } };

    auto bytes = SyncmlWbxml::encode(document);
    ASSERT_TRUE(bytes);
    // The table is 12 bytes: X-Extra\0 at offset 0, a\0 at 8 and b\0 at 10. 0xC4 is LITERAL with
    // the attribute and content bits, then offset 0. Each attribute is a LITERAL name (0x04 and
    // its offset) and a value; the first END closes the attribute list and the second closes the
    // element.
    EXPECT_EQ(*bytes,
        cat({ { 0x02, 0x9F, 0x53, 0x6A, 0x0C }, ascii("X-Extra"), { 0x00, 'a', 0x00, 'b', 0x00 },
            elem(0x2D, cat({ { 0xC4, 0x00, 0x04, 0x08 }, str_i(""), { 0x04, 0x0A }, str_i("c"), { 0x01 }, str_i("v"), { 0x01 } })) }));
    auto again = SyncmlWbxml::decode(*bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, document);
}

// The OrbsyncZ head: the public id named through the string table, and the Cred's MetInf
// elements whose namespace attribute is named by LITERALs into the table's pairs.
TEST(SyncmlWbxml, ReadsTheStringTableHeadAndLiteralNamedAttributes)
{
    // The public id string is 30 bytes with its zero and each xmlns/syncml:metinf pair is 20, so
    // the names sit at offsets 30, 50 and 70 and the values at 36, 56 and 76.
    std::string table = std::string("-//SYNCML//DTD SyncML 1.1//EN") + '\0';
    for (int pair = 0; pair < 3; ++pair)
        table += std::string("xmlns") + '\0' + "syncml:metinf" + '\0';
    ASSERT_EQ(table.size(), 90u);
    auto package_with = [&](const Bytes& format_value) {
        // The header is version 0x02, then public id 0 followed by table offset 0, so the id comes
        // from the table, then charset 0x6A and table length 0x5A = 90. Format (0xC7) names xmlns
        // by LITERAL at 0x1E = 30 and takes its value from format_value. Type (0xD3) names xmlns
        // at 0x32 = 50 and its value at 0x38 = 56, both by LITERAL.
        return cat({ { 0x02, 0x00, 0x00, 0x6A, 0x5A }, ascii(table),
            elem(0x2D,
                elem(0x2C,
                    elem(0x0E,
                        cat({ elem(0x1A,
                                  cat({ to_metinf, { 0xC7, 0x04, 0x1E }, format_value, { 0x01 }, opaque(ascii("b64")), { 0x01 },
                                      { 0xD3, 0x04, 0x32, 0x04, 0x38, 0x01 }, opaque(ascii("syncml:auth-basic")), { 0x01 } })),
                            to_syncml, elem(0x0F, opaque(ascii("a2l2bzpzeW5j"))) })))) });
    };

    // 0x04 0x24 is a LITERAL at offset 36 right after the xmlns name; the decoder makes it that
    // name's value, giving one attribute rather than two.
    auto literal_valued = SyncmlWbxml::decode(package_with({ 0x04, 0x24 }));
    ASSERT_TRUE(literal_valued);
    // There is no numeric public id, so the DTD comes from the id string in the table.
    EXPECT_EQ(literal_valued->dtd, WbxmlDtd::SyncML11);
    auto* format = literal_valued->root.find("SyncHdr/Cred/Meta/Format");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->attributes, (std::vector<WbxmlAttribute> { { "xmlns", "syncml:metinf" } }));
    EXPECT_EQ(format->text, "b64");
    EXPECT_EQ(literal_valued->root.find("SyncHdr/Cred/Meta/Type")->attributes.front().value, "syncml:metinf");
    EXPECT_NE(xml_or_error(package_with({ 0x04, 0x24 })).find("        <Format xmlns=\"syncml:metinf\">\n          b64\n        </Format>\n"), std::string::npos);

    // The conformant form, the value as a string-table reference, reads the same: only the bytes
    // tell the two apart.
    auto conformant = SyncmlWbxml::decode(package_with({ 0x83, 0x24 }));
    ASSERT_TRUE(conformant);
    // STR_T (0x83) at offset 36 yields the same value as the LITERAL form, so the two trees
    // compare equal.
    EXPECT_EQ(*conformant, *literal_valued);

    // Written again, the attributes take names from a string table of their own.
    auto bytes = SyncmlWbxml::encode(*literal_valued);
    ASSERT_TRUE(bytes);
    auto again = SyncmlWbxml::decode(*bytes);
    ASSERT_TRUE(again);
    // Only the decoded tree is compared, so the re-encoded bytes need not match either input.
    EXPECT_EQ(*again, *literal_valued);
}

TEST(SyncmlWbxml, ReadsAnEmbeddedDeviceInformationDocument)
{
    // The DevInf payload is a 5-byte header and a DevInf element holding VerDTD (7 bytes), DevID
    // (12), the content-less UTC (1) and DataStore (21), 48 bytes in all.
    auto devinf = cat({ devinf11_head,
        elem(0x0A,
            cat({ elem(0x25, str_i("1.1")), elem(0x09, str_i("PC Suite")), { 0x28 },
                elem(0x07, cat({ elem(0x1D, str_i("./contacts")), elem(0x12, opaque(ascii("6"))) })) })) });
    auto package = cat({ syncml11_head,
        elem(0x2D,
            elem(0x2B,
                elem(0x22,
                    cat({ elem(0x0B, str_i("2")),
                        elem(0x14,
                            cat({ elem(0x0F, opaque(devinf)),
                                // Opaque data that is not a document stays bytes, its control bytes shown.
                                elem(0x0F, opaque(ascii("BEGIN:VCARD\r\nN:<A&B>\r\n"))) })) })))) });

    auto document = SyncmlWbxml::decode(package);
    ASSERT_TRUE(document);
    auto* data = document->root.find("SyncBody/Results/Item/Data");
    ASSERT_TRUE(data);
    // Opaque data that decodes as a WBXML document becomes a Document node whose child is the
    // embedded root, so paths run from Data through DevInf.
    EXPECT_EQ(data->content, WbxmlContent::Document);
    EXPECT_EQ(data->document_dtd, WbxmlDtd::DevInf11);
    EXPECT_EQ(data->text_at("DevInf/DataStore/SourceRef"), "./contacts");
    // The embedded root gets the devinf namespace. The vCard bytes are escaped: \r as &#xD; and <,
    // & and > as entities. The text's own closing \n is followed by the renderer's line break.
    EXPECT_EQ(xml_or_error(package),
        "<SyncML xmlns=\"SYNCML:SYNCML1.1\">\n"
        "  <SyncBody>\n"
        "    <Results>\n"
        "      <CmdID>\n        2\n      </CmdID>\n"
        "      <Item>\n"
        "        <Data>\n"
        "          <DevInf xmlns=\"syncml:devinf\">\n"
        "            <VerDTD>\n              1.1\n            </VerDTD>\n"
        "            <DevID>\n              PC Suite\n            </DevID>\n"
        "            <UTC/>\n"
        "            <DataStore>\n"
        "              <SourceRef>\n                ./contacts\n              </SourceRef>\n"
        "              <MaxGUIDSize>\n                6\n              </MaxGUIDSize>\n"
        "            </DataStore>\n"
        "          </DevInf>\n"
        "        </Data>\n"
        "        <Data>\n"
        "          BEGIN:VCARD&#xD;\nN:&lt;A&amp;B&gt;&#xD;\n\n"
        "        </Data>\n"
        "      </Item>\n"
        "    </Results>\n"
        "  </SyncBody>\n"
        "</SyncML>\n");

    // Written again, the document goes back into opaque data byte for byte.
    EXPECT_EQ(SyncmlWbxml::encode(*document), package);
}

TEST(SyncmlWbxml, TakesTheVersionsTokensByPublicId)
{
    // TargetParent (0x3A) belongs to SyncML 1.2's page 0 and is read in a 1.1 package too; DevInf
    // token 0x1C is Size in 1.1 and MaxSize in 1.2.
    auto add_with_parent = elem(0x2D, elem(0x2B, elem(0x05, elem(0x14, elem(0x3A, elem(0x17, str_i("sms")))))));
    struct Case {
        Bytes bytes;
        WbxmlDtd dtd;
        std::string path;
    } cases[] {
        { cat({ syncml11_head, add_with_parent }), WbxmlDtd::SyncML11, "SyncBody/Add/Item/TargetParent/LocURI" },
        { cat({ { 0x02, 0xA4, 0x01, 0x6A, 0x00 }, add_with_parent }), WbxmlDtd::SyncML12, "SyncBody/Add/Item/TargetParent/LocURI" },
        { cat({ { 0x03, 0x9F, 0x54, 0x6A, 0x00 }, elem(0x0A, elem(0x1C, str_i("sms"))) }), WbxmlDtd::DevInf11, "Size" },
        { cat({ { 0x01, 0xA4, 0x02, 0x6A, 0x00 }, elem(0x0A, elem(0x1C, str_i("sms"))) }), WbxmlDtd::DevInf12, "MaxSize" },
    };
    // 0xA4 0x01 = 0x24*128 + 1 = 4609 selects SyncML 1.2, and 0xA4 0x02 = 4610 selects DevInf 1.2.
    // The DevInf cases also use WBXML versions 0x03 and 0x01, which must decode like 0x02.
    for (auto& test : cases) {
        std::string error;
        auto document = SyncmlWbxml::decode(test.bytes, &error);
        ASSERT_TRUE(document) << test.path << ": " << error;
        EXPECT_EQ(document->dtd, test.dtd);
        EXPECT_EQ(document->root.text_at(test.path), "sms") << test.path;
    }
}

// An entity names a code point; a surrogate is none, and written as UTF-8 it would give text no
// reader takes. It becomes the replacement character.
TEST(SyncmlWbxml, AnEntityOfASurrogateReadsAsTheReplacementCharacter)
{
    // ENTITY 0x83 0xB0 0x00 is 3*16384 + 0x30*128 + 0 = 55296 = U+D800, a lone high surrogate;
    // 0x81 0x69 is 233 = U+00E9.
    auto package = cat({ syncml11_head,
        elem(0x2D, elem(0x2C, elem(0x31, cat({ str_i("a"), { 0x02, 0x83, 0xB0, 0x00 }, str_i("b"), { 0x02, 0x81, 0x69 } })))) });
    std::string xml = xml_or_error(package);
    // The literal is split because a hex escape keeps reading hex digits, so \xBD followed by b
    // would form one escape; EF BF BD is U+FFFD in UTF-8.
    EXPECT_NE(xml.find("a\xEF\xBF\xBD"
                       "b\xC3\xA9"),
        std::string::npos)
        << xml;
    // ED A0 80 is what U+D800 would look like written as a three-byte UTF-8 sequence.
    EXPECT_EQ(xml.find("\xED\xA0\x80"), std::string::npos);
}

TEST(SyncmlWbxml, RefusesMalformedInputWithAReason)
{
    // The root opens with content (0x6D), followed by 200 Item opens (0x54) and no END. The depth
    // limit must trip before the data runs out, or the reason would be that the data ends early.
    auto nested = syncml11_head;
    nested.push_back(0x6D);
    nested.insert(nested.end(), 200, 0x54);
    // A 1,000-byte table string named 1,100 times would give 1.1 MB of text.
    auto expanding = cat({ { 0x02, 0x9F, 0x53, 0x6A, 0x87, 0x69 }, Bytes(1000, 'a'), { 0x00, 0x6D } });
    // The table length 0x87 0x69 = 7*128 + 105 = 1001 covers 1000 a's and their zero. Each STR_T
    // 0x83 0x00 repeats that 1000-byte string, so 1100 references reach 1,100,000 bytes, past
    // 1,048,576.
    for (int reference = 0; reference < 1100; ++reference)
        expanding.insert(expanding.end(), { 0x83, 0x00 });
    // END for the root, so the expansion is the only thing left to fail on.
    expanding.push_back(0x01);
    // Offsets are byte positions in the input. The six-byte integer is reported at offset 1, where
    // it starts. In the past-32-bits case, 0x90 leads five bytes, so its 0x10 lands at bit 32.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] {
        { "empty", {}, "offset 0: data ends early" },
        { "WBXML 1.0", { 0x00, 0x9F, 0x53, 0x6A, 0x00, 0x2D }, "version 0x00 not supported" },
        { "truncated mb_u_int32", { 0x02, 0x9F }, "offset 2: data ends early" },
        { "mb_u_int32 of six bytes", { 0x02, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, "offset 1: multi-byte integer longer than 5 bytes" },
        { "mb_u_int32 past 32 bits", { 0x02, 0x90, 0x80, 0x80, 0x80, 0x00 }, "beyond 32 bits" },
        { "unknown public id", { 0x02, 0x01, 0x6A, 0x00, 0x2D }, "public id 1 unknown" },
        { "public id offset past the table", { 0x02, 0x00, 0x05, 0x6A, 0x02, 'a', 0x00, 0x2D }, "offset 5 past the table" },
        { "string table past the data", { 0x02, 0x9F, 0x53, 0x6A, 0x09, 'a' }, "string table of 9 bytes runs past the data" },
        { "END without a start", cat({ syncml11_head, { 0x01 } }), "offset 5: token 0x01 where an element should begin" },
        { "unknown code page", cat({ syncml11_head, { 0x6D, 0x00, 0x02, 0x45, 0x01, 0x01 } }), "offset 7: code page 2 unknown" },
        { "MetInf page in a DevInf document", cat({ devinf11_head, { 0x00, 0x01, 0x4A, 0x01 } }), "code page 1 unknown" },
        { "reserved tag", cat({ syncml11_head, { 0x6D, 0x70, 0x01, 0x01 } }), "offset 6: tag 0x30 unknown on code page 0" },
        { "literal tag offset past the table", cat({ syncml11_head, { 0x44, 0x00, 0x01 } }), "string table offset 0 past the table" },
        { "attribute value without a name", cat({ syncml11_head, { 0xED, 0x03, 'x', 0x00, 0x01, 0x01 } }), "attribute token 0x03 unknown" },
        { "inline string without its zero", cat({ syncml11_head, { 0x6D, 0x03, 'a', 'b' } }), "inline string has no end" },
        { "opaque past the data", cat({ syncml11_head, { 0x6D, 0xC3, 0x05, 'a' } }), "opaque data of 5 bytes runs past the data" },
        { "entity beyond Unicode", cat({ syncml11_head, { 0x6D, 0x02, 0xC4, 0x80, 0x80, 0x00, 0x01 } }), "entity beyond Unicode" },
        { "processing instruction", cat({ syncml11_head, { 0x6D, 0x43 } }), "processing instructions are not read" },
        { "extension token", cat({ syncml11_head, { 0x6D, 0xC0, 0x01 } }), "token 0xC0 where an element should begin" },
        { "unclosed element", cat({ syncml11_head, { 0x6D, 0x6B, 0x01 } }), "data ends early" },
        { "data after the end", cat({ syncml11_head, { 0x2D, 0x2D } }), "offset 6: data after the document's end" },
        { "depth bomb", nested, "elements nested too deep" },
        { "string table expansion", expanding, "string table references give more than 1048576 bytes" },
    };
    // 0x70 is tag 0x30 with the content bit, read at offset 6 after the root byte. 0xED is tag
    // 0x2D with both bits, so STR_I comes where an attribute name belongs. The entity 0xC4 0x80
    // 0x80 0x00 is 0x44 shifted left by 21, far past U+10FFFF.
    for (auto& test : cases) {
        std::string error;
        EXPECT_FALSE(SyncmlWbxml::decode(test.bytes, &error)) << test.what;
        EXPECT_NE(error.find(test.reason), std::string::npos) << test.what << ": " << error;
    }
}

TEST(SyncmlWbxml, RefusesToEncodeWhatTheDocumentCannotHold)
{
    // The decoder finds no MetInf page in a DevInf document, and the encoder must refuse a MetInf
    // child there too.
    WbxmlDocument metinf_in_devinf { WbxmlDtd::DevInf11, 0x02, {} };
    metinf_in_devinf.root.page = WbxmlPage::DevInf;
    metinf_in_devinf.root.name = "DevInf";
    metinf_in_devinf.root.add_text(WbxmlPage::MetInf, "Type", "x");

    WbxmlDocument two_roots;
    two_roots.root.name = "SyncML";
    auto& data = two_roots.root.add(WbxmlPage::SyncML, "Data");
    // Document content is written as one embedded WBXML document, and two DevInf children would
    // give it two roots.
    data.content = WbxmlContent::Document;
    data.add(WbxmlPage::DevInf, "DevInf");
    data.add(WbxmlPage::DevInf, "DevInf");

    // Nothing is set, so the root has no name to encode.
    WbxmlDocument unnamed;

    for (auto* document : { &metinf_in_devinf, &two_roots, &unnamed }) {
        std::string error;
        EXPECT_FALSE(SyncmlWbxml::encode(*document, &error));
        // A refusal must come with a reason, not just a false result.
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
