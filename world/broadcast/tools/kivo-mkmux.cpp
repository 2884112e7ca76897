// kivo-mkmux [--time YYYY-MM-DDTHH:MM:SS[Z]] DESCRIPTION OUT.ts SECONDS: writes SECONDS of the
// multiplex a description makes, starting at that UTC time, else at the host's present one. With
// a time, the same description gives the same bytes on every run.

#include "world/broadcast/MultiplexDescription.h"
#include "world/broadcast/Sections.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Splits seconds since 1970 UTC into a calendar time, and needs a non-negative count because / and
// % truncate toward zero. Day 0 (1970-01-01) was a Thursday, and (0 + 4) % 7 = 4 with Sunday as 0.
// For example, 86399 gives day 0 at 23:59:59.
SYSTEMTIME system_time(int64_t unix_seconds, unsigned milliseconds)
{
    int year = 0;
    unsigned month = 0, day = 0;
    const int64_t days = unix_seconds / 86400;
    kivo::civil_from_days(days, year, month, day);
    const int64_t second_of_day = unix_seconds % 86400;
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>((days + 4) % 7);
    time.wHour = static_cast<WORD>(second_of_day / 3600);
    time.wMinute = static_cast<WORD>(second_of_day / 60 % 60);
    time.wSecond = static_cast<WORD>(second_of_day % 60);
    time.wMilliseconds = static_cast<WORD>(milliseconds);
    return time;
}

// "2026-03-14T12:00:00", with an optional "Z" (UTC either way), or a blank in the T's place;
// seconds since 1970 UTC.
std::optional<int64_t> unix_seconds_of(const char* text)
{
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    // %n stores how many characters were used so the rest can be checked, and it does not add to
    // the 7 that sscanf returns.
    int used = 0;
    if (std::sscanf(text, "%4d-%2u-%2u%c%2u:%2u:%2u%n", &year, &month, &day, &separator, &hour, &minute, &second, &used) != 7)
        return std::nullopt;
    std::string tail = text + used;
    // Only a T or a blank may separate date and time, and only nothing or a single "Z" may follow
    // the seconds, so "12:00:00+01" is refused.
    if ((separator != 'T' && separator != ' ') || (!tail.empty() && tail != "Z") || year < 1970 || year > 9999 || month < 1
        || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // February is given 29 here, and the next line takes that day back from years that are not
    // leap years. For example, 2100-02-29 is refused because 2100 is divisible by 100 but not by
    // 400.
    static const unsigned month_days[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > month_days[month - 1] || (month == 2 && day == 29 && !leap))
        return std::nullopt;
    return kivo::days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<int64_t> start_time;
    // --time is recognised only as the first argument, and only when there are exactly six
    // arguments. Shifting argv by two afterwards gives the remaining arguments the same positions
    // with or without it.
    if (argc == 6 && std::string(argv[1]) == "--time") {
        start_time = unix_seconds_of(argv[2]);
        if (!start_time) {
            std::fprintf(stderr, "kivo-mkmux: --time takes a UTC time such as 2026-03-14T12:00:00Z, not '%s'\n", argv[2]);
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: kivo-mkmux [--time YYYY-MM-DDTHH:MM:SS[Z]] DESCRIPTION OUT.ts SECONDS\n");
        return 2;
    }
    char* end = nullptr;
    const double seconds = std::strtod(argv[3], &end);
    // !(seconds > 0) also refuses NaN. An empty argument parses as 0 and is refused too, and *end
    // refuses trailing text such as "10s".
    if (*end != '\0' || !(seconds > 0) || seconds > 86400) {
        std::fprintf(stderr, "kivo-mkmux: SECONDS must be a number above 0 and at most 86400\n");
        return 2;
    }
    std::string error;
    auto source = kivo::open_multiplex_description(argv[1], error);
    if (!source) {
        std::fprintf(stderr, "kivo-mkmux: %s\n", error.c_str());
        return 1;
    }

    const std::string target = argv[2];
    const std::string temporary = target + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "kivo-mkmux: cannot write %s\n", temporary.c_str());
        return 1;
    }
    const uint64_t rate = source->bits_per_second();
    // The duration becomes a whole number of packets, rounded down: 10 s at 3,000,000 bit/s is
    // 30,000,000 / 1504 = 19946 packets of 188 bytes.
    const uint64_t total = static_cast<uint64_t>(seconds * static_cast<double>(rate) / (kivo::ts_packet_size * 8));
    // At 3,000,000 bit/s this is 1994 / 10 = 199 packets. The floor of 1 keeps the loop moving at
    // rates under 15,040 bit/s, where the division gives 0.
    const uint64_t chunk = std::max<uint64_t>(1, rate / (kivo::ts_packet_size * 8) / 10); // about 100 ms
    const int64_t start = start_time ? *start_time : static_cast<int64_t>(std::time(nullptr));
    bool written = true;
    std::vector<uint8_t> packets;
    for (uint64_t done = 0; done < total && written; done += chunk) {
        // The clock passed to the source follows the packets already made, not the host's clock,
        // which is why a given --time repeats byte for byte. For example, 1994 packets at
        // 3,000,000 bit/s is 1994 × 1504 × 1000 / 3,000,000 = 999 ms.
        const uint64_t elapsed_ms = done * kivo::ts_packet_size * 8 * 1000 / rate;
        packets.clear();
        // The last chunk is cut to the packets still owed, so exactly total packets are asked for.
        source->read(std::min(chunk, total - done), system_time(start + static_cast<int64_t>(elapsed_ms / 1000), elapsed_ms % 1000), packets);
        written = std::fwrite(packets.data(), 1, packets.size(), file) == packets.size();
    }
    // fclose flushes the buffered data, so its failure counts as a failed write too.
    written = (std::fclose(file) == 0) && written;
    // The target name appears only after a complete write. On any failure the .part file is
    // deleted instead.
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "kivo-mkmux: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
