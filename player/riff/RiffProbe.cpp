/*
 * Recognizes a RIFF file by its first bytes. An AVI form is parsed and claimed, with 1 returned
 * whatever the parse gives. A WAVE form is parsed, but 0 is returned, so the rest of the chain
 * still probes it.
 */
#include "player/riff/RiffProbe.h"

#include "player/ProbeFile.h"
#include "player/riff/AviParser.h"
#include "player/riff/WavParser.h"

#include <cstring>
#include <memory>
#include <new>

int ProbeRiff(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size || std::memcmp(head, "RIFF", 4) != 0)
        return 0;
    // The form type follows "RIFF" and the four-byte size.
    const uint8_t* form = head + 8;
    if (std::memcmp(form, "AVI ", 4) == 0) {
        info.file_size = recorded_file_size(*size);
        // A failed parse leaves the record as it was: the file is claimed without a result.
        if (auto parser = std::unique_ptr<AviParser>(new (std::nothrow) AviParser(file, *size)))
            parser->Parse(info);
        return 1;
    }
    if (std::memcmp(form, "WAVE", 4) == 0) {
        info.file_size = recorded_file_size(*size);
        ParseWav(info, file, *size);
    }
    // Reached for WAVE whether or not ParseWav succeeded, and for any other form.
    return 0;
}
