#!/usr/bin/python3
"""Splat, normal and colour maps through the real hillscape, read with PIL and numpy and held against
the exported mesh (.glb) of the same terrain, read with a plain glTF reader.
   terrain_maps.py path/to/hillscape"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_checks import check, finish, run  # noqa: E402
from glb import read_glb  # noqa: E402

LAYERS = ["grass", "rock", "snow", "sediment"]


def stored_values(path):
    """A PNG's stored integers as oiiotool prints them (PIL reads 16-bit RGB only as 8 bits)."""
    out = subprocess.run(["oiiotool", "--dumpdata", path], capture_output=True, text=True, check=True).stdout
    header, *lines = out.splitlines()
    width, height = (int(n) for n in header.split(":")[1].split(",")[0].split(" x "))
    values = [line.split(":")[1].split("(")[0].split() for line in lines if "Pixel" in line]
    return np.array(values, dtype=np.float64).reshape(height, width, -1)


def mesh(name, terrain):
    """The glb's normals and heights on the (N + 1)^2 vertex grid."""
    run("--export-mesh", f"{name}.glb", *terrain)
    attributes, _, _ = read_glb(f"{name}.glb")
    side = int(round(np.sqrt(len(attributes["POSITION"]))))
    return attributes["NORMAL"].reshape(side, side, 3), attributes["POSITION"][:, 1].reshape(side, side)


# Normal maps of both depths and conventions against the mesh's normals, for nearest and linear
# filtering and a water level that flattens part of the terrain.
for terrain in (["--steps", "1", "--seed", "7", "Mountains"],
                ["--steps", "2", "--seed", "3", "--linear-filtering", "--water-level", "0.3", "--height-scale", "90",
                 "Hills"]):
    normals, _ = mesh("terrain", terrain)
    side = normals.shape[0] - 1
    expected = normals[:side, :side].astype(np.float64)
    for bits in (8, 16):
        for convention, green in (("opengl", -1.0), ("directx", 1.0)):
            run("--export-normal-map", "normals.png", "--normal-map-bits", str(bits),
                "--normal-map-convention", convention, *terrain)
            picture = Image.open("normals.png")
            check(picture.size == (side, side), f"normal map is {picture.size}, not {side}")
            if bits == 8:
                check(picture.mode == "RGB", f"8-bit normal map is {picture.mode}")
                values = np.asarray(picture, dtype=np.float64) / 255.0
            else:
                check("3 channel, uint16 png" in subprocess.run(["iinfo", "normals.png"], capture_output=True,
                                                                 text=True).stdout, "16-bit normal map is not RGB16")
                values = stored_values("normals.png") / 65535.0
            decoded = values * 2.0 - 1.0
            tangent = np.stack([expected[..., 0], green * expected[..., 2], expected[..., 1]], axis=-1)
            error = np.abs(decoded - tangent).max()
            check(error <= 1 / 127, f"{terrain} {bits}-bit {convention}: decoded normals off by {error}")

# Splat maps: the four weights of every pixel add up to exactly 255, the grey files hold the RGBA
# file's channels, and the default rules hold where they are clear cut: rock where the mesh is
# steeper than 55 degrees, snow on high flat ground, sediment only where eroded ground was deposited.
for name, terrain, eroded in (("plain", ["--steps", "1", "--seed", "7", "Mountains"], False),
                              ("eroded", ["--steps", "1", "--seed", "7", "--erode", "--erosion-steps", "30",
                                          "Mountains"], True)):
    run("--export-splat", f"{name}.png", *terrain)
    picture = Image.open(f"{name}.png")
    check(picture.mode == "RGBA", f"{name}.png is {picture.mode}")
    weights = np.asarray(picture, dtype=np.int64)
    sums = weights.sum(axis=-1)
    check((sums == 255).all(), f"{name}: {np.count_nonzero(sums != 255)} pixels whose weights do not add up to 255")
    for channel, layer in enumerate(LAYERS):
        grey = Image.open(f"{name}-{layer}.png")
        check(grey.mode == "L", f"{name}-{layer}.png is {grey.mode}")
        check(np.array_equal(np.asarray(grey), weights[..., channel]), f"{name}-{layer}.png differs from its channel")
    normals, heights = mesh(name, terrain)
    side = weights.shape[0]
    slope = np.degrees(np.arccos(np.clip(normals[:side, :side, 1], -1, 1)))
    height = heights[:side, :side] / 60.0  # the default height scale
    steep = (slope > 55) & (height < 0.6)
    check(steep.any() and (weights[steep][:, 1] == 255).all(), f"{name}: steep ground is not all rock")
    high = (height > 0.8) & (slope < 40)
    check(not high.any() or (weights[high][:, 2] == 255).all(), f"{name}: high flat ground is not all snow")
    sediment = weights[..., 3] > 0
    check(sediment.any() == eroded, f"{name}: sediment on {np.count_nonzero(sediment)} pixels")
    check((weights[..., 0] > 0).any(), f"{name}: no grass at all")

# Colour map: the map's size in RGB, the water texture's blue under water, brighter snow above.
terrain = ["--steps", "1", "--seed", "7", "--water-level", "0.3", "Mountains"]
run("--export-colour-map", "colours.png", *terrain)
colours = np.asarray(Image.open("colours.png"), dtype=np.float64)
run("--export-heightmap", "colours.tif", *terrain)
heights = np.asarray(Image.open("colours.tif"), dtype=np.float64)
check(colours.shape == (512, 512, 3), f"colours.png is {colours.shape}")
water = heights <= 0.3 - 0.004  # below the shore's blend
blueness = colours[water][:, 2] - colours[water][:, 0]
check(water.any() and (blueness > 0).all() and blueness.mean() > 30, "water is not blue")
land = ~water
check(colours[land].mean() > 40, "land is dark: the colour map is lit or empty")

finish("terrain map")
