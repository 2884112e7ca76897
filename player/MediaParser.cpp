#include "player/MediaParser.h"

#include "player/ape/ApeProbe.h"
#include "player/asf/AsfProbe.h"
#include "player/flac/FlacProbe.h"
#include "player/image/ImageProbe.h"
#include "player/mp4/Mp4Probe.h"
#include "player/mpegaudio/MpegAudioProbe.h"
#include "player/ogg/OggProbe.h"
#include "player/programstream/ProgramStreamProbe.h"
#include "player/riff/RiffProbe.h"

namespace {

// The chain in its fixed order: the first probe that claims a file ends it.
constexpr FormatProbe probe_chain[] = {
    ProbeImage, // JPEG, GIF, BMP, PNG
    ProbeRiff,  // AVI and WAV (a WAV file runs on through the rest of the chain)
    ProbeMp4,
    ProbeAsf, // WMA and WMV
    ProbeOgg,
    ProbeMpegProgramStream, // MPEG-1 system and MPEG-2 program streams
    ProbeMpegAudio,         // MPEG audio with ID3 tags and the Xing header, and ADTS AAC
    ProbeFlac,              // FLAC, also behind an ID3v2 tag
    ProbeApe,               // Monkey's Audio
};
} // namespace

CMediaParser::CMediaParser()
    : m_info(new_media_info())
{
}

CMediaParser::~CMediaParser()
{
    close();
}

void CMediaParser::close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

HRESULT CMediaParser::Open(LPCWSTR path)
{
    close();
    m_file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        HRESULT failure = HRESULT_FROM_WIN32(GetLastError());
        return failure != S_OK ? failure : E_FAIL;
    }
    Probe(m_file);
    return S_OK;
}

int CMediaParser::Probe(HANDLE file)
{
    for (FormatProbe probe : probe_chain) {
        if (probe(m_info, file))
            return 1;
    }
    return 0;
}

int CImageParser::Probe(HANDLE file)
{
    return ProbeImage(m_info, file);
}
