#pragma once

// A transport stream's PSI/SI tables as libdvbpsi, an independent decoder, reads them: the PAT, the
// PMTs it names, and on the PIDs 0x10 to 0x14 the NIT, SDT, EIT and TDT/TOT, with every descriptor
// copied out, and each complaint libdvbpsi makes about a section (a CRC, a length, a discontinuity).

#include "world/broadcast/Sections.h"

// libdvbpsi's headers use the types these declare, so they come first, apart from the sorted rest.
#include <dvbpsi/dvbpsi.h>

#include <dvbpsi/descriptor.h>
#include <dvbpsi/dr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kivo::libdvbpsi {

struct Descriptor {
    uint8_t tag;
    Bytes data;
};
struct Event {
    uint8_t table_id;
    uint16_t service_id;
    uint16_t id;
    uint64_t start;
    uint32_t duration;
    uint8_t running_status;
    std::vector<Descriptor> descriptors;
};
struct Decoded {
    std::map<uint16_t, uint16_t> programs; // program number -> PMT PID
    uint16_t pat_ts_id = 0;
    struct Es {
        uint8_t type;
        uint16_t pid;
        std::vector<Descriptor> descriptors;
    };
    std::map<uint16_t, std::pair<uint16_t, std::vector<Es>>> pmts;    // program -> PCR PID, streams
    std::map<uint16_t, std::pair<bool, std::vector<Descriptor>>> sdt; // service -> EIT flags, descriptors
    uint16_t sdt_ts_id = 0;
    uint16_t sdt_onid = 0;
    std::vector<Descriptor> nit_network, nit_stream;
    std::vector<Event> events;
    std::set<std::pair<uint8_t, uint16_t>> eit_tables; // table id, service
    std::vector<uint64_t> tdt;
    std::vector<std::pair<uint64_t, std::vector<Descriptor>>> tot;
    std::vector<std::string> errors;
};

// The tables of `stream`; the PMTs are those of the first PAT in it.
Decoded decode_tables(const Bytes& stream);

// libdvbpsi's decoders take a descriptor of their own.
template<typename Result>
Result decode(const Descriptor& d, Result* (*decoder)(dvbpsi_descriptor_t*))
{
    dvbpsi_descriptor_t* copy = dvbpsi_NewDescriptor(d.tag, static_cast<uint8_t>(d.data.size()), const_cast<uint8_t*>(d.data.data()));
    Result* decoded = decoder(copy);
    EXPECT_TRUE(decoded) << "descriptor 0x" << std::hex << int(d.tag) << " does not decode";
    Result result {};
    if (decoded)
        result = *decoded;
    dvbpsi_DeleteDescriptors(copy);
    return result;
}

// The extended event descriptor's text lies outside libdvbpsi's record, so it is copied out first.
struct ExtendedPiece {
    int number;
    std::string language, text;
};
ExtendedPiece decode_extended(const Descriptor& d);

// The `skip`+1-th descriptor with `tag`, or null.
const Descriptor* find(const std::vector<Descriptor>& descriptors, uint8_t tag, size_t skip = 0);

} // namespace kivo::libdvbpsi
