#!/usr/bin/python3
"""Elevation data through the real hillscape: small GeoTIFF, SRTM .hgt and ESRI ASCII grids made here
with GDAL's own tools open with the right heights and spacing; a GeoTIFF export carries the
georeference again (gdalinfo); steps subdivide it and erosion wears it; damaged and oversized files are one line on stderr and status 1.
   elevation_data.py path/to/hillscape"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_checks import check, finish, run  # noqa: E402



def gdal(*args):
    subprocess.run(args, check=True, capture_output=True)


def write_grid(path, heights, spacing, corner=(500000.0, 4000000.0)):
    rows, columns = heights.shape
    with open(path, "w") as grid:
        grid.write(f"ncols {columns}\nnrows {rows}\nxllcorner {corner[0]}\nyllcorner {corner[1]}\n"
                   f"cellsize {spacing}\nNODATA_value -9999\n")
        for row in heights:
            grid.write(" ".join(f"{v:.3f}" for v in row) + "\n")


n = 200
y, x = np.mgrid[0:n, 0:n]
heights = (100 + 50 * np.sin(x / 20.0) + 30 * np.cos(y / 15.0) + 0.01 * x).astype(np.float32)
heights = np.array([[float(f"{v:.3f}") for v in row] for row in heights], dtype=np.float32)
write_grid("dem.asc", heights, 30)
gdal("gdal_translate", "-q", "-a_srs", "EPSG:32633", "-of", "GTiff", "dem.asc", "dem.tif")

# Cropped to 128: the centred window's heights in metres, 30 m apart, the window's corner as origin.
for source in ("dem.asc", "dem.tif"):
    run("--elevation", source, "--elevation-side", "128", "--elevation-fit", "crop", "--export-heightmap", "out.tif")
    metres = np.asarray(Image.open("out.tif"), dtype=np.float32)
    window = heights[36:164, 36:164]
    check(metres.shape == (128, 128) and np.abs(metres - window).max() <= 1e-3,
          f"{source}: heights off by {np.abs(metres - window).max()}")
    facts = json.load(open("out.json"))["elevation"]
    check(abs(facts["spacingMetres"] - 30) < 1e-9, f"{source}: spacing {facts['spacingMetres']}")
    check(abs(facts["lowestMetres"] - window.min()) < 1e-3 and abs(facts["highestMetres"] - window.max()) < 1e-3,
          f"{source}: range {facts}")
    # True relief: 128 samples 30 m apart fill the 512 units, so a unit is 7.5 m.
    expected_scale = (window.max() - window.min()) / (128 * 30 / 512)
    check(abs(facts["trueHeightScale"] - expected_scale) < 1e-3 * expected_scale, f"{source}: {facts}")
    info = json.loads(subprocess.run(["gdalinfo", "-json", "out.tif"], capture_output=True, text=True).stdout)
    transform = info["geoTransform"]
    top = 4000000.0 + n * 30
    check(np.allclose(transform, [500000.0 + 36 * 30, 30, 0, top - 36 * 30, 0, -30]), f"{source}: {transform}")
    check(source == "dem.asc" or "UTM zone 33N" in info["coordinateSystem"]["wkt"], f"{source}: no projection")

# Resampled to 64: the ground kept, samples further apart, the height range within the raster's.
run("--elevation", "dem.tif", "--elevation-side", "64", "--export-heightmap", "small.tif", "--export-mesh", "small.glb")
info = json.loads(subprocess.run(["gdalinfo", "-json", "small.tif"], capture_output=True, text=True).stdout)
check(info["size"] == [64, 64] and abs(info["geoTransform"][1] - 30 * 199 / 63) < 1e-6, f"resampled: {info['geoTransform']}")
small = np.asarray(Image.open("small.tif"), dtype=np.float32)
check(small.min() >= heights.min() - 1e-3 and small.max() <= heights.max() + 1e-3, "resampled heights leave the range")
check(abs(small[0, 0] - heights[0, 0]) < 1e-3, "the resampled corner moved")

# Steps and erosion apply to elevation data: a step doubles the side from the same first sample and
# keeps every sample it had (subdivision fills in between), at half the spacing; erosion wears it. Only
# a map that drew noise names a seed.
result = run("--elevation", "dem.tif", "--elevation-side", "64", "--export-heightmap", "plain.tif")
check("seed" not in result.stdout, f"elevation data without steps names a seed: {result.stdout}")
plain = np.asarray(Image.open("plain.tif"), dtype=np.float32)
result = run("--elevation", "dem.tif", "--elevation-side", "64", "--steps", "1", "--seed", "5",
             "--export-heightmap", "finer.tif")
check("(128x128, seed 5," in result.stdout, f"a subdivided map: {result.stdout}")
finer = np.asarray(Image.open("finer.tif"), dtype=np.float32)
check(finer.shape == (128, 128) and np.abs(finer[::2, ::2] - plain).max() <= 1e-3,
      f"subdivided: the old samples moved by {np.abs(finer[::2, ::2] - plain).max()}")
facts = json.load(open("finer.json"))["elevation"]
plain_facts = json.load(open("plain.json"))["elevation"]
check(facts["side"] == 128 and abs(facts["spacingMetres"] - plain_facts["spacingMetres"] / 2) < 1e-9 and
      abs(facts["trueHeightScale"] - plain_facts["trueHeightScale"]) < 1e-4, f"subdivided facts: {facts}")
transform = json.loads(subprocess.run(["gdalinfo", "-json", "finer.tif"], capture_output=True,
                                      text=True).stdout)["geoTransform"]
check(np.allclose(transform, np.array(plain_facts["geoTransform"]) * [1, 0.5, 0.5, 1, 0.5, 0.5]),
      f"subdivided georeference: {transform}")
run("--elevation", "dem.tif", "--elevation-side", "64", "--erode", "--erosion-steps", "20",
    "--export-heightmap", "worn.tif")
worn = np.asarray(Image.open("worn.tif"), dtype=np.float32)
check(worn.shape == (64, 64) and np.abs(worn - plain).max() > 0.01 and os.path.exists("worn-flow.png"),
      "erosion left the elevation data as it was")
result = run("--elevation", "dem.tif", "--elevation-side", "600", "--steps", "1", "--export-heightmap",
             "refused.tif", status=2)
check("--steps: 1 is outside the range 0 to 0" in result.stderr and not os.path.exists("refused.tif"),
      result.stderr)

# SRTM .hgt: geographic, 3 arc-seconds; the spacing in metres at the tile's latitude.
hgt = np.zeros((1201, 1201), dtype=">i2")
hgt[:, :] = (np.arange(1201) % 500).astype(np.int16)
hgt.tofile("N45E006.hgt")
result = run("--elevation", "N45E006.hgt", "--elevation-side", "256", "--export-heightmap", "alps.tif")
facts = json.load(open("alps.json"))["elevation"]
spacing = 1200 / 255 * 111320 / 1200 * np.cos(np.radians(45.5))
check(abs(facts["spacingMetres"] - spacing) < 1e-3 * spacing, f".hgt spacing {facts['spacingMetres']}, not {spacing}")
check(facts["lowestMetres"] == 0 and facts["highestMetres"] == 499, f".hgt range {facts}")
info = json.loads(subprocess.run(["gdalinfo", "-json", "alps.tif"], capture_output=True, text=True).stdout)
check(abs(info["geoTransform"][0] - 5.999583) < 1e-5 and "WGS 84" in info["coordinateSystem"]["wkt"],
      f".hgt georeference: {info['geoTransform']}")

# Damaged, oversized and unreadable files: one line, status 1, nothing written.
with open("dem.tif", "rb") as whole:
    open("damaged.tif", "wb").write(whole.read()[:600])
gdal("gdal_create", "-q", "-of", "GTiff", "-outsize", "16385", "16", "-bands", "1", "-ot", "Float32", "huge.tif")
open("text.asc", "w").write("not a grid\n")
for name, message in (("damaged.tif", "damaged.tif: "), ("huge.tif", "more than 16384 a side"),
                      ("text.asc", "text.asc: not elevation data"), ("missing.tif", "missing.tif: ")):
    result = run("--elevation", name, "--export-heightmap", "refused.png", status=1)
    check(message in result.stderr and result.stderr.count("\n") == 1, f"{name}: {result.stderr!r}")
    check(not os.path.exists("refused.png"), f"{name}: a file was written")
result = run("--elevation", "dem.tif", "--elevation-side", "256", "--elevation-fit", "crop", "--export-heightmap",
             "refused.png", status=1)
check("fewer than 256 to crop" in result.stderr, result.stderr)

finish("elevation data")
