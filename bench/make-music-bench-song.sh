#!/usr/bin/env bash
# Makes the song the music benchmark plays, in the folder given (Debian's ffmpeg and lame): two
# minutes of a chord with a little noise at 44.1 kHz stereo, encoded at a constant 128 kbit/s, as a
# card's "Music/bench.mp3" would hold it. A song made earlier is kept if it is that long.
set -euo pipefail
out=${1:?usage: make-music-bench-song.sh FOLDER}
seconds=120
if [ -f "$out/bench.mp3" ]; then
    made=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/bench.mp3" || true)
    made=${made%.*}
    [[ $made =~ ^[0-9]+$ ]] && ((made >= seconds - 1)) && exit 0
fi
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "sine=f=440:d=$seconds:r=44100" -f lavfi -i "sine=f=554:d=$seconds:r=44100" \
    -f lavfi -i "anoisesrc=d=$seconds:c=pink:a=0.05:r=44100" -filter_complex amix=inputs=3 -ac 2 "$scratch/song.wav"
lame --quiet --cbr -b 128 "$scratch/song.wav" "$scratch/bench.mp3"
mv "$scratch/bench.mp3" "$out/bench.mp3"
