#pragma once

// Base64 decoding that tells how far it got, for the exports that must stay within what was
// decoded.

#include <cstddef>

struct JexaDecoded {
    int count = 0;     // bytes written
    bool full = false; // stopped because the destination was full
};

JexaDecoded JexaDecode(const char* text, unsigned char* destination, int textLength, int destinationSize);
