#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), configures and builds.
#   scripts/setup.sh              release build in build/
#   scripts/setup.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/setup.sh [--sanitize] TARGET...   build only these targets
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
    build_dir=build-asan
    cmake_args+=(-DQORV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQORV_BUILD_BENCH=OFF)
    shift
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
if [[ -n "${QORV_WERROR:-}" ]]; then
    cmake_args+=(-DQORV_WERROR=ON)
fi

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
          libgl-dev libsqlite3-dev openssl libcurl4-openssl-dev libbenchmark-dev
          xvfb xauth fonts-dejavu-core python3 libgsl-dev python3-mpmath qt6-svg-dev
          libxlsxwriter-dev libzip-dev poppler-utils)
scripts/install-missing.sh "${packages[@]}"

if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
elif ((${#cmake_args[@]})); then
    cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$build_dir" "${targets[@]}"
