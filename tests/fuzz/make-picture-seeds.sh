#!/usr/bin/env bash
# Writes picture seeds in every format and depth the decoders read into corpus/fuzz_source_picture,
# with ImageMagick; run by hand after changing the list. All are 8 x 8 (a few 16 x 16), a few KB at most.
set -euo pipefail
out="$(dirname "$0")/corpus/fuzz_source_picture"
mkdir -p "$out"
grey="gradient:black-white"
colour="plasma:fractal"
# Most writers reduce the depth where no precision is lost: 16-bit seeds get 16-bit noise.
noise="-depth 16 +noise Gaussian"
im() { convert -size "${SIZE:-8x8}" -seed 7 "${@:1:$#-1}" -strip "${@: -1}"; }
# PNG: grey of 1 to 16 bits, grey and alpha, RGB, RGBA, palette of 1 to 8 bits, interlaced.
for bits in 1 2 4 8 16; do im "$grey" -define png:bit-depth="$bits" -define png:color-type=0 "$out/seed_grey$bits.png"; done
im "$grey" -alpha set -channel A -evaluate set 50% +channel -define png:color-type=4 "$out/seed_greyalpha8.png"
im "$grey" $noise -alpha set -define png:bit-depth=16 -define png:color-type=4 "$out/seed_greyalpha16.png"
im "$colour" -depth 8 -define png:color-type=2 "$out/seed_rgb8.png"
im "$colour" $noise -define png:bit-depth=16 -define png:color-type=2 "$out/seed_rgb16.png"
im "$colour" -alpha set -channel A -evaluate set 70% +channel "PNG32:$out/seed_rgba8.png"
im "$colour" $noise -alpha set "PNG64:$out/seed_rgba16.png"
for colours in 2 4 16 256; do im "$colour" -colors "$colours" "PNG8:$out/seed_palette$colours.png"; done
im "$colour" -depth 8 -interlace PNG -define png:color-type=2 "$out/seed_rgb8_interlaced.png"
SIZE=16x16 im "$grey" $noise -interlace PNG -define png:bit-depth=16 "$out/seed_grey16_interlaced.png"
# JPEG: grey, colour, progressive.
im "$grey" -colorspace Gray "$out/seed_grey.jpg"
SIZE=16x16 im "$colour" -quality 85 "$out/seed_rgb.jpg"
SIZE=16x16 im "$colour" -interlace JPEG "$out/seed_progressive.jpg"
# TIFF: 8- and 16-bit grey and RGB, 32-bit float, compressed, tiled, big-endian.
im "$grey" -depth 8 "$out/seed_grey8.tif"
im "$grey" -depth 16 -compress lzw "$out/seed_grey16_lzw.tif"
im "$colour" -depth 8 -compress zip "$out/seed_rgb8_zip.tif"
im "$colour" $noise "$out/seed_rgb16.tif"
# ImageMagick writes no float TIFF here: a baseline one by hand, samples partly outside [0, 1].
for channels in 1 3; do
  python3 - "$out/seed_float$channels.tif" "$channels" <<'PY'
import struct, sys
path, channels = sys.argv[1], int(sys.argv[2])
side = 8
samples = [(i % 17) / 8.0 - 0.5 for i in range(side * side * channels)]
data = struct.pack('<%df' % len(samples), *samples)
tags = [(256, 3, 1, side), (257, 3, 1, side), (258, 3, 1, 32), (259, 3, 1, 1),
        (262, 3, 1, 2 if channels == 3 else 1), (273, 4, 1, 0), (277, 3, 1, channels),
        (278, 3, 1, side), (279, 4, 1, len(data)), (339, 3, 1, 3)]
if channels == 3:
    tags[2] = (258, 3, 3, 0)  # three counts: written after the directory
ifd_at = 8 + len(data)
ifd_len = 2 + 12 * len(tags) + 4
extra_at = ifd_at + ifd_len
out = bytearray(b'II*\0' + struct.pack('<I', ifd_at) + data)
out += struct.pack('<H', len(tags))
for tag, kind, count, value in tags:
    if tag == 273: value = 8
    if tag == 258 and count == 3: value = extra_at
    out += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value))
out += struct.pack('<I', 0)
if channels == 3:
    out += struct.pack('<HHH', 32, 32, 32)
open(path, 'wb').write(out)
PY
done
SIZE=16x16 im "$grey" -depth 16 -define tiff:tile-geometry=16x16 "$out/seed_grey16_tiled.tif"
im "$colour" -depth 8 -define tiff:endian=msb "$out/seed_rgb8_msb.tif"
# BMP: palette of 1, 4 and 8 bits, 16, 24 and 32 bits, bottom-up and top-down.
im "$grey" -colors 2 -type Palette "BMP3:$out/seed_palette1.bmp"
im "$colour" -colors 16 -type Palette "BMP3:$out/seed_palette4.bmp"
SIZE=16x16 im "$colour" -colors 200 -type Palette -compress None "BMP3:$out/seed_palette8.bmp"
im "$colour" -define bmp:subtype=RGB565 "$out/seed_rgb16.bmp"
im "$colour" "BMP3:$out/seed_rgb24.bmp"
im "$colour" -alpha set "$out/seed_rgba32.bmp"
# Top-down: the 24-bit file with its height negated.
cp "$out/seed_rgb24.bmp" "$out/seed_rgb24_topdown.bmp"
printf '\xf8\xff\xff\xff' | dd of="$out/seed_rgb24_topdown.bmp" bs=1 seek=22 conv=notrunc status=none
# PGM and PPM of maximum values 15, 255, 4095 and 65535.
for maximum in 15 255 4095 65535; do
  im "$grey" -define pgm:format=raw "PGM:$out/seed_grey_max.pgm"
  python3 - "$out/seed_grey_max.pgm" "$out/seed_grey$maximum.pgm" "$maximum" <<'PY'
import sys
src, dst, maximum = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read().split(b'\n', 3)[3]
levels = [b * maximum // 255 for b in data[:64]]
body = bytes(levels) if maximum < 256 else b''.join(v.to_bytes(2, 'big') for v in levels)
open(dst, 'wb').write(b'P5\n8 8\n%d\n' % maximum + body)
PY
done
rm "$out/seed_grey_max.pgm"
im "$colour" -depth 16 "$out/seed_rgb16.ppm"
im "$colour" -depth 8 "$out/seed_rgb8.ppm"
