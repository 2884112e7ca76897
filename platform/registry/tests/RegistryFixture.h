/*
 * Test helpers for the registry: a fixture that owns a device and can stop it and start it again
 * over the same root directory. The free functions read and write one value through the public
 * Reg* calls and build the little-endian byte forms the tests compare against. read_value and
 * write_value each open and close their own key, so they leave no handle behind.
 */
#pragma once

#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/WideText.h"
#include "platform/include/registry/RegistryApi.h"
#include "platform/kernel/HostFiles.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kivo::test {

// A device whose root survives it, so that a test can stop it and start it again over the same
// registry file.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = make_test_device();
        m_root = m_device->root();
    }

    void restart()
    {
        // The old device is destroyed before the new one is made, so whatever it writes at its end
        // is on disk before the new device reads the file.
        m_device.reset();
        m_device = std::make_unique<Device>(Device::Options { m_root, {}, false });
    }

    Registry& registry() { return m_device->component<Registry>(); }

    std::string file_text()
    {
        // A missing file reads as empty text.
        return read_host_file(m_root / Registry::file_name).value_or(std::string());
    }

    void write_file(std::string_view text)
    {
        // Binary mode keeps the bytes exactly as given, including CR LF pairs and byte-order
        // marks.
        std::ofstream file(m_root / Registry::file_name, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::unique_ptr<Device> m_device;
    std::filesystem::path m_root;
};

struct StoredValue {
    // Starts as not found, so a key that fails to open is reported like a missing value.
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

inline StoredValue read_value(HKEY root, const char16_t* path, const char16_t* name)
{
    StoredValue stored;
    HKEY key = nullptr;
    stored.result = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
    if (stored.result != ERROR_SUCCESS)
        return stored;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and size; the second fills a
    // buffer of that size.
    stored.result = RegQueryValueEx(key, name, nullptr, &stored.type, nullptr, &size);
    if (stored.result == ERROR_SUCCESS) {
        stored.data.resize(size);
        stored.result = RegQueryValueEx(key, name, nullptr, nullptr, stored.data.data(), &size);
    }
    RegCloseKey(key);
    return stored;
}

inline LONG write_value(HKEY root, const char16_t* path, const char16_t* name, DWORD type, std::vector<uint8_t> data)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return result;
}

// Builds UTF-16LE bytes, low byte first, plus a two-byte zero when terminated: u"GX-7" gives 4 × 2
// + 2 = 10 bytes.
inline std::vector<uint8_t> text_bytes(std::u16string_view text, bool terminated = true)
{
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminated)
        bytes.insert(bytes.end(), { 0, 0 });
    return bytes;
}

inline std::vector<uint8_t> dword_bytes(DWORD value)
{
    // Little-endian: 0x10002 gives 02 00 01 00.
    return { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
}

} // namespace kivo::test
