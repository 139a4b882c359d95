"""A minimal glTF binary reader for the export tests: the accessors of the first primitive as numpy arrays."""
import json
import struct

import numpy as np

COMPONENTS = {5126: np.float32, 5125: np.uint32, 5123: np.uint16}
WIDTHS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}


def read_glb(path):
    data = open(path, "rb").read()
    magic, version, length = struct.unpack_from("<III", data, 0)
    assert magic == 0x46546C67 and version == 2 and length == len(data), f"{path} is no glTF 2 binary"
    json_length, _ = struct.unpack_from("<II", data, 12)
    document = json.loads(data[20:20 + json_length])
    bin_start = 20 + json_length + 8
    binary = data[bin_start:]

    def accessor(index):
        a = document["accessors"][index]
        view = document["bufferViews"][a["bufferView"]]
        dtype = COMPONENTS[a["componentType"]]
        width = WIDTHS[a["type"]]
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        values = np.frombuffer(binary, dtype=dtype, count=a["count"] * width, offset=start)
        return values.reshape(a["count"], width) if width > 1 else values

    primitive = document["meshes"][0]["primitives"][0]
    attributes = {name: accessor(index) for name, index in primitive["attributes"].items()}
    return attributes, accessor(primitive["indices"]), document
