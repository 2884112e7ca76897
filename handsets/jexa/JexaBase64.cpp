// Base64 in the standard alphabet of RFC 4648 with "=" padding: file names and, on request, file
// data travel in it.

#include "handsets/jexa/JexaBase64.h"

#include "handsets/jexa/Jexa.h"

#include <vector>

namespace {

constexpr char g_Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a character of the alphabet, 64 for "=", -1 for any other.
int ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 64;
    return -1;
}

} // namespace

JexaDecoded JexaDecode(const char* text, unsigned char* destination, int textLength, int destinationSize)
{
    JexaDecoded decoded;
    if (!text || !destination)
        return decoded;
    char quartet[4];
    int held = 0;
    for (int i = 0; i < textLength; ++i) {
        if (ValueOf(text[i]) < 0)
            continue;
        quartet[held++] = text[i];
        if (held < 4)
            continue;
        held = 0;
        int values[4];
        for (int k = 0; k < 4; ++k)
            values[k] = ValueOf(quartet[k]) & 63;
        // A quartet gives three bytes, fewer when its third or fourth character is padding, and
        // nothing when padding stands in its first two.
        int bytes = 3;
        if (quartet[0] == '=' || quartet[1] == '=')
            bytes = 0;
        else if (quartet[2] == '=')
            bytes = 1;
        else if (quartet[3] == '=')
            bytes = 2;
        unsigned int word = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        for (int k = 0; k < bytes; ++k) {
            if (decoded.count >= destinationSize) {
                decoded.full = true;
                return decoded;
            }
            destination[decoded.count++] = static_cast<unsigned char>(word >> (16 - 8 * k));
        }
        if (bytes < 3 || quartet[3] == '=')
            break;
    }
    return decoded;
}

void LG_EncryptBuffer(const unsigned char* source, char* destination, int count, int destinationSize)
{
    if (count < 1 || !source || !destination || destinationSize < JexaBase64Room(count))
        return;
    int out = 0;
    for (int i = 0; i < count; i += 3) {
        int left = count - i;
        unsigned int word = source[i] << 16;
        if (left > 1)
            word |= source[i + 1] << 8;
        if (left > 2)
            word |= source[i + 2];
        destination[out++] = g_Alphabet[(word >> 18) & 63];
        destination[out++] = g_Alphabet[(word >> 12) & 63];
        destination[out++] = left > 1 ? g_Alphabet[(word >> 6) & 63] : '=';
        destination[out++] = left > 2 ? g_Alphabet[word & 63] : '=';
    }
    destination[out] = 0;
}

int LG_DecryptBuffer(const char* text, unsigned char* destination, int textLength, int destinationSize)
{
    JexaDecoded decoded = JexaDecode(text, destination, textLength, destinationSize);
    return decoded.full ? -1 : decoded.count;
}

void LG_EncryptText(const unsigned char* text, char* destination, int destinationSize)
{
    if (!text || !destination)
        return;
    // The units with the zero unit, each turned from ZolCommon's order (high byte first) to the
    // handset's (low byte first).
    int units = UnicodeLength(text) + 1;
    std::vector<unsigned char> swapped(static_cast<size_t>(units) * 2);
    for (int i = 0; i < units; ++i) {
        swapped[2 * i] = text[2 * i + 1];
        swapped[2 * i + 1] = text[2 * i];
    }
    LG_EncryptBuffer(swapped.data(), destination, units * 2, destinationSize);
}

void LG_DecryptText(const char* text, unsigned char* destination, int destinationSize)
{
    if (!text || !destination || destinationSize < 1)
        return;
    int length = 0;
    while (text[length])
        ++length;
    JexaDecoded decoded = JexaDecode(text, destination, length + 1, destinationSize);
    // Only whole units that were decoded are turned, up to the first zero unit; the text is then
    // ended within the destination, whatever the handset sent.
    int units = decoded.count / 2;
    int unit = 0;
    for (; unit < units; ++unit) {
        unsigned char low = destination[2 * unit];
        unsigned char high = destination[2 * unit + 1];
        destination[2 * unit] = high;
        destination[2 * unit + 1] = low;
        if (!low && !high)
            return;
    }
    int room = destinationSize / 2;
    if (room == 0) {
        destination[0] = 0;
        return;
    }
    int end = unit < room ? unit : room - 1;
    destination[2 * end] = 0;
    destination[2 * end + 1] = 0;
}
