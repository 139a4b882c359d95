#!/usr/bin/env bash
# Fresh Debian 12 machine: installs the packages, builds with warnings as errors, and runs every test
# in two stages: first the quick suites (unit, gl, e2e, install, format, layering), then the long
# ones (soak, the sanitizer suites and fuzzing; the soak beside the others). The second stage runs
# only when the first passed.
# SKIP_INSTALL_DEPS=1 leaves out the package step on a machine that has the packages already.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${SKIP_INSTALL_DEPS:-0}" != 1 ]]; then
  scripts/install-deps.sh
fi
scripts/build.sh -DHILLSCAPE_WERROR=ON
# The benchmarks are no test, but a program nothing builds rots unseen.
cmake --build build -j"$(nproc)" --target benchmarks
echo "== stage 1: quick suites"
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE soak
echo "== stage 2: soak, sanitizers, fuzzing"
# The soak draws on one core (llvmpipe on the test's thread): the reliability builds take the others
# meanwhile. Its output follows theirs.
ctest --test-dir build --output-on-failure -L soak >build/soak.log 2>&1 &
soak=$!
reliability=0
scripts/run-reliability.sh || reliability=$?
soak_status=0
wait "$soak" || soak_status=$?
cat build/soak.log
[ "$reliability" -eq 0 ] && [ "$soak_status" -eq 0 ]
