#!/usr/bin/env bash
# Installs what is missing, builds, and runs the shipped example job unattended ("-s")
# against darerur, the reference statistics application. The example runs in a copy under
# build/example/ with a settings file of its own, so your own settings are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh qorvprod darerur

work=build/example
rm -rf "$work"
mkdir -p "$work/output"
cp examples/*.qpj examples/*.qsy "$work/"
cp -r examples/data "$work/"
export QORV_REGISTRY="$PWD/$work/registry.reg"

cd "$work"
status=0
../bin/qorvprod -s monthly.qpj || status=$?

echo
echo "Exit status: $status (0 ran without a message, 1 a message was reported, 2 could not start)"
echo "Output files in $PWD/output:"
ls -l output | sed 1d | sed 's/^/    /'
echo "Activity log: $PWD/output/qorvprod.log$( [[ -f output/qorvprod.log ]] || echo ' (empty: nothing was reported)')"
exit "$status"
