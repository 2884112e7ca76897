#!/usr/bin/env bash
# Makes the media some scripts put on the card themselves, in the scripts' data folder FOLDER, with
# Debian's ffmpeg, ImageMagick and cjpeg (see setup.sh): a film of 14.5 s whose only key frame is
# its start (every seek in it lands back at 0), a JPEG of 1600 x 1200 in one flat orange and a
# progressive JPEG of 2048 x 1536 cut short in its scans (it opens, and fails only once it is
# decoded).
set -euo pipefail
out=${1:?usage: make-script-media.sh FOLDER}
for tool in ffmpeg convert cjpeg; do
    command -v "$tool" >/dev/null || { echo "missing $tool (see setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=d=14.5:s=320x180:r=25" \
    -f lavfi -i "sine=f=440:beep_factor=4:d=14.5:r=44100" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -x264-params keyint=1000:min-keyint=1000:scenecut=0 -c:a aac -b:a 96k -ac 2 "$scratch/one-key-frame.mp4"
mv "$scratch/one-key-frame.mp4" "$out/one-key-frame.mp4"

convert -size 1600x1200 xc:'#e08020' "$scratch/flat.ppm"
cjpeg -quality 92 -outfile "$scratch/flat-orange.jpg" "$scratch/flat.ppm"
mv "$scratch/flat-orange.jpg" "$out/flat-orange.jpg"

convert -size 2048x1536 gradient:'#204080-#80c0e0' "$scratch/picture.ppm"
cjpeg -quality 92 -progressive -outfile "$scratch/whole.jpg" "$scratch/picture.ppm"
head -c $(($(stat -c %s "$scratch/whole.jpg") / 2)) "$scratch/whole.jpg" >"$scratch/cut-progressive.jpg"
mv "$scratch/cut-progressive.jpg" "$out/cut-progressive.jpg"
