#!/usr/bin/env bash
# Makes the MP4 and M4A test media in the folder given (Debian's ffmpeg) and, beside each file,
# what independent tools read from it: NAME.ref holds lines "tool.field=value" from ffprobe,
# mediainfo and exiftool, which the tests compare with the probe's record. Streams are named
# video, audio0, audio1... in the order ffprobe lists them.
set -euo pipefail
out=${1:?usage: make-mp4-media.sh FOLDER}
mkdir -p "$out"
cd "$out"

# Lengths lie halfway between whole seconds, so the encoders' padding never moves the whole seconds.
# H.264 is asked for 4:2:0 so that the encoder writes the High profile (100) and not the 4:4:4 one,
# and for a pixel aspect of 12:11, which the sequence parameter set carries as aspect_ratio_idc 2.
ffmpeg_quiet() { ffmpeg -nostdin -v error -y "$@"; }
picture() { echo "testsrc=d=$1:s=320x240:r=25"; }
tone() { echo "sine=f=$1:d=$2:r=$3"; }
h264=(-c:v libx264 -pix_fmt yuv420p -vf setsar=12/11)

ffmpeg_quiet -f lavfi -i "$(picture 3.5)" -f lavfi -i "$(tone 440 3.5 44100)" "${h264[@]}" -c:a aac -ac 2 avc-aac.mp4
# Two sound tracks, the second longer, at another rate and in one channel; the movie box comes
# before the media data.
ffmpeg_quiet -f lavfi -i "$(picture 3.5)" -f lavfi -i "$(tone 440 3.5 44100)" -f lavfi -i "$(tone 330 4.5 22050)" \
    -map 0 -map 1 -map 2 "${h264[@]}" -c:a aac -ac:a:0 2 -ac:a:1 1 -movflags +faststart two-audio.mp4
ffmpeg_quiet -f lavfi -i "$(picture 5.5)" -f lavfi -i "$(tone 440 2.5 48000)" "${h264[@]}" -c:a aac video-longer.mp4
# MPEG-4 visual: the aspect ratio is in the video object layer of the decoder's specific info.
ffmpeg_quiet -f lavfi -i "$(picture 2.5)" -f lavfi -i "$(tone 440 2.5 32000)" -c:v mpeg4 -vf setsar=12/11 -c:a aac mpeg4-aac.mp4
# The iPod muxer writes the audio-only brand "M4A ".
ffmpeg_quiet -f lavfi -i "$(tone 440 3.5 44100)" -c:a aac -f ipod audio.m4a
# QuickTime movies: the muxer writes AAC in a sound entry of version 1 (its esds inside a `wave`
# box), and a rate above 16 bits in one of version 2.
ffmpeg_quiet -f lavfi -i "$(tone 440 3.5 44100)" -c:a aac -f mov aac-v1.mov
ffmpeg_quiet -f lavfi -i "$(tone 440 3.5 96000)" -c:a pcm_s24le -f mov pcm-v2.mov
ffmpeg_quiet -f lavfi -i "$(tone 440 3.5 96000)" -c:a aac -ac 2 -f mov aac-v2.mov

for media in *.mp4 *.m4a *.mov; do
    {
        ffprobe -v error -show_entries format=duration -of default=nw=1 "$media" | sed 's/^/ffprobe.format_/'
        if [ -n "$(ffprobe -v error -select_streams v:0 -show_entries stream=index -of csv=p=0 "$media")" ]; then
            ffprobe -v error -select_streams v:0 -show_entries \
                stream=codec_tag_string,width,height,nb_frames,sample_aspect_ratio,avg_frame_rate,duration -of default=nw=1 "$media" |
                sed 's/^/ffprobe.video./'
            # The video bytes: the sizes of all its packets, which are the samples of its track.
            ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$media" |
                awk '{ sum += $1 } END { print "ffprobe.video.bytes=" sum }'
            mediainfo --Inform="Video;mediainfo.video.width=%Width%\nmediainfo.video.height=%Height%\nmediainfo.video.frame_rate=%FrameRate%\nmediainfo.video.frame_count=%FrameCount%\n" "$media"
        fi
        audio_streams=$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$media" | wc -l)
        echo "ffprobe.audio_streams=$audio_streams"
        for ((i = 0; i < audio_streams; i++)); do
            ffprobe -v error -select_streams "a:$i" -show_entries stream=sample_rate,channels,bits_per_sample,duration -of default=nw=1 "$media" |
                sed "s/^/ffprobe.audio$i./"
        done
        mediainfo --Inform="Audio;mediainfo.audio%StreamKindID%.sample_rate=%SamplingRate%\nmediainfo.audio%StreamKindID%.channels=%Channel(s)%\n" "$media"
        mediainfo --Inform="General;mediainfo.duration_ms=%Duration%\n" "$media"
        # exiftool reads the sample entries themselves; of several tracks it keeps the last one's.
        exiftool -s -s -QuickTime:MajorBrand# -QuickTime:SourceImageWidth -QuickTime:SourceImageHeight \
            -QuickTime:AudioChannels -QuickTime:AudioSampleRate -QuickTime:AudioBitsPerSample "$media" |
            sed -n 's/^\([A-Za-z]*\): \(..*\)$/exiftool.\1=\2/p'
    } >"$media.ref"
done
