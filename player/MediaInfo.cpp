/*
 * Value-initialisation zeroes every field except status and genre_index, which are set below.
 */
#include "player/MediaInfo.h"

_tag_MEDIA_INFO new_media_info()
{
    _tag_MEDIA_INFO info {};
    info.status = 1;
    info.genre_index = -1;
    return info;
}
