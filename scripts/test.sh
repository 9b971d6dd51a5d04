#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test.
#   scripts/test.sh              the release build
#   scripts/test.sh --sanitize   the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build_dir=build
[[ "${1:-}" == "--sanitize" ]] && build_dir=build-asan
ctest --test-dir "$build_dir" --output-on-failure -j2
