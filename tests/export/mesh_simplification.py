#!/usr/bin/python3
"""Simplified and tiled meshes through the real hillscape, read with a plain glTF reader: the largest
vertical error over every sample of the full surface, measured here, is within the bound and is the
one reported; budgets hold; tiles meet on exactly the same edge vertices, and .stl tiles are closed
solids; the Khronos validator passes every file.
   mesh_simplification.py path/to/hillscape"""
import json
import os
import subprocess
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from batch_checks import check, finish, run  # noqa: E402
from glb import read_glb  # noqa: E402

modules = os.path.join(here, "..", "..", ".deps", "npm", "node_modules")
TERRAIN = ["--steps", "0", "--seed", "7", "Hills"]


def validated(path):
    report = subprocess.run(["node", os.path.join(here, "validate_gltf.js"), path], capture_output=True, text=True,
                            env={**os.environ, "NODE_PATH": modules}).stdout
    check(": 0 errors, 0 warnings," in report, f"{path}: validator says {report}")


def grid_error(full_heights, cell, positions, indices):
    """Largest |interpolated - true| over the grid samples each triangle covers, and whether all are covered."""
    columns = np.rint((positions[:, 0] + 256.0) / cell).astype(np.int64)
    rows = np.rint((positions[:, 2] + 256.0) / cell).astype(np.int64)
    check(np.allclose(positions[:, 1], full_heights[rows, columns]), "a kept vertex left the surface")
    covered = np.zeros_like(full_heights, dtype=bool)
    largest = 0.0
    for a, b, c in indices.reshape(-1, 3):
        r = rows[[a, b, c]]
        q = columns[[a, b, c]]
        area = (q[1] - q[0]) * (r[2] - r[0]) - (q[2] - q[0]) * (r[1] - r[0])
        if area == 0:
            continue
        rr, qq = np.mgrid[r.min():r.max() + 1, q.min():q.max() + 1]
        w0 = (q[2] - q[1]) * (rr - r[1]) - (qq - q[1]) * (r[2] - r[1])
        w1 = (q[0] - q[2]) * (rr - r[2]) - (qq - q[2]) * (r[0] - r[2])
        w2 = area - w0 - w1
        inside = (np.sign(w0) * np.sign(area) >= 0) & (np.sign(w1) * np.sign(area) >= 0) & \
                 (np.sign(w2) * np.sign(area) >= 0)
        y = positions[[a, b, c], 1].astype(np.float64)
        height = (w0 * y[0] + w1 * y[1] + w2 * y[2]) / area
        error = np.abs(height - full_heights[rr, qq])[inside]
        covered[rr[inside], qq[inside]] = True
        if error.size:
            largest = max(largest, error.max())
    return largest, covered


def read_stl(path):
    """The facets' corners, facets x 3 x 3."""
    data = open(path, "rb").read()
    count = int.from_bytes(data[80:84], "little")
    check(len(data) == 84 + 50 * count, f"{path}: its length does not match its facet count")
    records = np.frombuffer(data[84:], dtype=np.dtype([("normal", "<f4", 3), ("corners", "<f4", (3, 3)),
                                                       ("attributes", "<u2")]), count=count)
    return records["corners"]


def closed(corners):
    """Every directed edge once, and its reverse once: a closed solid with its facets all facing one way."""
    edges = {}
    for a, b, c in corners:
        for p, q in ((a, b), (b, c), (c, a)):
            key = (tuple(p), tuple(q))
            edges[key] = edges.get(key, 0) + 1
    return all(n == 1 and edges.get((q, p)) == 1 for (p, q), n in edges.items())


run("--export-mesh", "full.glb", *TERRAIN)
full, _, _ = read_glb("full.glb")
side = int(round(np.sqrt(len(full["POSITION"]))))
full_heights = full["POSITION"][:, 1].reshape(side, side).astype(np.float64)
cell = 512.0 / (side - 1)
full_triangles = 2 * (side - 1) ** 2

# Error bounds: the measured error is within the bound and equals the reported one.
for bound in (0.25, 1.0, 4.0):
    result = run("--export-mesh", "bounded.glb", "--simplify-error", str(bound), *TERRAIN)
    facts = json.load(open("bounded.json"))["mesh"]
    attributes, indices, _ = read_glb("bounded.glb")
    measured, covered = grid_error(full_heights, cell, attributes["POSITION"], indices)
    check(covered.all(), f"bound {bound}: {np.count_nonzero(~covered)} samples under no triangle")
    check(measured <= bound + 1e-4, f"bound {bound}: measured vertical error {measured}")
    check(abs(facts["largestVerticalError"] - measured) <= 1e-3 * max(1.0, measured),
          f"bound {bound}: reported {facts['largestVerticalError']}, measured {measured}")
    check(facts["triangles"] == len(indices) // 3 < full_triangles and facts["fullTriangles"] == full_triangles,
          f"bound {bound}: {facts}")
    check(f"to {facts['triangles']} of {full_triangles} triangles" in result.stdout, f"report: {result.stdout}")
    validated("bounded.glb")
check(facts["triangles"] < full_triangles / 4, f"a 4-unit bound kept {facts['triangles']} triangles")

# Budgets, whole and in tiles; .stl as one solid.
for budget, tiles in ((2000, 1), (4000, 2)):
    run("--export-mesh", "budget.glb", "--triangle-budget", str(budget), "--mesh-tiles", str(tiles), *TERRAIN)
    facts = json.load(open("budget.json"))["mesh"]
    files = facts.get("files", ["budget.glb"])
    kept = sum(len(read_glb(f)[1]) // 3 for f in files)
    check(kept == facts["triangles"] and kept <= budget, f"budget {budget} in {tiles}: {kept} triangles, {facts}")
run("--export-mesh", "budget.stl", "--triangle-budget", "2000", *TERRAIN)
count = len(read_stl("budget.stl"))
check(count == json.load(open("budget.json"))["mesh"]["triangles"] + 12 * (side - 1), f"budget.stl: {count} facets")
check(closed(read_stl("budget.stl")), "budget.stl is not a closed solid")

# Tiles: every tile valid, together covering the surface within the bound, and two neighbours
# share their edge's vertices exactly.
tiles = 3
run("--export-mesh", "tiled.glb", "--mesh-tiles", str(tiles), "--simplify-error", "1", *TERRAIN)
positions = {}
covered = np.zeros_like(full_heights, dtype=bool)
for row in range(tiles):
    for column in range(tiles):
        name = f"tiled-tile-{row}-{column}.glb"
        validated(name)
        attributes, indices, _ = read_glb(name)
        positions[row, column] = attributes["POSITION"]
        measured, part = grid_error(full_heights, cell, attributes["POSITION"], indices)
        check(measured <= 1.0 + 1e-4, f"{name}: error {measured}")
        covered |= part
check(covered.all(), f"the tiles leave {np.count_nonzero(~covered)} samples uncovered")


def edge(points, axis, value):
    on = points[np.isclose(points[:, axis], value, atol=1e-4)]
    return {tuple(p) for p in on}


for row in range(tiles):
    for column in range(tiles):
        here_points = positions[row, column]
        if column + 1 < tiles:
            x = here_points[:, 0].max()
            shared, other = edge(here_points, 0, x), edge(positions[row, column + 1], 0, x)
            check(shared == other and len(shared) > 1, f"tiles {row},{column} and {row},{column + 1} differ on their edge")
        if row + 1 < tiles:
            z = here_points[:, 2].max()
            shared, other = edge(here_points, 2, z), edge(positions[row + 1, column], 2, z)
            check(shared == other and len(shared) > 1, f"tiles {row},{column} and {row + 1},{column} differ on their edge")

# Tiles in .stl: each a closed solid on one base plane; together their tops are the simplified
# surface, and neighbours' tops share their edge's vertices exactly.
run("--export-mesh", "tiled.stl", "--mesh-tiles", str(tiles), "--simplify-error", "1", *TERRAIN)
facts = json.load(open("tiled.json"))["mesh"]
check(facts["files"] == [f"tiled-tile-{r}-{c}.stl" for r in range(tiles) for c in range(tiles)], f"{facts}")
bases, tops, top_count = set(), {}, 0
for row in range(tiles):
    for column in range(tiles):
        name = f"tiled-tile-{row}-{column}.stl"
        corners = read_stl(name)
        check(closed(corners), f"{name} is not a closed solid")
        base = corners[:, :, 1].min()
        bases.add(float(base))
        top = corners[~(corners[:, :, 1] == base).any(axis=1)]
        top_count += len(top)
        tops[row, column] = top.reshape(-1, 3)
        n = side - 1
        rows = (row + 1) * n // tiles - row * n // tiles
        columns = (column + 1) * n // tiles - column * n // tiles
        check(len(corners) - len(top) == 6 * (rows + columns), f"{name}: {len(corners) - len(top)} facets of wall and base")
check(len(bases) == 1, f"the tiles stand on different bases: {bases}")
check(top_count == facts["triangles"], f"the tiles' tops hold {top_count} triangles, the sidecar says {facts}")
for row in range(tiles):
    for column in range(tiles):
        here_points = tops[row, column]
        if column + 1 < tiles:
            x = here_points[:, 0].max()
            check(edge(here_points, 0, x) == edge(tops[row, column + 1], 0, x),
                  f"stl tiles {row},{column} and {row},{column + 1} differ on their edge")
        if row + 1 < tiles:
            z = here_points[:, 2].max()
            check(edge(here_points, 2, z) == edge(tops[row + 1, column], 2, z),
                  f"stl tiles {row},{column} and {row + 1},{column} differ on their edge")

finish("mesh simplification")
