#!/usr/bin/env python3
"""Draws a terrain .glb exported by Hillscape as a PNG seen from above at an angle: every vertex is splatted
with its normal's Lambert shading into a depth buffer (standard library only).
    render-glb.py terrain.glb picture.png"""
import json, math, struct, sys, zlib

def read_glb(path):
    data = open(path, "rb").read()
    json_length = struct.unpack_from("<I", data, 12)[0]
    document = json.loads(data[20:20 + json_length])
    binary = data[20 + json_length + 8:]
    def accessor(index, width):
        a = document["accessors"][index]
        view = document["bufferViews"][a["bufferView"]]
        start = view.get("byteOffset", 0)
        values = struct.unpack_from("<%df" % (a["count"] * width), binary, start)
        return [values[i:i + width] for i in range(0, len(values), width)]
    attributes = document["meshes"][0]["primitives"][0]["attributes"]
    return accessor(attributes["POSITION"], 3), accessor(attributes["NORMAL"], 3)

def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

positions, normals = read_glb(sys.argv[1])
width, height, tilt = 640, 420, math.radians(40)
light = (-0.5, 0.8, -0.3)
length = math.sqrt(sum(c * c for c in light))
light = [c / length for c in light]
depth = [[1e9] * width for _ in range(height)]
rows = [[40, 44, 52] * width for _ in range(height)]
for (x, y, z), normal in zip(positions, normals):
    # Turned about the x axis: the far edge (z = -256) goes up the picture.
    screen_y = z * math.cos(tilt) - y * math.sin(tilt)
    distance = z * math.sin(tilt) + y * math.cos(tilt)
    px = int(width / 2 + x * 0.9)
    py = int(height / 2 + 20 + screen_y * 0.9)
    shade = max(0.0, sum(n * l for n, l in zip(normal, light)))
    colour = [int(min(255, 40 + 200 * shade * c)) for c in ((0.55, 0.75, 0.45) if y > 8 else (0.35, 0.5, 0.9))]
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            u, v = px + dx, py + dy
            if 0 <= u < width and 0 <= v < height and -distance < depth[v][u]:
                depth[v][u] = -distance
                rows[v][3 * u:3 * u + 3] = colour
write_png(sys.argv[2], width, height, rows)
