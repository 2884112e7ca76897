#pragma once

// The +CMS ERROR numbers the handsets answer with, and their texts: the message service failures
// of 3GPP TS 27.005 3.2.5 with the RP causes of TS 24.011 (below 128) and the TP failure causes of
// TS 23.040 (128 to 255) it takes in. The texts are worded as the handsets' firmware words them,
// which ATgen and Jexa both show: among them "SIM SMS storage full" (208), "Memory Capacity
// Exceede" (211) and "no CNMA acknowledgement expected" (340).

#include <cstdint>

// 64-byte rows, as the device keeps them; the texts fit in 59 characters. A row of code -1 ends
// the table.
struct AtErrorRow {
    int32_t code;
    char text[60];
};
static_assert(sizeof(AtErrorRow) == 64);

inline constexpr AtErrorRow at_cms_errors[] = {
    { 1, "Unassigned (unallocated) number" },
    { 8, "Operator determined barring" },
    { 10, "Call barred" },
    { 21, "Short message transfer rejected" },
    { 27, "Destination out of service" },
    { 28, "Unidentified subscriber" },
    { 29, "Facility rejected" },
    { 30, "Unknown subscriber" },
    { 38, "Network out of order" },
    { 41, "Temporary failure" },
    { 42, "Congestion" },
    { 47, "Resources unavailable, unspecified" },
    { 50, "Requested facility not subscribed" },
    { 69, "Requested facility not implemented" },
    { 81, "Invalid short message transfer reference value" },
    { 95, "Semantically incorrect message" },
    { 96, "Invalid mandatory information" },
    { 97, "Message type non-existent or not implemented" },
    { 98, "Message not compatible with short message protocol state" },
    { 99, "Information element non-existent or not implemented" },
    { 111, "Protocol error, unspecified" },
    { 127, "Interworking, unspecified" },
    { 128, "Telematic interworking not supported" },
    { 129, "Short message Type 0 not supported" },
    { 130, "Cannot replace short message" },
    { 143, "Unspecified TP-PID error" },
    { 144, "Data coding scheme (alphabet) not supported" },
    { 145, "Message class not supported" },
    { 159, "Unspecified TP-DCS error" },
    { 160, "Command cannot be actioned" },
    { 161, "Command unsupported" },
    { 175, "Unspecified TP-Command error" },
    { 176, "TPDU not supported" },
    { 192, "SC busy" },
    { 193, "No SC subscription" },
    { 194, "SC system failure" },
    { 195, "Invalid SME address" },
    { 196, "Destination SME barred" },
    { 197, "SM Rejected-Duplicate SM" },
    { 198, "TP-VPF not supported" },
    { 199, "TP-VP not supported" },
    { 208, "SIM SMS storage full" },
    { 209, "No SMS storage capability in SIM" },
    { 210, "Error in MS" },
    { 211, "Memory Capacity Exceede" },
    { 212, "SIM Application Toolkit Busy" },
    { 255, "Unspecified error cause" },
    { 300, "ME failure" },
    { 301, "SMS service of ME reserved" },
    { 302, "operation not allowed" },
    { 303, "operation not supported" },
    { 304, "invalid PDU mode parameter" },
    { 305, "invalid text mode parameter" },
    { 310, "SIM not inserted" },
    { 311, "SIM PIN required" },
    { 312, "PH-SIM PIN required" },
    { 313, "SIM failure" },
    { 314, "SIM busy" },
    { 315, "SIM wrong" },
    { 316, "SIM PUK required" },
    { 317, "SIM PIN2 required" },
    { 318, "SIM PUK2 required" },
    { 320, "memory failure" },
    { 321, "invalid memory index" },
    { 322, "memory full" },
    { 330, "SMSC address unknown" },
    { 331, "no network service" },
    { 332, "network timeout" },
    { 340, "no CNMA acknowledgement expected" },
    { 500, "unknown error" },
    { -1, "" },
};
