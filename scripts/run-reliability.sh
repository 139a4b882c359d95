#!/usr/bin/env bash
# Reliability checks, after the normal build and tests:
# 1. one clang build (build-san) with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
#    coverage, at -O1 with line tables only: it runs the unit, gl, host and soak suites (LeakSanitizer
#    on) and the fuzz harnesses, so the core is compiled once for both. The e2e tests stay in the
#    normal build: they drive the real binary under Xvfb with waits tuned to its normal speed, and the
#    gl suite covers the same code;
# 2. every fuzz seed once, then a short run of each libFuzzer harness, all at the same time: 60 s or
#    200000 executions each, whichever comes first;
# 3. the threaded erosion alone built with ThreadSanitizer (build-tsan).
# Closes with "reliability: N passed, N failed" over the steps.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
passed=0
failed=0
step() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "reliability: $name failed"
        failed=$((failed + 1))
        return 1
    fi
}

# clang 14's tracking of __tls_get_addr reads a garbage dynamic-TLS range of the main thread here
# (glibc 2.36 with the GL driver loaded), and the leak check's tracer then dies with SIGSEGV at
# the end of a GL test. Without it the leak check still scans every thread's stack and static TLS.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The sanitizers need no optimisation of their own and stack traces only lines: -O1 -g1 compiles
# in about half the time of the normal build's -O2 -g.
sanitized_build() {
    CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHILLSCAPE_FUZZ=ON \
        -DHILLSCAPE_BENCH=OFF "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" &&
        cmake --build build-san -j"$jobs" --target unit_tests registered_format_tests thread_failure_tests gl_tests \
            host_tests fuzz_harnesses
}
sanitized_tests() {
    ctest --test-dir build-san --output-on-failure -j"$jobs" -L '^(unit|gl|host|soak)$'
}
# The erosion's background job under ThreadSanitizer; the terrain core alone, built apart. The
# model's parallel loops run in oneTBB, which Debian builds without ThreadSanitizer, so its
# synchronisation is invisible and only the job's own threads and atomics can be checked.
threaded_build() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHILLSCAPE_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread &&
        cmake --build build-tsan -j"$jobs" --target erosion_tests
}
threaded_tests() {
    TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/erosion_tests --gtest_filter=BackgroundErosion.*
}
fuzz_seeds() {
    ctest --test-dir build-san --output-on-failure -L fuzz
}
# New inputs go to a scratch folder; the committed seeds are only read. Every harness has a seed
# folder named after it, so the list of harnesses is the list of seed folders.
fuzz_runs() {
    local harness corpus status=0
    local harnesses=() pids=()
    for corpus in tests/fuzz/corpus/*/; do
        harnesses+=("$(basename "$corpus")")
    done
    rm -rf build-san/runs && mkdir -p build-san/runs
    for harness in "${harnesses[@]}"; do
        mkdir -p "build-san/runs/$harness"
        build-san/tests/fuzz/$harness -max_total_time=60 -runs=200000 -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="build-san/runs/$harness-" "build-san/runs/$harness" \
            "tests/fuzz/corpus/$harness" >"build-san/runs/$harness.log" 2>&1 &
        pids+=($!)
    done
    for harness in "${harnesses[@]}"; do
        if wait "${pids[0]}"; then
            echo "$harness: $(grep -o 'number_of_executed_units: [0-9]*' "build-san/runs/$harness.log")"
        else
            echo "$harness: FAILED, see build-san/runs/$harness.log"
            grep -m5 -E 'ERROR|runtime error|Test unit written' "build-san/runs/$harness.log"
            status=1
        fi
        pids=("${pids[@]:1}")
    done
    return $status
}

step "sanitizer build" sanitized_build &&
    { step "sanitizer tests" sanitized_tests; step "fuzz seeds" fuzz_seeds; step "fuzz runs" fuzz_runs; }
step "thread sanitizer build" threaded_build && step "thread sanitizer tests" threaded_tests
echo "reliability: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
