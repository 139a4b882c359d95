#!/usr/bin/python3
"""Height maps for engines through the real hillscape, read back by readers that are not ours:
oiiotool for OpenEXR, PIL and numpy for TIFF, PNG and raw, json for the sidecar.
   engine_outputs.py path/to/hillscape"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_checks import check, finish, run  # noqa: E402

TERRAIN = ["--steps", "1", "--seed", "7", "Mountains"]
HEIGHT_SCALE = 60.0  # the slider's start, which batch mode takes by default


def tiff(path):
    return np.asarray(Image.open(path), dtype=np.float32)


def exr(path):
    """Pixel values as oiiotool prints them (9 decimals), rows first."""
    out = subprocess.run(["oiiotool", "--dumpdata", path], capture_output=True, text=True, check=True).stdout
    header, *lines = out.splitlines()
    width, height = (int(n) for n in header.split(":")[1].split(",")[0].split(" x "))
    values = np.array([float(line.split(":")[1]) for line in lines if "Pixel" in line], dtype=np.float32)
    check(values.size == width * height, f"{path}: {values.size} pixels for {width} x {height}")
    info = subprocess.run(["iinfo", "-v", path], capture_output=True, text=True, check=True).stdout
    check("1 channel, float openexr" in info and "channel list: Y" in info, f"{path}: iinfo says {info}")
    return values.reshape(height, width)


# An EXR holds the same floats as the TIFF of the same terrain.
run("--export-heightmap", "map.tif", *TERRAIN)
run("--export-heightmap", "map.exr", *TERRAIN)
reference = tiff("map.tif")
check(reference.shape == (512, 512), f"map.tif is {reference.shape}")
# oiiotool prints 9 decimals: exact but for values below 1 that have more.
check(np.abs(exr("map.exr") - reference).max() <= 1e-9, "map.exr differs from map.tif")

# The map's own side is an exact copy; other sides resample within the map's range, corners kept
# when enlarging.
run("--export-heightmap", "own.tif", "--export-size", "512", *TERRAIN)
check(open("own.tif", "rb").read() == open("map.tif", "rb").read(), "--export-size 512 changed the map")
for side in (16, 1000, 513, 505):
    result = run("--export-heightmap", f"side{side}.tif", "--export-size", str(side), *TERRAIN)
    check(f"Wrote side{side}.tif ({side}x{side}," in result.stdout, f"report of side {side}: {result.stdout}")
    resampled = tiff(f"side{side}.tif")
    check(resampled.shape == (side, side), f"side {side}: shape {resampled.shape}")
    check(resampled.min() >= reference.min() - 1e-6 and resampled.max() <= reference.max() + 1e-6,
          f"side {side} leaves the map's range")
    if side > 512:
        corners = resampled[[0, 0, -1, -1], [0, -1, 0, -1]]
        check(np.allclose(corners, reference[[0, 0, -1, -1], [0, -1, 0, -1]], atol=1e-6),
              f"side {side} moved the corners")
def world(side):
    return tiff(f"side{side}.tif").astype(np.float64) * HEIGHT_SCALE


# Each preset: its format, the allowed side nearest to the map's 512, and a sidecar whose facts put
# every sample at its world height (the TIFF of that side times the height scale) within one 16-bit
# step.
def placed(name, path, side):
    result = run("--export-heightmap", path, "--preset", name, *TERRAIN)
    check(f"Wrote {path} ({side}x{side}," in result.stdout, f"{name}: {result.stdout}")
    facts = json.load(open(os.path.splitext(path)[0] + ".json"))["heightMap"]
    check(facts["side"] == side and facts["byteOrder"] == "little-endian", f"{name}: {facts}")
    return facts


def step(heights):
    return (heights.max() - heights.min()) / 65535


unity = placed("Unity", "unity.r16", 513)
raw = np.fromfile("unity.r16", dtype="<u2").astype(np.float64)
check(raw.size == 513 * 513, f"unity.r16 holds {raw.size} samples")
heights = unity["positionY"] + raw.reshape(513, 513) / 65535 * unity["terrainHeight"]
check(np.abs(heights - world(513)).max() <= step(world(513)), f"Unity heights off by {np.abs(heights - world(513)).max()}")

unreal = placed("unreal", "unreal.png", 505)
png = Image.open("unreal.png")
check(png.mode.startswith("I;16") or png.mode == "I", f"unreal.png is {png.mode}")
values = np.asarray(png, dtype=np.float64)
centimetres = unreal["locationZ"] + (values - 32768) / 128 * unreal["zScale"]
check(np.abs(centimetres / 100 - world(505)).max() <= step(world(505)) * 1.01,
      f"Unreal heights off by {np.abs(centimetres / 100 - world(505)).max()}")
check(abs(unreal["xyScale"] - 51200 / 504) < 1e-2, f"Unreal's xy scale for 505 samples over 512 m: {unreal}")
unreal_side = run("--export-heightmap", "unreal-1009.png", "--preset", "Unreal", "--export-size", "1009",
                      *TERRAIN)
check("(1009x1009," in unreal_side.stdout, f"Unreal at 1009: {unreal_side.stdout}")

godot = placed("Godot", "godot.exr", 513)
check(godot["heightScale"] == 1 and godot["heightOffset"] == 0, f"Godot: {godot}")
check(np.abs(exr("godot.exr") - world(513)).max() <= 1e-5 * np.abs(world(513)).max(),
      "Godot's EXR is not world heights")

# A height map and a mesh under one name share the sidecar; each keeps its section.
run("--export-heightmap", "both.png", "--preset", "Unreal", *TERRAIN)
run("--export-heightmap", "both.r16", "--preset", "Unity", *TERRAIN)
check(json.load(open("both.json"))["heightMap"]["engine"] == "Unity", "the later export's facts are not in both.json")

# Mistakes: status 2, one line naming the problem, nothing written.
for args, message in [
    (["--export-heightmap", "x.png", "--preset", "Unity"], "x.png: the Unity preset writes .r16 files"),
    (["--export-heightmap", "x.r16", "--preset", "Unity", "--export-size", "100"],
     "the Unity preset takes the sides 33, 65, 129, 257, 513, 1025, 2049, 4097, not 100"),
    (["--export-heightmap", "x.r16", "--preset", "CryEngine"], "CryEngine is none of the presets Unity, Unreal, Godot"),
    (["--export-heightmap", "x.png", "--export-size", "8194"], "--export-size: 8194 is outside the range 16 to 8193"),
    (["--export-heightmap", "x.png", "--export-size", "15"], "--export-size: 15 is outside the range 16 to 8193"),
]:
    result = run(*args, *TERRAIN, status=2)
    check(message in result.stderr and result.stderr.count("\n") == 1, f"{args}: stderr {result.stderr!r}")
    check(not any(name.startswith("x.") for name in os.listdir(".")), f"{args}: a file was written")

finish("engine output")
