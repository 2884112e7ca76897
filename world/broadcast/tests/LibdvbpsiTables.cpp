/*
 * Runs a transport stream through libdvbpsi in two passes. first_programs reads PID 0 only until
 * the first PAT names its programs. decode_tables then attaches a PAT decoder, one PMT decoder per
 * program and a demux on PIDs 0x10, 0x11, 0x12 and 0x14, and pushes each whole packet to its PID's
 * handle. The callbacks fill one Decoded, copying descriptors out before each table is deleted,
 * and every handle is detached and deleted after the last packet.
 */
#include "world/broadcast/tests/LibdvbpsiTables.h"
#include "platform/chipfilters/TransportPacket.h"

// libdvbpsi's headers use the types these declare, so they come first, apart from the sorted rest.
#include <dvbpsi/psi.h>

#include <dvbpsi/demux.h>
#include <dvbpsi/eit.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
#include <dvbpsi/sdt.h>
#include <dvbpsi/tot.h>

namespace kivo::libdvbpsi {

namespace {

// Copies each descriptor's tag and bytes along libdvbpsi's list, so they outlive the table that
// the callbacks delete right after; a null list gives an empty vector.
std::vector<Descriptor> copy_descriptors(dvbpsi_descriptor_t* descriptor)
{
    std::vector<Descriptor> out;
    for (; descriptor; descriptor = descriptor->p_next)
        out.push_back({ descriptor->i_tag, Bytes(descriptor->p_data, descriptor->p_data + descriptor->i_length) });
    return out;
}

// Only error-level messages are kept, in the Decoded that decode_tables stores in each handle's
// p_sys; the handle of first_programs is made without this callback.
void on_message(dvbpsi_t* handle, const dvbpsi_msg_level_t level, const char* message)
{
    if (level == DVBPSI_MSG_ERROR)
        static_cast<Decoded*>(handle->p_sys)->errors.push_back(message);
}

} // namespace

ExtendedPiece decode_extended(const Descriptor& d)
{
    dvbpsi_descriptor_t* copy = dvbpsi_NewDescriptor(d.tag, static_cast<uint8_t>(d.data.size()), const_cast<uint8_t*>(d.data.data()));
    dvbpsi_extended_event_dr_t* decoded = dvbpsi_DecodeExtendedEventDr(copy);
    EXPECT_TRUE(decoded) << "extended event descriptor does not decode";
    // If decoding fails the test is marked failed and the piece stays at number -1 with empty
    // texts. Otherwise the three language bytes and the text are copied into strings before the
    // descriptor is deleted.
    ExtendedPiece piece { -1, "", "" };
    if (decoded)
        piece = { decoded->i_descriptor_number, std::string(reinterpret_cast<const char*>(decoded->i_iso_639_code), 3),
            std::string(reinterpret_cast<const char*>(decoded->i_text), static_cast<size_t>(decoded->i_text_length)) };
    dvbpsi_DeleteDescriptors(copy);
    return piece;
}

const Descriptor* find(const std::vector<Descriptor>& descriptors, uint8_t tag, size_t skip)
{
    // skip counts down only on matching tags. With skip 1, the first match turns it to 0 and the
    // second match is returned; too few matches give null.
    for (const Descriptor& d : descriptors)
        if (d.tag == tag && skip-- == 0)
            return &d;
    return nullptr;
}

namespace {

// The 13-bit PID: the low five bits of byte 1 followed by byte 2.
uint16_t pid_of(const Bytes& stream, size_t offset) { return static_cast<uint16_t>(((stream[offset + 1] & 0x1F) << 8) | stream[offset + 2]); }

void attach_pat(dvbpsi_t* handle, Decoded& result)
{
    dvbpsi_pat_attach(
        handle, [](void* data, dvbpsi_pat_t* pat) {
            auto* r = static_cast<Decoded*>(data);
            // Only the first PAT with programs is kept, so programs and pat_ts_id come from the
            // same table; every PAT is still deleted.
            if (r->programs.empty()) {
                r->pat_ts_id = pat->i_ts_id;
                for (auto* p = pat->p_first_program; p; p = p->p_next)
                    r->programs[p->i_number] = p->i_pid;
            }
            dvbpsi_pat_delete(pat);
        },
        &result);
}

// The programs of the first PAT, so that the PMTs can be listened for from the stream's start.
std::map<uint16_t, uint16_t> first_programs(const Bytes& stream)
{
    Decoded scratch;
    dvbpsi_t* handle = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    attach_pat(handle, scratch);
    // Stops as soon as a PAT with programs is delivered, so the PMT decoders can be attached
    // before the main pass pushes its first packet.
    for (size_t offset = 0; offset + ts_packet_size <= stream.size() && scratch.programs.empty(); offset += ts_packet_size)
        if (pid_of(stream, offset) == 0)
            dvbpsi_packet_push(handle, const_cast<uint8_t*>(&stream[offset]));
    dvbpsi_pat_detach(handle);
    dvbpsi_delete(handle);
    return scratch.programs;
}

} // namespace

Decoded decode_tables(const Bytes& stream)
{
    Decoded result;
    std::map<uint16_t, dvbpsi_t*> handles;
    // One handle per PID, each with p_sys set to result so that on_message can record its errors;
    // the map later routes packets and chooses how each handle is detached.
    auto handle = [&](uint16_t pid) {
        dvbpsi_t* h = dvbpsi_new(on_message, DVBPSI_MSG_ERROR);
        h->p_sys = &result;
        handles[pid] = h;
        return h;
    };
    attach_pat(handle(0), result);
    std::set<uint16_t> pmt_pids;
    for (auto [program, pid] : first_programs(stream)) {
        // Program 0 names the NIT's PID; a PMT PID is listened for once.
        if (program == 0 || !pmt_pids.insert(pid).second)
            continue;
        dvbpsi_pmt_attach(
            handle(pid), program, [](void* data, dvbpsi_pmt_t* pmt) {
                auto* r = static_cast<Decoded*>(data);
                std::vector<Decoded::Es> streams;
                for (auto* es = pmt->p_first_es; es; es = es->p_next)
                    streams.push_back({ es->i_type, es->i_pid, copy_descriptors(es->p_first_descriptor) });
                // A later version of a program's PMT replaces the earlier one.
                r->pmts[pmt->i_program_number] = { pmt->i_pcr_pid, streams };
                dvbpsi_pmt_delete(pmt);
            },
            &result);
    }
    auto subtable = [](dvbpsi_t* h, uint8_t table, uint16_t extension, void* data) {
        // The demux calls this for each table id and extension it meets. Only the SDT, NIT, EIT
        // present/following and schedule, TDT and TOT ids below get a decoder; any other table is
        // left undecoded.
        if (table == 0x42) {
            dvbpsi_sdt_attach(
                h, table, extension, [](void* d, dvbpsi_sdt_t* sdt) {
                    auto* r = static_cast<Decoded*>(d);
                    r->sdt_ts_id = sdt->i_extension;
                    r->sdt_onid = sdt->i_network_id;
                    for (auto* s = sdt->p_first_service; s; s = s->p_next)
                        r->sdt[s->i_service_id] = { s->b_eit_schedule && s->b_eit_present, copy_descriptors(s->p_first_descriptor) };
                    dvbpsi_sdt_delete(sdt);
                },
                data);
        } else if (table == 0x40) {
            dvbpsi_nit_attach(
                h, table, extension, [](void* d, dvbpsi_nit_t* nit) {
                    auto* r = static_cast<Decoded*>(d);
                    r->nit_network = copy_descriptors(nit->p_first_descriptor);
                    if (nit->p_first_ts)
                        r->nit_stream = copy_descriptors(nit->p_first_ts->p_first_descriptor);
                    dvbpsi_nit_delete(nit);
                },
                data);
        } else if (table == 0x4E || (table >= 0x50 && table <= 0x5F)) {
            dvbpsi_eit_attach(
                h, table, extension, [](void* d, dvbpsi_eit_t* eit) {
                    auto* r = static_cast<Decoded*>(d);
                    // Events are appended for every table delivered, without merging, while
                    // eit_tables records each table id and service once.
                    r->eit_tables.insert({ eit->i_table_id, eit->i_extension });
                    for (auto* e = eit->p_first_event; e; e = e->p_next)
                        r->events.push_back({ eit->i_table_id, eit->i_extension, e->i_event_id, e->i_start_time, e->i_duration,
                            e->i_running_status, copy_descriptors(e->p_first_descriptor) });
                    dvbpsi_eit_delete(eit);
                },
                data);
        } else if (table == 0x70 || table == 0x73) {
            dvbpsi_tot_attach(
                h, table, extension, [](void* d, dvbpsi_tot_t* tot) {
                    auto* r = static_cast<Decoded*>(d);
                    if (tot->i_table_id == 0x70)
                        r->tdt.push_back(static_cast<uint64_t>(tot->i_utc_time));
                    else
                        r->tot.push_back({ static_cast<uint64_t>(tot->i_utc_time), copy_descriptors(tot->p_first_descriptor) });
                    dvbpsi_tot_delete(tot);
                },
                data);
        }
    };
    for (uint16_t pid : { 0x10, 0x11, 0x12, 0x14 })
        dvbpsi_AttachDemux(handle(static_cast<uint16_t>(pid)), subtable, &result);

    // Only whole packets are pushed, so a trailing partial packet is dropped; packets of PIDs
    // without a handle are skipped.
    for (size_t offset = 0; offset + ts_packet_size <= stream.size(); offset += ts_packet_size) {
        auto found = handles.find(pid_of(stream, offset));
        if (found != handles.end())
            dvbpsi_packet_push(found->second, const_cast<uint8_t*>(&stream[offset]));
    }
    for (auto& [pid, h] : handles) {
        // Each handle is detached with the call that matches how it was attached, then deleted;
        // PID 0 is tested before the PMT PIDs.
        if (pid == 0)
            dvbpsi_pat_detach(h);
        else if (pmt_pids.count(pid))
            dvbpsi_pmt_detach(h);
        else
            dvbpsi_DetachDemux(h);
        dvbpsi_delete(h);
    }
    return result;
}

} // namespace kivo::libdvbpsi
