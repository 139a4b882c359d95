#!/usr/bin/env bash
# Installs every Debian package Hillscape needs to build, run, test and benchmark.
set -euo pipefail
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config git \
  libsdl2-dev libimgui-dev libepoxy-dev libglm-dev libstb-dev libbz2-dev bzip2 libtbb-dev \
  libspng-dev libturbojpeg0-dev libtiff-dev zlib1g-dev \
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  clang libclang-rt-14-dev clang-format \
  xvfb xauth xdotool x11-utils x11-apps imagemagick
# Exports and the command line; recipes (JSON, and SHA-256 of their pictures).
$SUDO apt-get install -y --no-install-recommends libspng-dev libtiff-dev libtinygltf-dev libcli11-dev \
  libopenexr-dev nlohmann-json3-dev libmeshoptimizer-dev libgdal-dev libssl-dev
# Worlds of tiles on a cluster scheduler, and the one-node cluster their test starts.
$SUDO apt-get install -y --no-install-recommends slurmctld slurmd slurm-client munge
# Readers of exported files in the tests that are not ours.
$SUDO apt-get install -y --no-install-recommends openimageio-tools gdal-bin python3-pil python3-numpy
# The dry run of the viewer's build in its check (Ninja plans the whole build in one graph).
$SUDO apt-get install -y --no-install-recommends ninja-build
# The Khronos glTF validator for the export tests, into .deps/npm (ignored by git).
command -v npm >/dev/null || $SUDO apt-get install -y --no-install-recommends nodejs npm
"$(dirname "$0")/install-gltf-validator.sh"
