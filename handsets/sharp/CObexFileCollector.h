#pragma once

// What a file download collects: the file's data across the phone's replies in a Kitbase shared
// buffer, which the manager opens by its name and handle and frees once it has written the file.
// The buffer grows by doubling, so a large file is not copied whole at every part, and always has
// room for two zero bytes after the data.

#include "libraries/phonedriver/PhoneDriver.h"

#include <span>

class CObexFileCollector {
public:
    CObexFileCollector() = default;
    ~CObexFileCollector();
    CObexFileCollector(const CObexFileCollector&) = delete;
    CObexFileCollector& operator=(const CObexFileCollector&) = delete;

    // Frees the data held and forgets the final flag; each first GET of a file starts so.
    void Reset();
    // Makes room for a file of the size its listing gave, so that it need not grow part by part;
    // without room it grows as the parts come.
    void Reserve(size_t expected);
    // Reads one reply (as CObexGetCollector does), making room for the size a Length header before
    // the first data announces; 26 when the buffer cannot grow.
    DriverResult Take(BYTE code, std::span<const BYTE> headers);
    // Hands the data to the record: its size, a token of the data and its two zero bytes, the
    // buffer's name and handle. The collector keeps nothing of it; an empty download hands over
    // nothing.
    void HandOver(FileEntryEx& record);

    bool Final() const { return m_bFinal; }
    size_t Size() const { return m_nSize; }

private:
    DriverResult Append(std::span<const BYTE> body);
    bool Grow(size_t capacity);

    BYTE* m_pData = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nSize = 0;
    WCHAR m_szName[260] = {};
    HANDLE m_hMapping = nullptr;
    bool m_bFinal = false;
};
