#!/usr/bin/env bash
# Renders the scalable icon into the PNG sizes of the hicolor theme, next to this script.
# Needs rsvg-convert (Debian: librsvg2-bin); pngquant, when present, keeps the files small.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    out="qorv-jobwright-$size.png"
    rsvg-convert -w "$size" -h "$size" qorv-jobwright.svg -o "$out"
    if command -v pngquant >/dev/null; then
        pngquant --force --skip-if-larger --strip --output "$out" -- "$out" || true
    fi
done
