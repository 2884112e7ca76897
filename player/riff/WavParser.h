#pragma once

// The audio format of a WAV file: the first "fmt " chunk within the file's first 2048 bytes after
// the RIFF header. No duration and no tags are taken from a WAV file.

#include "player/MediaInfo.h"

#include <cstdint>

// S_OK with the record's audio fields, status and format set; E_FAIL (the record untouched) for a
// file under 2048 bytes or without a format chunk where it is looked for.
HRESULT ParseWav(_tag_MEDIA_INFO& info, HANDLE file, uint64_t file_size);
