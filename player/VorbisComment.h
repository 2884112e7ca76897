#pragma once

// One field of a Vorbis comment list, as Ogg Vorbis and FLAC files carry them: "TITLE=", "ARTIST=",
// "ALBUM=", "TRACKNUMBER=" and "GENRE=" in any letter case, the value UTF-8.

#include "player/MediaInfo.h"

#include <cstdint>
#include <span>

// Stores the comment's value in its slot when its name is one of the five; a later field of the same
// name replaces an earlier one. Only the first 12 bytes are compared, which hold every name.
void ReadVorbisCommentField(_tag_MEDIA_INFO& info, std::span<const uint8_t> comment);
