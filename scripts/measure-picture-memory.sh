#!/usr/bin/env bash
# Peak memory of checking hostile picture files, above a run that checks none, measured with
# /usr/bin/time -v. Usage: scripts/measure-picture-memory.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target picture_check >/dev/null
check="$build/bench/picture_check"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files stretched with truncate take no room on disk.
printf 'P6\n5000 5000\n255\n' >"$work/large.ppm" && truncate -s 75000015 "$work/large.ppm"
printf 'P5\n1024 1024\n255\n' >"$work/sparse64g.pgm" && truncate -s 64G "$work/sparse64g.pgm"
printf 'P5\n100000 100000\n65535\n' >"$work/claims.pgm"
printf '#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 4\n\002\002\000\004\177' >"$work/cut.hdr"
python3 - "$work" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(width, height, depth, colour, rows):
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
# The header claims 100000 x 100000; the data is a few rows.
open(folder + '/claims.png', 'wb').write(png(100000, 100000, 8, 0, b'\0' * 100001 * 4))
# 1 x 1 with a stream inflating to 512 MiB.
open(folder + '/bomb.png', 'wb').write(png(1, 1, 8, 0, b'\0' * (512 << 20)))
# The largest accepted picture, 1024 x 1024 RGBA of 16 bits, for comparison.
open(folder + '/largest.png', 'wb').write(png(1024, 1024, 16, 6, (b'\0' + b'\x12\x34' * 4096) * 1024))
PY

peak() { /usr/bin/time -v "$check" "$@" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}'; }
idle=$(peak)
echo "idle: ${idle} KB"
for file in large.ppm sparse64g.pgm claims.pgm cut.hdr claims.png bomb.png largest.png; do
  outcome=$("$check" "$work/$file" | sed 's/^[^:]*: //')
  kb=$(peak "$work/$file")
  echo "$file ($(du -h --apparent-size "$work/$file" | cut -f1) long): $((kb - idle)) KB above idle: $outcome"
done
