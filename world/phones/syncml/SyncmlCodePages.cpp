/*
 * Maps WBXML tag tokens to element names and back, for SyncML packages and device information
 * documents, and ties each DTD to its public identifier number and name. Each page's names sit in
 * an array indexed from token 0x05, since WBXML keeps the tokens below that for its global codes;
 * an empty entry marks a reserved token. page_of and page_index decide which pages a DTD may use.
 * tokens_of picks the array for a DTD and page, and tag_name and tag_token read that array.
 */
#include "world/phones/syncml/SyncmlCodePages.h"

#include <array>
#include <span>

namespace kivo {

namespace {

constexpr uint8_t first_token = 0x05;

// SyncML page 0: the 1.1 tokens up to MoreData (0x34), then the 1.2 additions. 0x30 is reserved.
constexpr std::array<std::string_view, 0x3D - first_token> syncml_tokens {
    "Add", "Alert", "Archive", "Atomic", "Chal", "Cmd", "CmdID", "CmdRef", "Copy", "Cred", "Data",
    "Delete", "Exec", "Final", "Get", "Item", "Lang", "LocName", "LocURI", "Map", "MapItem", "Meta",
    "MsgID", "MsgRef", "NoResp", "NoResults", "Put", "Replace", "RespURI", "Results", "Search",
    "Sequence", "SessionID", "SftDel", "Source", "SourceRef", "Status", "Sync", "SyncBody",
    "SyncHdr", "SyncML", "Target", "TargetRef", "", "VerDTD", "VerProto", "NumberOfChanges",
    "MoreData", "Field", "Filter", "Record", "FilterType", "SourceParent", "TargetParent", "Move",
    "Correlator"
};

// MetInf page 1: 1.1 up to MaxObjSize (0x15), then 1.2's FieldLevel.
constexpr std::array<std::string_view, 0x17 - first_token> metinf_tokens {
    "Anchor", "EMI", "Format", "FreeID", "FreeMem", "Last", "Mark", "MaxMsgSize", "Mem", "MetInf",
    "Next", "NextNonce", "SharedMem", "Size", "Type", "Version", "MaxObjSize", "FieldLevel"
};

// DevInf page 0 of 1.1 (up to SupportLargeObjs, 0x2A).
constexpr std::array<std::string_view, 0x2B - first_token> devinf11_tokens {
    "CTCap", "CTType", "DataStore", "DataType", "DevID", "DevInf", "DevTyp", "DisplayName", "DSMem",
    "Ext", "FwV", "HwV", "Man", "MaxGUIDSize", "MaxID", "MaxMem", "Mod", "OEM", "ParamName",
    "PropName", "Rx", "Rx-Pref", "SharedMem", "Size", "SourceRef", "SwV", "SyncCap", "SyncType",
    "Tx", "Tx-Pref", "ValEnum", "VerCT", "VerDTD", "XNam", "XVal", "UTC", "SupportNumberOfChanges",
    "SupportLargeObjs"
};

// DevInf page 0 of 1.2: Size became MaxSize, and the property and filter elements came (0x2F is
// unassigned).
constexpr std::array<std::string_view, 0x35 - first_token> devinf12_tokens {
    "CTCap", "CTType", "DataStore", "DataType", "DevID", "DevInf", "DevTyp", "DisplayName", "DSMem",
    "Ext", "FwV", "HwV", "Man", "MaxGUIDSize", "MaxID", "MaxMem", "Mod", "OEM", "ParamName",
    "PropName", "Rx", "Rx-Pref", "SharedMem", "MaxSize", "SourceRef", "SwV", "SyncCap", "SyncType",
    "Tx", "Tx-Pref", "ValEnum", "VerCT", "VerDTD", "XNam", "XVal", "UTC", "SupportNumberOfChanges",
    "SupportLargeObjs", "Property", "PropParam", "MaxOccur", "NoTruncate", "", "Filter-Rx",
    "FilterCap", "FilterKeyword", "FieldLevel", "SupportHierarchicalSync"
};

std::span<const std::string_view> tokens_of(WbxmlDtd dtd, WbxmlPage page)
{
    switch (page) {
    case WbxmlPage::SyncML:
        return syncml_tokens;
    case WbxmlPage::MetInf:
        return metinf_tokens;
    case WbxmlPage::DevInf:
        // Only the DevInf page depends on the DTD's version.
        if (dtd == WbxmlDtd::DevInf12)
            return devinf12_tokens;
        return devinf11_tokens;
    }
    // This is reached only with a value outside the enum. The empty span makes every lookup on it
    // fail.
    return {};
}

struct PublicIdentifier {
    WbxmlDtd dtd;
    uint32_t id;
    std::string_view name;
};

constexpr std::array<PublicIdentifier, 4> public_identifiers { {
    { WbxmlDtd::SyncML11, 0xFD3, "-//SYNCML//DTD SyncML 1.1//EN" },
    { WbxmlDtd::SyncML12, 0x1201, "-//SYNCML//DTD SyncML 1.2//EN" },
    { WbxmlDtd::DevInf11, 0xFD4, "-//SYNCML//DTD DevInf 1.1//EN" },
    { WbxmlDtd::DevInf12, 0x1202, "-//SYNCML//DTD DevInf 1.2//EN" },
} };

} // namespace

std::optional<WbxmlDtd> SyncmlCodePages::dtd_of_public_id(uint32_t id)
{
    for (auto& identifier : public_identifiers) {
        if (identifier.id == id)
            return identifier.dtd;
    }
    return {};
}

std::optional<WbxmlDtd> SyncmlCodePages::dtd_of_public_name(std::string_view name)
{
    for (auto& identifier : public_identifiers) {
        if (identifier.name == name)
            return identifier.dtd;
    }
    return {};
}

uint32_t SyncmlCodePages::public_id(WbxmlDtd dtd)
{
    for (auto& identifier : public_identifiers) {
        if (identifier.dtd == dtd)
            return identifier.id;
    }
    // Gives 0 for a DTD that has no entry in the table.
    return 0;
}

std::optional<WbxmlPage> SyncmlCodePages::page_of(WbxmlDtd dtd, uint8_t page_index)
{
    // Device information DTDs have page 0 only; packages have pages 0 and 1.
    if (is_device_information(dtd))
        return page_index == 0 ? std::optional(WbxmlPage::DevInf) : std::nullopt;
    if (page_index == 0)
        return WbxmlPage::SyncML;
    if (page_index == 1)
        return WbxmlPage::MetInf;
    return {};
}

std::optional<uint8_t> SyncmlCodePages::page_index(WbxmlDtd dtd, WbxmlPage page)
{
    if (is_device_information(dtd))
        return page == WbxmlPage::DevInf ? std::optional<uint8_t>(0) : std::nullopt;
    if (page == WbxmlPage::SyncML)
        return 0;
    if (page == WbxmlPage::MetInf)
        return 1;
    return {};
}

std::string_view SyncmlCodePages::tag_name(WbxmlDtd dtd, WbxmlPage page, uint8_t token)
{
    auto tokens = tokens_of(dtd, page);
    // Tokens below 0x05 or past the array give empty, the same as a reserved entry. In DevInf 1.1,
    // 0x1C is index 23, "Size"; on the SyncML page, 0x3D is index 56, one past the end.
    if (token < first_token || token - first_token >= static_cast<int>(tokens.size()))
        return {};
    return tokens[token - first_token];
}

std::optional<uint8_t> SyncmlCodePages::tag_token(WbxmlDtd dtd, WbxmlPage page, std::string_view name)
{
    // An empty name would match a reserved entry, so it is refused first.
    if (name.empty())
        return {};
    auto tokens = tokens_of(dtd, page);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == name)
            return static_cast<uint8_t>(first_token + i);
    }
    return {};
}

std::string_view SyncmlCodePages::xml_namespace(WbxmlDtd dtd, WbxmlPage page)
{
    switch (page) {
    case WbxmlPage::SyncML:
        // Only the SyncML 1.2 DTD gets the 1.2 namespace; every other DTD on this page gets the
        // 1.1 one.
        return dtd == WbxmlDtd::SyncML12 ? "SYNCML:SYNCML1.2" : "SYNCML:SYNCML1.1";
    case WbxmlPage::MetInf:
        return "syncml:metinf";
    case WbxmlPage::DevInf:
        return "syncml:devinf";
    }
    return {};
}

} // namespace kivo
