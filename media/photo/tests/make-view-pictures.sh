#!/usr/bin/env bash
# Writes the pictures the photo view and the slide show are checked with into OUTDIR, made by
# ImageMagick and cjpeg: a 64 x 48 picture of four flat quarters (red, green / blue, white) in
# every format the viewer reads, orange pictures of 2 : 1 (a large one for the size reduction), a
# JPEG cut short after its frame header (its size reads, its pixels do not) and a progressive one
# cut short inside its scans (it opens, and fails only once it is decoded).
set -euo pipefail
out=${1:?usage: make-view-pictures.sh OUTDIR}
mkdir -p "$out"
cd "$out"
rm -f ./*.jpg ./*.jpeg ./*.png ./*.gif ./*.bmp ./*.ppm
for tool in convert cjpeg python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (see setup.sh)" >&2; exit 1; }
done

convert \( -size 32x24 xc:red xc:lime +append \) \( -size 32x24 xc:blue xc:white +append \) -append quad.ppm
cjpeg -quality 95 -sample 1x1 -outfile quad.jpg quad.ppm
cjpeg -quality 95 -sample 1x1 -progressive -outfile progressive.jpg quad.ppm
cp quad.jpg quad.jpeg
convert quad.ppm PNG24:quad.png
convert quad.ppm -depth 16 PNG48:quad16.png
convert quad.ppm GIF:quad.gif
convert quad.ppm BMP3:quad.bmp
convert -size 3200x1600 xc:orange PNG24:wide.png
convert -size 320x160 xc:orange PNG24:orange.png
python3 - <<'PY'
data = open("quad.jpg", "rb").read()
cut = data.index(b"\xff\xc4")  # the first Huffman table follows the frame header
open("damaged.jpg", "wb").write(data[:cut])
data = open("progressive.jpg", "rb").read()
open("cut-progressive.jpg", "wb").write(data[:len(data) // 2])
PY
rm -f progressive.jpg
rm -f ./*.ppm
