#pragma once

// What the GET requests of the module collect: the object's data across the phone's replies,
// kept followed by two zero bytes so that text reads as ended in either width, and whether the
// final reply came. Listings and the device-information object land here.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstddef>
#include <span>
#include <vector>

class CObexGetCollector {
public:
    // The most an object may hold; more gives 26, so a phone that never ends an object cannot
    // grow it without end.
    explicit CObexGetCollector(size_t nMaxSize);

    // Forgets the data and the final flag; each first GET of an object starts so.
    void Reset();
    // Reads one reply: Continue (0x90) and Success (0xA0) walk the headers to the Body or
    // End-of-Body and append its data. 1 with data or, on Success, without a body; 22 for an empty
    // End-of-Body on Success; 16 for a Continue without a body, a header cut short or running past
    // the reply, or an unexpected code; 21 for Bad Request; 26 when the data cannot grow.
    DriverResult Take(BYTE code, std::span<const BYTE> headers);

    bool Final() const { return m_bFinal; }
    size_t Size() const { return m_nSize; }
    // The data, followed by two zero bytes.
    const BYTE* Data() const { return m_data.data(); }

private:
    DriverResult Append(std::span<const BYTE> body);

    size_t m_nMaxSize;
    std::vector<BYTE> m_data { 0, 0 };
    size_t m_nSize = 0;
    bool m_bFinal = false;
};
