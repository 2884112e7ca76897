#!/usr/bin/env bash
# Makes FILE, a recorded multiplex of six television services as FFmpeg writes one (each with a
# test picture of its own and a tone), for the preview's script: 32 seconds at 30 Mbit/s, some 120 MB,
# the size of a recording someone brings, which the radio must read once and not at every tune.
set -euo pipefail
out=${1:?usage: make-preview-recording.sh FILE}
command -v ffmpeg >/dev/null || { echo "missing ffmpeg (see setup.sh)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
inputs=() maps=() programs=()
index=0
for source in testsrc testsrc2 smptebars rgbtestsrc yuvtestsrc pal75bars; do
    inputs+=(-f lavfi -i "$source=d=32:s=160x120:r=25")
    maps+=(-map "$index:v" -map 6:a)
    programs+=(-program "title=Recorded $((index + 1)):st=$((2 * index)):st=$((2 * index + 1))")
    index=$((index + 1))
done
ffmpeg -nostdin -v error -y "${inputs[@]}" -f lavfi -i "sine=f=440:d=32" "${maps[@]}" \
    -c:v mpeg2video -b:v 500k -c:a mp2 -b:a 64k "${programs[@]}" -muxrate 30000000 -f mpegts "$scratch/recording.ts"
# Made beside its place and moved there whole, so a stopped build leaves none half written.
mv "$scratch/recording.ts" "$out"
