#!/usr/bin/env bash
# Writes the JPEG decoder's test pictures into OUTDIR: gradients with noise written by cjpeg in
# every layout the decoder reads (sampling factors, grey, RGB, qualities, optimised tables,
# progressive scripts with successive approximation, restart intervals), and beside each NAME.jpg
# djpeg's decodes with the fast integer transform and replicated chroma, the independent
# reference: NAME.ref at full size, NAME-8.ref at 1/8 and NAME-scaled-N.ref at N/8 (N 2 to 7),
# each a PPM or PGM. Flat pictures of the
# sizes the output fitting is checked with, and pictures the decoder must refuse, come without
# references.
set -euo pipefail
out=${1:?usage: make-jpeg-corpus.sh OUTDIR}
for tool in cjpeg djpeg jpegtran convert python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (see setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
cd "$out"
rm -f ./*.jpg ./*.ppm ./*.pgm ./*.txt

# Gradients in all three colours with noise (deterministic; grey ones mix red and green), and the
# rotation fixture: 3 x 2 cells of 16 x 16 pixels, each its own colour.
python3 - <<'EOF'
import random

def write(path, kind, width, height, pixels):
    with open(path, 'wb') as f:
        f.write(b'%s\n%d %d\n255\n' % (b'P5' if kind == 'grey' else b'P6', width, height))
        f.write(pixels)

def gradient(width, height, kind, noise=8):
    rng = random.Random(width * 7919 + height)
    clip = lambda v: 0 if v < 0 else 255 if v > 255 else v
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            red = x * 255 // max(1, width - 1)
            green = y * 255 // max(1, height - 1)
            blue = 255 - (x + y) * 255 // max(1, width + height - 2)
            shared = rng.randint(-noise, noise)
            values = [clip(v + shared + rng.randint(-noise // 3, noise // 3)) for v in (red, green, blue)]
            if kind == 'grey':
                pixels.append((3 * values[0] + values[1]) // 4)
            else:
                pixels.extend(values)
    write('%s-%dx%d.%s' % (kind, width, height, 'pgm' if kind == 'grey' else 'ppm'), kind, width, height, pixels)

gradient(203, 157, 'rgb')
gradient(203, 157, 'grey')
gradient(100, 75, 'rgb')
gradient(64, 48, 'rgb')
gradient(240, 160, 'rgb', 4)

colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255)]
cells = bytearray()
for y in range(32):
    for x in range(48):
        cells.extend(colours[(y // 16) * 3 + x // 16])
write('cells-48x32.ppm', 'rgb', 48, 32, cells)
EOF

cat >scans-interleaved.txt <<'EOF'
0,1,2: 0-0, 0, 2;
0,1,2: 0-0, 2, 1;
0: 1-9, 0, 2;
0: 10-63, 0, 2;
1: 1-63, 0, 1;
2: 1-63, 0, 1;
0,1,2: 0-0, 1, 0;
0: 1-63, 2, 1;
0: 1-63, 1, 0;
1: 1-63, 1, 0;
2: 1-63, 1, 0;
EOF
cat >scans-separate.txt <<'EOF'
0: 0-0, 0, 1;
1: 0-0, 0, 1;
2: 0-0, 0, 1;
0: 1-5, 0, 1;
0: 6-63, 0, 1;
1: 1-63, 0, 0;
2: 1-63, 0, 0;
0: 0-0, 1, 0;
1: 0-0, 1, 0;
2: 0-0, 1, 0;
0: 1-63, 1, 0;
EOF

# Pictures with references: name, source, cjpeg options.
while read -r name source options; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    cjpeg $options -outfile "$name.jpg" "$source"
done <<'EOF'
sample-1x1 rgb-203x157.ppm -sample 1x1 -quality 85
sample-2x1 rgb-203x157.ppm -sample 2x1 -quality 85
sample-2x2 rgb-203x157.ppm -sample 2x2 -quality 85
sample-1x2 rgb-203x157.ppm -sample 1x2 -quality 85
sample-4x1 rgb-203x157.ppm -sample 4x1 -quality 85
grey rgb-203x157.ppm -grayscale
grey-source grey-203x157.pgm -quality 90
grey-2x2 grey-203x157.pgm -sample 2x2
rgb rgb-203x157.ppm -rgb
quality-5 rgb-100x75.ppm -quality 5 -baseline
quality-25 rgb-100x75.ppm -quality 25
quality-50 rgb-100x75.ppm -quality 50
quality-75 rgb-100x75.ppm -quality 75
quality-95 rgb-100x75.ppm -quality 95
quality-100 rgb-100x75.ppm -quality 100
optimize rgb-100x75.ppm -optimize
sixteen-bit-tables rgb-100x75.ppm -quality 5 -progressive
progressive rgb-203x157.ppm -progressive
progressive-grey grey-203x157.pgm -progressive
progressive-2x1 rgb-100x75.ppm -progressive -sample 2x1
approximation rgb-203x157.ppm -scans scans-interleaved.txt
approximation-separate rgb-100x75.ppm -scans scans-separate.txt -restart 2B
restart-rows rgb-203x157.ppm -restart 1
restart-3-mcus rgb-203x157.ppm -restart 3B
restart-progressive rgb-203x157.ppm -progressive -restart 1
restart-grey grey-203x157.pgm -restart 3B
small-64x48 rgb-64x48.ppm -quality 90
scaling rgb-240x160.ppm -quality 90 -sample 1x1
cells cells-48x32.ppm -quality 100 -sample 1x1
EOF
# Restart markers in every scan of a progressive picture, and in its interleaved DC scan.
jpegtran -progressive -restart 1 -outfile transcoded.jpg sample-2x2.jpg

for picture in *.jpg; do
    name=${picture%.jpg}
    djpeg -dct fast -nosmooth -pnm -outfile "$name.ref" "$picture"
    djpeg -dct fast -nosmooth -scale 1/8 -pnm -outfile "$name-8.ref" "$picture"
    for n in 2 3 4 5 6 7; do
        djpeg -dct fast -nosmooth -scale "$n/8" -pnm -outfile "$name-scaled-$n.ref" "$picture"
    done
done

# Flat pictures of the sizes the fitting is checked with (the picture's content does not matter).
for size in 1920x1088 1921x1088 4000x3000 1x500 40x65500 65500x8 1001x751; do
    python3 -c 'import sys; w, h = map(int, sys.argv[1].split("x")); sys.stdout.buffer.write(b"P5\n%d %d\n255\n" % (w, h) + bytes([128]) * (w * h))' "$size" |
        cjpeg -quality 50 -outfile "flat-$size.jpg"
done

# Pictures the decoder refuses as encoders write them: extended sequential (16-bit tables under
# SOF1), arithmetic coding (SOF9), four components (CMYK), and a sequential picture whose first
# scan holds one component.
cjpeg -quality 5 -outfile refused-sof1.jpg rgb-64x48.ppm
cjpeg -arithmetic -outfile refused-sof9.jpg rgb-64x48.ppm
convert rgb-64x48.ppm -colorspace CMYK refused-cmyk.jpg
echo "0; 1; 2;" >scans-sequential.txt
cjpeg -scans scans-sequential.txt -outfile refused-sequential-scans.jpg rgb-64x48.ppm
rm -f ./*.ppm ./*.pgm
