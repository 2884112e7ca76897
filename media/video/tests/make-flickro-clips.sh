#!/usr/bin/env bash
# Makes the video player's test films in the folder given (Debian's ffmpeg): films of test
# pictures with a tone, as MP4 (H.264 with AAC) and WMV (Windows Media Video 8 with Windows Media
# Audio 2), a damaged copy, a film whose key frames lie 4 s apart and one with a key frame only at
# its start. Lengths lie halfway between
# whole seconds, so the encoders' padding never moves the whole seconds.
set -euo pipefail
out=${1:?usage: make-flickro-clips.sh FOLDER}
mkdir -p "$out"
cd "$out"

ffmpeg_quiet() { ffmpeg -nostdin -v error -y "$@"; }
# A key frame every 12 pictures, so that a seek lands within half a second of where it was asked.
h264() { ffmpeg_quiet -f lavfi -i "testsrc=d=$2:s=$3:r=25" -f lavfi -i "sine=f=$4:d=$2:r=44100" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -c:a aac -ac 2 "$1"; }

h264 one.mp4 3.5 160x90 440
h264 two.mp4 4.5 160x90 550
h264 wide.mp4 30.5 640x360 330
h264 standard.mp4 3.5 320x240 660
ffmpeg_quiet -f lavfi -i "testsrc=d=5.5:s=160x120:r=25" -f lavfi -i "sine=f=660:d=5.5:r=44100" \
    -c:v wmv2 -g 12 -c:a wmav2 -b:a 64k -f asf three.wmv
# The index of an MP4 comes after its pictures: cut in half, the film has none and cannot be read.
size=$(stat -c %s two.mp4)
head -c $((size / 2)) two.mp4 >damaged.mp4
# Pictures alone, key frames at 0, 4 and 8 s: a seek to 9.5 s lands 1.5 s short, and 3 s further
# passes the end.
ffmpeg_quiet -f lavfi -i "testsrc=d=10.5:s=160x90:r=25" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -x264-params keyint=100:min-keyint=100:scenecut=0 -an sparse.mp4
# Pictures alone, 14.5 s, a key frame only at the start: every seek lands back at 0.
ffmpeg_quiet -f lavfi -i "testsrc=d=14.5:s=160x90:r=25" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -x264-params keyint=1000:min-keyint=1000:scenecut=0 -an single.mp4
