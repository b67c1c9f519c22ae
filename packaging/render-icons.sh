#!/usr/bin/env bash
# Renders the PNG icons and the Windows .ico from kelmora.svg; run after editing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
../scripts/install-deps.sh icons
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" kelmora.svg -o "icons/kelmora-$size.png"
done
convert icons/kelmora-{16,24,32,48,64,128,256}.png kelmora.ico
