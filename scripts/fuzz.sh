#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (installing it when missing) into build-fuzz/ and
# runs each for a while, seeded from the test fixtures.
#   scripts/fuzz.sh                 every target, 60 seconds each
#   QORV_FUZZ_SECONDS=300 scripts/fuzz.sh fuzz_jobfile
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QORV_FUZZ_SECONDS:-60}
packages=(clang libclang-rt-14-dev)
scripts/install-missing.sh "${packages[@]}"

# The seed corpora: the test fixtures a target reads, plus a few hand-made inputs.
declare -A seeds=(
    [fuzz_jobfile]="tests/job/data tests/statsapp/data"
    [fuzz_settings]="tests/core/data"
    [fuzz_commandline]="fuzz/seeds/commandline"
    [fuzz_reply]="fuzz/seeds/reply"
    [fuzz_csvreader]="fuzz/seeds/csvreader tests/statsapp/data/engine"
    [fuzz_expression]="fuzz/seeds/expression"
)
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(fuzz_jobfile fuzz_settings fuzz_commandline fuzz_reply fuzz_csvreader fuzz_expression)
fi

if [[ ! -f build-fuzz/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQORV_BUILD_FUZZ=ON \
        -DQORV_BUILD_TESTS=OFF -DQORV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "$t"); done
cmake --build build-fuzz "${build_targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
    corpus=$PWD/build-fuzz/corpus/$t
    mkdir -p "$corpus"
    dirs=()
    for d in ${seeds[$t]}; do [[ -d $d ]] && dirs+=("$PWD/$d"); done
    echo "== $t: ${seconds} s"
    # The targets' own messages (one line each on standard error in run modes) would flood
    # the log; libFuzzer and the sanitizers keep their reports on a copy of standard error.
    (cd build-fuzz && "./fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -close_fd_mask=2 "$corpus" "${dirs[@]}")
done
