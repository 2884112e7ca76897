/*
 * Converts bytes to Base64 text and back with the standard 64-character alphabet and "=" padding.
 * encode packs each group of up to three bytes into a 24-bit number and writes it as four 6-bit
 * characters. decode rebuilds each quartet's 24 bits and keeps as many bytes as its padding
 * allows.
 */
#include "world/phones/vobject/Base64Text.h"

namespace kivo {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A character's 6-bit value is its index in the alphabet; anything else, "=" included, gives -1.
int value_of(char c)
{
    auto at = alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

std::string Base64Text::encode(std::span<const uint8_t> bytes)
{
    std::string text;
    // Four characters for every started group of three bytes, e.g. 4 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        // With one byte left, two characters and "=="; with two left, three characters and "=".
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> Base64Text::decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        // Only the last quartet may hold padding, and only in its third and fourth places.
        bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                // A pad still shifts the group, so the real bits stay in the top bytes.
                group <<= 6;
                continue;
            }
            int value = value_of(c);
            // A character after padding, or outside the alphabet.
            if (value < 0 || padding > 0)
                return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        // One pad drops the last byte, two pads the last two.
        if (padding < 2)
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<uint8_t>(group));
    }
    return bytes;
}

} // namespace kivo
