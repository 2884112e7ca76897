/*
 * Resolves a WBXML document's public identifier, given as a number or as text, to a Document that
 * pairs a vocabulary (SyncML or device information) with a minor version 0 to 2. That Document
 * then selects the tag names and the namespace for each code page. Callers resolve the Document
 * first and pass it to tag_name and namespace_name. The tag tables are indexed by token minus
 * 0x05, and the static_asserts check anchor tokens at compile time.
 */
#include "libraries/tagcodec/WbxmlCodePages.h"

#include <array>
#include <cctype>

namespace kivo {

namespace {

// Tokens below 0x05 are WBXML's global tokens, so each table's slot 0 holds token 0x05; for
// example, Final's 0x12 sits at index 13.
constexpr uint8_t first_tag = 0x05;

// SyncML, code page 0: 1.0 and 1.1 up to MoreData, 1.2 from Field on; 0x30 is reserved.
// The tokens 1.2 adds, here and in the two tables below, are not confirmed by the 1.2 documents'
// own token tables (docs/obex-wbxml.md).
constexpr std::array<const char*, 0x3C - first_tag + 1> syncml_page = {
    "Add", "Alert", "Archive", "Atomic", "Chal", "Cmd", "CmdID", "CmdRef", "Copy", "Cred", "Data", "Delete", "Exec", "Final",
    "Get", "Item", "Lang", "LocName", "LocURI", "Map", "MapItem", "Meta", "MsgID", "MsgRef", "NoResp", "NoResults", "Put",
    "Replace", "RespURI", "Results", "Search", "Sequence", "SessionID", "SftDel", "Source", "SourceRef", "Status", "Sync",
    "SyncBody", "SyncHdr", "SyncML", "Target", "TargetRef", nullptr, "VerDTD", "VerProto", "NumberOfChanges", "MoreData",
    "Field", "Filter", "Record", "FilterType", "SourceParent", "TargetParent", "Move", "Correlator"
};

// MetInf, code page 1 of a SyncML document; FieldLevel is 1.2's.
constexpr std::array<const char*, 0x16 - first_tag + 1> metinf_page = {
    "Anchor", "EMI", "Format", "FreeID", "FreeMem", "Last", "Mark", "MaxMsgSize", "Mem", "MetInf", "Next", "NextNonce",
    "SharedMem", "Size", "Type", "Version", "MaxObjSize", "FieldLevel"
};

// The device information, code page 0 of its own document: 1.0 up to XVal, 1.1 adds UTC and the
// two Support flags, 1.2 the rest (0x2F unused); 1.2 calls 0x1C MaxSize.
constexpr std::array<const char*, 0x34 - first_tag + 1> devinf_page = {
    "CTCap", "CTType", "DataStore", "DataType", "DevID", "DevInf", "DevTyp", "DisplayName", "DSMem", "Ext", "FwV", "HwV", "Man",
    "MaxGUIDSize", "MaxID", "MaxMem", "Mod", "OEM", "ParamName", "PropName", "Rx", "Rx-Pref", "SharedMem", "Size", "SourceRef",
    "SwV", "SyncCap", "SyncType", "Tx", "Tx-Pref", "ValEnum", "VerCT", "VerDTD", "XNam", "XVal", "UTC", "SupportNumberOfChanges",
    "SupportLargeObjs", "Property", "PropParam", "MaxOccur", "NoTruncate", nullptr, "Filter-Rx", "FilterCap", "FilterKeyword",
    "FieldLevel", "SupportHierarchicalSync"
};

// Anchors: tokens the SyncML engine's own writers use, each at its place in the tables above.
constexpr std::string_view at(const auto& page, uint8_t token)
{
    // The index is unchecked, and only the static_asserts below call this, with tokens inside the
    // tables.
    return page[token - first_tag];
}
// An entry inserted or dropped shifts every later token and fails the build. A non-null back()
// proves the initializer list fills the array, since missing trailing elements would be nullptr.
static_assert(at(syncml_page, 0x12) == "Final" && at(syncml_page, 0x2D) == "SyncML" && at(syncml_page, 0x32) == "VerProto");
static_assert(at(syncml_page, 0x3A) == "TargetParent" && syncml_page.back() != nullptr);
static_assert(at(metinf_page, 0x0C) == "MaxMsgSize" && at(metinf_page, 0x13) == "Type" && metinf_page.back() != nullptr);
static_assert(at(devinf_page, 0x0A) == "DevInf" && at(devinf_page, 0x26) == "XNam" && at(devinf_page, 0x2A) == "SupportLargeObjs");
static_assert(devinf_page.back() != nullptr);

template<size_t N>
const char* name_in(const std::array<const char*, N>& page, uint8_t identity)
{
    // Gives null below 0x05 and past the table; for example, the SyncML table holds 56 names, so
    // 0x3D gives index 56 and null. The reserved slots also give null through their table entry.
    if (identity < first_tag || identity - first_tag >= static_cast<int>(N))
        return nullptr;
    return page[identity - first_tag];
}

// Tries every start position and compares byte by byte without regard to case. The casts to
// unsigned char keep tolower's argument in range.
bool contains_ignoring_case(std::string_view text, std::string_view word)
{
    for (size_t at = 0; at + word.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < word.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

} // namespace

// Gives nullopt for any other identifier, so the caller can try the public text instead.
std::optional<WbxmlCodePages::Document> WbxmlCodePages::by_public_id(uint32_t id)
{
    switch (id) {
    case 0xFD1:
        return Document { Vocabulary::SyncML, 0 };
    case 0xFD3:
        return Document { Vocabulary::SyncML, 1 };
    case 0x1201:
        return Document { Vocabulary::SyncML, 2 };
    case 0xFD2:
        return Document { Vocabulary::DevInf, 0 };
    case 0xFD4:
        return Document { Vocabulary::DevInf, 1 };
    case 0x1203:
        return Document { Vocabulary::DevInf, 2 };
    default:
        return std::nullopt;
    }
}

// DevInf is tested before SyncML, and text naming neither gives nullopt. Without " 1.0" or " 1.2",
// minor keeps the Document's default.
std::optional<WbxmlCodePages::Document> WbxmlCodePages::by_public_text(std::string_view text)
{
    Document document;
    if (contains_ignoring_case(text, "DTD DevInf"))
        document.vocabulary = Vocabulary::DevInf;
    else if (!contains_ignoring_case(text, "DTD SyncML"))
        return std::nullopt;
    if (contains_ignoring_case(text, " 1.0"))
        document.minor = 0;
    else if (contains_ignoring_case(text, " 1.2"))
        document.minor = 2;
    return document;
}

const char* WbxmlCodePages::tag_name(const Document& document, uint8_t page, uint8_t identity)
{
    if (document.vocabulary == Vocabulary::DevInf) {
        if (page != 0)
            return nullptr;
        // From 1.2 on, token 0x1C, which the table names Size at index 23, is read as MaxSize.
        if (identity == 0x1C && document.minor >= 2)
            return "MaxSize";
        return name_in(devinf_page, identity);
    }
    // SyncML documents use only page 0 (SyncML) and page 1 (MetInf); any other page gives null.
    switch (page) {
    case 0:
        return name_in(syncml_page, identity);
    case 1:
        return name_in(metinf_page, identity);
    default:
        return nullptr;
    }
}

const char* WbxmlCodePages::namespace_name(const Document& document, uint8_t page)
{
    if (document.vocabulary == Vocabulary::DevInf)
        return page == 0 ? "syncml:devinf" : nullptr;
    // Indexed by the document's minor version, so minor 2 gives the 1.2 namespace.
    static const char* const syncml[] = { "SYNCML:SYNCML1.0", "SYNCML:SYNCML1.1", "SYNCML:SYNCML1.2" };
    switch (page) {
    case 0:
        return syncml[document.minor];
    case 1:
        return "syncml:metinf";
    default:
        return nullptr;
    }
}

} // namespace kivo
