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
# Ancillary chunks of about 1 MB, each inflating to 1 GiB of zeros: zTXt, iTXt, iCCP, and six zTXt.
ones = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_RLE)
gib = b''.join(ones.compress(bytes(1 << 24)) for _ in range(64)) + ones.flush()
def with_chunks(chunks):
    plain = png(16, 16, 8, 0, b'\0' * 17 * 16)
    return plain[:33] + b''.join(chunks) + plain[33:]
for kind, before in ((b'zTXt', b'\0'), (b'iTXt', b'\1\0\0\0'), (b'iCCP', b'\0')):
    name = kind.decode().lower()
    open(folder + '/' + name + '.png', 'wb').write(with_chunks([chunk(kind, b'k\0' + before + gib)]))
open(folder + '/six-ztxt.png', 'wb').write(
    with_chunks([chunk(b'zTXt', b'k%d\0\0' % k + gib) for k in range(6)]))
# 16 x 16 grey TIFFs (classic and BigTIFF) with 1500 private tags all pointing at one 4 MB block.
def tiff(big, tags=1500, block=4000000):
    entries = [(256, 3, 1, 16), (257, 3, 1, 16), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 'pixels'), (277, 3, 1, 1), (278, 3, 1, 16), (279, 4, 1, 256)]
    entries += [(40000 + k, 7, block, 'block') for k in range(tags)]
    width, entry, head = (8, '<HHQQ', 16) if big else (4, '<HHII', 8)
    pixels = head + (8 if big else 2) + len(entries) * (20 if big else 12) + width
    out = b'II' + (struct.pack('<HHHQQ', 43, 8, 0, head, len(entries)) if big
                   else struct.pack('<HIH', 42, head, len(entries)))
    for tag, kind, count, value in entries:
        value = pixels if value == 'pixels' else pixels + 256 if value == 'block' else value
        out += struct.pack(entry, tag, kind, count, value)
    return out + bytes(width) + bytes(range(256)) + bytes(block)
open(folder + '/tags.tif', 'wb').write(tiff(False))
open(folder + '/tags-bigtiff.tif', 'wb').write(tiff(True))
PY

# Peak resident KB and wall seconds of one check.
peak() { /usr/bin/time -f '%M %e' "$check" "$@" 2>&1 >/dev/null | tail -1; }
read -r idle _ < <(peak)
echo "idle: ${idle} KB"
for file in large.ppm sparse64g.pgm claims.pgm cut.hdr claims.png bomb.png largest.png \
    ztxt.png itxt.png iccp.png six-ztxt.png tags.tif tags-bigtiff.tif; do
  outcome=$("$check" "$work/$file" | sed 's/^[^:]*: //')
  read -r kb seconds < <(peak "$work/$file")
  echo "$file ($(du -h --apparent-size "$work/$file" | cut -f1) long): $((kb - idle)) KB above idle, ${seconds} s: $outcome"
done
