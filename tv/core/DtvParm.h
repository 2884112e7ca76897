#pragma once

#include <cstddef>
#include <cstdint>

// The record of "NAND\DTV.PAR": eleven little-endian signed 32-bit values, stored as they lie in
// memory behind the parameter-file header.
struct DtvParm {
    int32_t mode;               // 1 TV, 2 radio; a stored 0 is taken as TV when the player starts
    int32_t firstTvPosition;    // list position (from 0) of the first TV service after a scan; -1 none
    int32_t firstRadioPosition; // the same for the first radio service
    int32_t area;               // index into AreaTable, for the channel scan
    int32_t volume;             // 0 to 25
    int32_t brightness;         // screen brightness level 0 to 5
    int32_t antenna;            // 1 external, 0 internal
    int32_t audioChannelMode;   // 0 stereo, 1 left, 2 right
    int32_t language;           // 0 Chinese, 1 English
    int32_t timeZone;           // index into TimeZoneTable
    int32_t mute;               // 1 muted, 0 not

    static constexpr DtvParm defaults() { return { 1, -1, -1, 0, 12, 3, 0, 0, 0, 13, 0 }; }
};
static_assert(sizeof(DtvParm) == 44);
static_assert(offsetof(DtvParm, area) == 12 && offsetof(DtvParm, timeZone) == 36 && offsetof(DtvParm, mute) == 40);

// The file the player keeps its settings in.
inline constexpr const char16_t* DTV_PARM_FILE_NAME = u"NAND\\DTV.PAR";
