#pragma once

// The probe of Ogg files: claims every file that starts with an Ogg page and reads an Ogg Vorbis
// file's channels, rates, comments and duration into the record. An Ogg file of another codec is
// claimed without a result, which ends the chain.

#include "player/MediaInfo.h"

int ProbeOgg(_tag_MEDIA_INFO& info, HANDLE file);
