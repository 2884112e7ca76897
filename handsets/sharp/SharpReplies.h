#pragma once

// How the module reads the handsets' OBEX replies (the headers after the 3-byte response header):
// the data a GET reply carries, what a put reply says about the object it made, and the plain
// answers of aborts and deletes.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct SharpGetReply {
    // 1 with the body (possibly empty, or none on a Success without one); 22 for an empty
    // End-of-Body on Success; 16 for a Continue without a body, a header whose length is below 3 or
    // runs past the reply, or an unexpected code; 21 for Bad Request.
    DriverResult result = DRV_UNKNOWN_RESPONSE;
    // Success (0xA0): the object's last reply.
    bool final = false;
    // The Body's or End-of-Body's data: its length less the 3 header bytes, whatever follows it.
    std::span<const BYTE> body;
    // The object's whole size, when a Length header came before the body.
    std::optional<uint32_t> length;
};

// Walks the headers to the first Body or End-of-Body; the others are passed over by the length
// their id's class gives.
SharpGetReply SharpReadGetReply(BYTE code, std::span<const BYTE> headers);

// A put reply: Continue and a Success without headers give 1. On Success the first header decides:
// Name — with `nameGivesId` a name beginning with "telecom/pb/" gives the digits after it as the
// object's id (1), other names 16; Description 27; Application Parameters of tag 0 and length 4 give
// the value in decimal as the id (1), others 1; any other header 1. Bad Request and Forbidden: the
// first header's text looked up among the handset's refusal texts (21 without a header); Internal
// Server Error 26; anything else 16. `id` changes only when the reply names the object.
DriverResult SharpReadPutReply(BYTE code, std::span<const BYTE> headers, bool nameGivesId, std::string& id);

// An ABORT's or a plain delete's reply: Continue and Success 1, Bad Request 21, else 16.
DriverResult SharpReadSimpleReply(BYTE code);
